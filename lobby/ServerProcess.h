#pragma once

// The server selection screen: the player chooses a game server from the logon's list, or opens
// the bank, shop and guild pages, or leaves. The screen ends with an exit code for the main form.

#include <cstdint>
#include <memory>
#include <string>

#include "net/GameProcess.h"
#include "net/MainServerData.h"

namespace morvek {

namespace platform {
class Window;
}

class AbstractSprite;
class VBitmapSprite;
class VButtonSprite;
class VServerListSprite;
class VServerPlayerInfoSprite;
class VWebBrowserSprite;
class VWorkBox;
class TfrmXinShouZhiLan;

// The exit codes, set before Finish.
enum TServerExitCode : uint8_t {
    kServerExitNone = 0,
    kServerExitLeaveGame = 1,
    kServerExitBackToLogin = 2,
    kServerExitRefreshList = 3,
    kServerExitServerChosen = 4,
};

// The web panel's place on the screen.
constexpr int32_t kServerWebPanelLeft = 266;
constexpr int32_t kServerWebPanelTop = 440;
constexpr int32_t kServerWebPanelWidth = 527;
constexpr int32_t kServerWebPanelHeight = 121;
constexpr char kServerScreenXml[] = "Server.xml";

class TServerProcess : public TGameProcess {
public:
    // The main window is borrowed: its caption shows the online counts, its clipboard holds the
    // counts the games share. Loads the screen's description; registers the screen as the one
    // open and the leave-full-screen hook of the web pages.
    TServerProcess(VObject* owner, AbstractScreen* screen, platform::Window* mainWindow);
    // The global and the hook first, then the web panel, the guide, the sign-on state and the
    // avatar cache; then the sprites with the base.
    ~TServerProcess() override;

    void SetData(const TtagMainServerData& data) { Data = data; }
    const TtagMainServerData& GetData() const { return Data; }
    uint8_t GetExitCode() const { return ExitCode; }

    // The list from the data's servers and the player panel from its user.
    void Refresh();
    // Chat channel 0, the recorder's saved lines cleared, the screen built anew, then Refresh.
    void Start() override;
    // "Ctrl+C": the caption from the summed online counts of the listed servers.
    void UpdateOnlineCaption(void* Target = nullptr, TShortCut ShortCut = 0);
    // The web panel loads its address again (after a full-screen switch).
    void ReloadWebPanel();

    // The handlers of the screen's controls.
    void ChooseServer(const std::string& Name);
    void ExitClick(AbstractSprite* Sender = nullptr);
    void BackClick(AbstractSprite* Sender = nullptr);
    void BankClick(AbstractSprite* Sender = nullptr);
    void ShopClick(AbstractSprite* Sender = nullptr);
    void GuildClick(AbstractSprite* Sender = nullptr);
    void GuideButtonClick(AbstractSprite* Sender = nullptr);

    // What the screen shows (null before Start and, for the panel and the guide, before the pause).
    VBitmapSprite* GetBackground() const { return Background; }
    VBitmapSprite* GetGameSign() const { return GameSign; }
    VServerListSprite* GetServerList() const { return ServerList; }
    VButtonSprite* GetPrevPageButton() const { return PrevPage; }
    VButtonSprite* GetNextPageButton() const { return NextPage; }
    VBitmapSprite* GetWorkTool() const { return WorkTool; }
    VButtonSprite* GetBankButton() const { return BankButton; }
    VButtonSprite* GetShopButton() const { return ShopButton; }
    VButtonSprite* GetGuildButton() const { return GuildButton; }
    VWorkBox* GetWorkBox() const { return WorkBox; }
    VServerPlayerInfoSprite* GetPlayerPanel() const { return PlayerPanel; }
    VButtonSprite* GetGuideButton() const { return GuideButton; }
    VWebBrowserSprite* GetWebPanel() const { return WebPanel.get(); }
    TfrmXinShouZhiLan* GetGuide() const { return Guide.get(); }

protected:
    void WndProc(platform::Message& message) override;

private:
    void Build();
    void PauseDone();
    void OpenToolPage(uint8_t mode, const std::string& address, bool refreshAfter);
    void GuideClosed(TfrmXinShouZhiLan* Sender, char Key);
    void CloseGuide();
    void TurnFullScreenOff();
    void End(uint8_t code);

    TtagMainServerData Data;
    uint8_t ExitCode = kServerExitNone;
    platform::Window* MainWindow;
    VBitmapSprite* Background = nullptr;
    VBitmapSprite* GameSign = nullptr;
    VServerListSprite* ServerList = nullptr;
    VButtonSprite* PrevPage = nullptr;
    VButtonSprite* NextPage = nullptr;
    VBitmapSprite* WorkTool = nullptr;
    VButtonSprite* BankButton = nullptr;
    VButtonSprite* ShopButton = nullptr;
    VButtonSprite* GuildButton = nullptr;
    VWorkBox* WorkBox = nullptr;
    VServerPlayerInfoSprite* PlayerPanel = nullptr;
    VButtonSprite* GuideButton = nullptr;
    std::unique_ptr<VWebBrowserSprite> WebPanel;
    std::unique_ptr<TfrmXinShouZhiLan> Guide;
    std::unique_ptr<TfrmXinShouZhiLan> ClosedGuide;  // freed by a posted message
};

// The screen while it exists, else null.
TServerProcess* ServerProcess();
// Whether the guide opened in this run (it opens once); tests of a fresh run clear it.
bool GuideShownThisRun();
void SetGuideShownThisRun(bool shown);

}  // namespace morvek
