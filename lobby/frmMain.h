#pragma once

// The program's main window and the chain of steps it drives: login -> server list -> (refresh)*
// -> hall -> (table -> hall)* and back. Every step reports its end through a callback that the form
// turns into a message posted to its own window, so a step object is never freed inside its call.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/GamePublic.h"
#include "foundation/Method.h"
#include "foundation/unitInter.h"
#include "lobby/HallView.h"
#include "lobby/InHallDoc.h"
#include "lobby/LoginProcess.h"
#include "net/MainServerData.h"
#include "platform/MessageLoop.h"
#include "platform/Rect.h"
#include "table/InRoomDoc.h"

namespace morvek {

namespace platform {
class Clock;
class DisplayModes;
class Process;
class Window;
}  // namespace platform

class AbstractScreen;
class TMainServerDoc;
class TMVInHallDoc;
class TServerProcess;
class TScreenSetDX;

// The form's own messages. Step messages carry the step object in wParam and repeat their number
// in lParam.
constexpr uint32_t WM_MAIN_HIDE = 0xA002;
constexpr uint32_t WM_MAIN_CLOSE = 0xA003;
constexpr uint32_t WM_MAIN_CREATE_SOUND = 0xA006;
constexpr uint32_t WM_MAIN_HALL_DONE = 0xA009;
constexpr uint32_t WM_MAIN_LOGIN_DONE = 0xA015;
constexpr uint32_t WM_MAIN_SERVER_SELECT_DONE = 0xA01F;
constexpr uint32_t WM_MAIN_SERVER_REFRESH_DONE = 0xA023;
constexpr uint32_t WM_MAIN_ROOM_DONE = 0xA05B;

constexpr char kMainFormCaption[] = "Morvek1.12";
// The game's picture without a configured size, and the window's client area until the player sizes it.
constexpr int32_t kMainClientWidth = 800;
constexpr int32_t kMainClientHeight = 600;
// Waits of the exit: after a table's forced close, after the desktop mode came back.
constexpr uint32_t kForceCloseWaitMs = 500;
constexpr uint32_t kRestoreModeWaitMs = 200;
// Parameters of the launcher started at exit.
constexpr char kLauncherPlainParameters[] = "username=%s&password=%s";
constexpr char kLauncherIdParameter[] = "RondomID=%s";
// Told once a run when full screen is refused; the window stays as it was.
constexpr char kFullScreenRefusedText[] = "无法切换到全屏，游戏仍在窗口中运行。";
// How long the window's size must stay unchanged before it is written to the settings.
constexpr uint32_t kPlacementSettleMs = 500;
// Told when the table handed over by the hall cannot be opened; the player stays in the hall.
constexpr char kTableOpenFailedText[] = "牌桌无法打开，您仍在大厅中。";

class TfrmMain;
using TScreenFactory = std::function<std::unique_ptr<AbstractScreen>(platform::Window& window)>;

// What the form is built from. Null members: the real services.
struct TMainFormHooks {
    platform::Clock* Clock = nullptr;
    // The exit's waits and the launcher hand-off's polling; null: real waits.
    std::function<void(uint32_t ms)> Sleep;
    platform::Process* Processes = nullptr;
    platform::DisplayModes* DisplayModes = nullptr;
    TLoginProcessHooks Login;
    TMainServerDocHooks Refresh;
    THallDocHooks Hall;
    TScreenFactory Screen;
    THallViewFactory HallView;
    TPaiRoomScreenFactory Table;
    // Called once the form's window exists, before the login starts (its dialog runs a loop).
    std::function<void(TfrmMain& form)> WindowCreated;
};

// The main form. Main thread only; at most one lives.
class TfrmMain : public VObject, public IMainForm {
public:
    enum class TChainState { Login, ServerList, Hall, Table, Closed };

    // FormCreate: the window, the mode, the screen, the login started, the sound managers' message.
    explicit TfrmMain(platform::MessageLoop& loop, TMainFormHooks hooks = {});
    // FormDestroy's steps, in their order.
    ~TfrmMain() override;
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    // IMainForm
    bool IsFullScreen() const override;
    void SetFullScreen(bool value) override;
    void MinimizeApp() override;

    // Every close request ends here: the window goes and the loop is told to quit.
    void Close();
    void ToCloseForm();
    bool Closed() const { return closed_; }

    void SetTalkCursor(bool talk);
    void SetCredentials(const std::string& user, const std::string& password);

    platform::Window& Window() { return *window_; }
    platform::WindowHandle Handle() const;
    AbstractScreen* Screen() const { return screen_.get(); }
    TChainState State() const;
    TLoginProcess* LoginProcess() const { return login_.get(); }
    TServerProcess* ServerList() const { return serverList_.get(); }
    TMainServerDoc* RefreshDoc() const { return refresh_.get(); }
    TMVInHallDoc* Hall() const { return hall_.get(); }
    TRoomDoc* Room() const { return room_.get(); }
    TScreenSetDX* ScreenSet() const { return screenSet_.get(); }
    const TtagMainServerData& StoredData() const { return data_; }
    bool BankPending() const { return bankPending_; }

private:
    void FormProcedure(platform::Message& message);
    void Handle(platform::Message& message);
    void PostStep(uint32_t msg, const void* step);

    // Returns whether the window is full screen now.
    bool ApplyWindowMode(bool fullScreen);
    // The configured mode applied again; a full screen that does not take effect clears the flag in memory.
    void KeepWindowMode();
    void SetChainClientSize();
    // The windowed window at its remembered size (reduced to fit the display), where it was before
    // full screen or else centred.
    void PlaceWindowed();
    void CentreFrame();
    // The windowed size and maximised state into the settings.
    void RememberPlacement();
    void TellFullScreenRefused();
    // The picture the screens draw: the configured screen size, 800 x 600 without one.
    int32_t PictureWidth() const;
    int32_t PictureHeight() const;
    void InstallHandCursor();
    void CopyLoginValues();

    void StartLogin();
    void LoginFinished(TProcessCtrl* sender);
    void ServerListFinished(TProcessCtrl* sender);
    void HallFinished(TProcessCtrl* sender);
    void WMLoginDone();
    void ShowServerList(const TtagMainServerData& data);
    void WMServerSelectDone();
    void ReconnectMainServer();
    void RefreshFinished(TMainServerDoc* doc, const TtagMainServerData& data);
    void WMMainServerDone();
    void EnterHall(const TtagMainServerData& data);
    void WMHallDone();
    void EnterRoom();
    // The table could not open: the hall comes back with its lock given back, and the player is told.
    void TableOpenFailed();
    void TableConnectionLost(TProcessCtrl* sender);
    // Whether the open table still has to show what its connection brought before it was lost.
    bool TableStillShowing();
    void RoomFinished(TProcessCtrl* sender);
    void WMRoomDone();
    void CursorKind(int32_t kind);
    void HallCursor(bool on);
    void FreeHallAndTable();
    void BackToLoginOrClose();
    void RestartLauncher();

    platform::MessageLoop& loop_;
    TMainFormHooks hooks_;
    std::unique_ptr<platform::Window> window_;
    std::unique_ptr<platform::ModalDeferral> deferral_;
    std::unique_ptr<AbstractScreen> screen_;
    std::unique_ptr<TScreenSetDX> screenSet_;
    std::unique_ptr<TLoginProcess> login_;
    std::unique_ptr<TServerProcess> serverList_;
    std::unique_ptr<TMainServerDoc> refresh_;
    std::unique_ptr<TMVInHallDoc> hall_;
    std::unique_ptr<TRoomDoc> room_;

    // What the login reported.
    bool launchedByLauncher_ = false;
    std::string launcherPath_;
    std::string userName_;
    std::string password_;
    bool passwordIsPlain_ = true;
    TAutoTransferServerInfo autoTransfer_;
    TtagMainServerData data_;

    bool closed_ = false;
    bool soundsMade_ = false;
    bool bankPending_ = false;
    // The hall's connection died after it handed a table over and before that table was opened.
    bool tableLost_ = false;
    // Activation re-applies full screen from FormCreate until the display switch is freed.
    bool activationHooked_ = false;
    // The window is in its windowed mode; where it was before full screen; its size changed since
    // it was last remembered; the refusal of full screen was told.
    bool windowed_ = false;
    bool windowedPlaced_ = false;
    TPoint windowedOrigin_;
    bool placementDue_ = false;
    bool refusalTold_ = false;
};

// True until the first successful login has applied the window mode again.
bool& FirstLogin();

}  // namespace morvek
