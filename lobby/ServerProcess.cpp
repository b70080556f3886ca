/*
 * Runs the server selection screen. The constructor loads the screen description and registers the
 * instance in a global that the leave-full-screen hook reads. Start clears and rebuilds the
 * sprites in Build, then fills them from Data in Refresh. A one-millisecond sleep animation on the
 * background defers the new-player guide and the web panel to PauseDone, after the screen first
 * shows. The exits go through End, which stores the exit code before Finish, and a closed guide is
 * parked and freed later in WndProc on a posted message.
 */
#include "lobby/ServerProcess.h"

#include "foundation/CommonTool.h"
#include "foundation/GamePublic.h"
#include "foundation/LocalCfg.h"
#include "lobby/ServerList.h"
#include "lobby/SsoCertificate.h"
#include "lobby/WebBrowserSprite.h"
#include "lobby/WebPages.h"
#include "lobby/XinShouZhiLan.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Input.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "replay/ReplayServer.h"
#include "sprites/Animations.h"
#include "sprites/ChatChannelChange.h"
#include "sprites/ControlSprites.h"
#include "sprites/MessageBox.h"
#include "sprites/ShortCutEngine.h"
#include "sprites/SurfaceList.h"
#include "table/PlayerInfoSprite.h"
#include "table/PlayerVisualizeFactory.h"
#include "table/WorkBox.h"

namespace morvek {
namespace {

// Frees a guide whose close callback has returned.
constexpr uint32_t kFreeGuideMessage = platform::WM_USER + 0x143;
// The web panel and the guide come after the first frame, at the end of this pause.
constexpr int32_t kPanelPauseMs = 1;

// Set by the constructor, and cleared by the destructor only while it still names that instance,
// so a newer screen's registration survives an older one's destruction.
TServerProcess* gServerProcess = nullptr;
// Kept across screens for the whole run, so the guide does not open again when the screen is
// rebuilt unless SetGuideShownThisRun clears the flag.
bool gGuideShown = false;

}  // namespace

TServerProcess* ServerProcess() { return gServerProcess; }
bool GuideShownThisRun() { return gGuideShown; }
void SetGuideShownThisRun(bool shown) { gGuideShown = shown; }

TServerProcess::TServerProcess(VObject* owner, AbstractScreen* screen, platform::Window* mainWindow)
    : TGameProcess(owner, screen), MainWindow(mainWindow) {
    LoadUI(platform::Paths::ProgramFolder() + kServerScreenXml);
    ExitCode = kServerExitNone;
    gServerProcess = this;
    // The hook reads the global at call time, so it does nothing once the screen is gone.
    morvek::LeaveFullScreen().Set([] {
        if (gServerProcess != nullptr) gServerProcess->TurnFullScreenOff();
    });
}

TServerProcess::~TServerProcess() {
    if (gServerProcess == this) {
        gServerProcess = nullptr;
        morvek::LeaveFullScreen().Set({});
    }
    WebPanel.reset();
    Guide.reset();
    ClosedGuide.reset();
    FreeSsoCertificate();
    PlayerVisualizeFactory().ReleaseCache();
    // Background is null if Start never ran. Otherwise its Ctrl+C registration is removed here, as
    // in Start.
    if (Background != nullptr) GameBase->GetShortCutEngine()->RemoveTarget(Background);
}

void TServerProcess::TurnFullScreenOff() {
    // While the work box exists, it takes the switch. Otherwise the main form is switched only if
    // it is in full screen.
    if (WorkBox != nullptr) {
        WorkBox->SetFullScreen(false);
        return;
    }
    IMainForm* form = GamePublic().MainForm;
    if (form != nullptr && form->IsFullScreen()) form->SetFullScreen(false);
}

void TServerProcess::Start() {
    ChatChannel = 0;
    if (TReplayServer* replay = GetReplayServer()) replay->Recorder().ClearSavedLines();
    // The Ctrl+C registration on the old background is removed before ClearSprites frees it. Every
    // pointer is then nulled, so none points into freed sprites while Build runs.
    if (Background != nullptr) GameBase->GetShortCutEngine()->RemoveTarget(Background);
    ClearSprites();
    Background = GameSign = WorkTool = nullptr;
    ServerList = nullptr;
    PrevPage = NextPage = BankButton = ShopButton = GuildButton = GuideButton = nullptr;
    WorkBox = nullptr;
    PlayerPanel = nullptr;
    Build();
    Refresh();
}

void TServerProcess::Build() {
    VSurfaceList& surfaces = GameBase->GetSurfaces();
    VBitmapClipList& clips = GameBase->GetClips();

    Background = AddSprite(std::make_unique<VBitmapSprite>(surfaces.GetSurface("ServerBackGround")));
    Background->SetPosition(0, 0);
    Background->SetWidth(800);
    Background->SetHeight(600);
    GameSign = AddSprite(std::make_unique<VBitmapSprite>(surfaces.GetSurface("GameSign")));
    GameSign->SetPosition(74, 34);
    IShortCutEngine* shortCuts = GameBase->GetShortCutEngine();
    shortCuts->AddShortCut(Background, shortCuts->TextToShortCut("Ctrl+C"),
                           TShortCutHandler::Of<&TServerProcess::UpdateOnlineCaption>(this));

    ServerList = AddSprite(std::make_unique<VServerListSprite>(*GameBase));
    ServerList->SetPosition(72, 158);
    ServerList->SetWidth(800);
    ServerList->SetHeight(260);
    ServerList->SetOnChoose(TServerChooseEvent::Of<&TServerProcess::ChooseServer>(this));
    // Page buttons appear only when the servers exceed one page of 2 × 4. With 9 servers they
    // appear, with 8 they do not.
    if (Data.Servers.size() > size_t(VServerListSprite::kRows * VServerListSprite::kColumns)) {
        VBitmapClip* pages = clips.GetClip("BtnPages");
        PrevPage = AddSprite(std::make_unique<VButtonSprite>(pages, 0, 2));
        PrevPage->AutoSize();
        PrevPage->SetPosition(298, 385);
        NextPage = AddSprite(std::make_unique<VButtonSprite>(pages, 1, 2));
        NextPage->AutoSize();
        NextPage->SetPosition(428, 385);
        ServerList->SetPrevButton(PrevPage);
        ServerList->SetNextButton(NextPage);
    }

    WorkTool = AddSprite(std::make_unique<VBitmapSprite>(surfaces.GetSurface("WorkTool")));
    WorkTool->SetPosition(0, 436);
    VBitmapClip* tools = clips.GetClip("BtnTools");
    // Each tool button is a child of the strip, at y 25 inside it, and shows a frame of the
    // BtnTools clip.
    auto toolButton = [&](int32_t frame, int32_t x, TSpriteNotifyEvent click) {
        VButtonSprite* button = WorkTool->AddChild(std::make_unique<VButtonSprite>(tools, frame, 3));
        button->AutoSize();
        button->SetPosition(x, 25);
        button->OnClick = click;
        return button;
    };
    BankButton = toolButton(0, 310, TSpriteNotifyEvent::Of<&TServerProcess::BankClick>(this));
    ShopButton = toolButton(2, 465, TSpriteNotifyEvent::Of<&TServerProcess::ShopClick>(this));
    GuildButton = toolButton(1, 620, TSpriteNotifyEvent::Of<&TServerProcess::GuildClick>(this));

    // The panel and the guide wait for the end of the first pause: the screen shows first.
    auto pause = std::make_unique<VSleepAnimation>(kPanelPauseMs);
    pause->OnFinish = Method<void()>::Of<&TServerProcess::PauseDone>(this);
    Background->AddAnimation(std::move(pause));

    WorkBox = VWorkBox::Create<VsWorkBox>(*GameBase, "Server");
    WorkBox->SetPosition(0, 436);
    WorkBox->SetWidth(800);
    WorkBox->SetHeight(164);
    // The box lies over the tool strip: only its own controls take the mouse.
    WorkBox->IgnoreMouse = true;
    // Exit and back arrive through the work box's own callbacks, not through buttons built here.
    WorkBox->SetOnExit([this] { ExitClick(); });
    WorkBox->SetOnBack([this] { BackClick(); });
    PlayerPanel = AddSprite(MakePlayerInfo<VServerPlayerInfoSprite>(*GameBase));
    PlayerPanel->SetPosition(6, 441);
    GuideButton = WorkBox->AddChild(std::make_unique<VButtonSprite>(clips.GetClip("btnXinSouZiNan"), 0, 1));
    GuideButton->AutoSize();
    GuideButton->SetPosition(329, 140);
    GuideButton->OnClick = TSpriteNotifyEvent::Of<&TServerProcess::GuideButtonClick>(this);
}

void TServerProcess::Refresh() {
    // Each part is checked for null, so Refresh before Start changes nothing.
    if (ServerList != nullptr) ServerList->SetServers(Data.Servers, Data.UserName);
    if (PlayerPanel != nullptr) {
        PlayerPanel->SetNickName(Data.UserName);
        PlayerPanel->SetMoney(Data.User.Money);
        PlayerPanel->SetVisualize(Data.User.Avatar);
        PlayerPanel->SetGrade(Data.User.Grade.Grade);
        PlayerPanel->SetExperience(Data.User.Grade.Experience);
    }
}

void TServerProcess::PauseDone() {
    // The guide opens only for a player with grade 0 and experience 0. The flag is set before the
    // attempt, so a guide that fails to open is not tried again in this run.
    if (!gGuideShown && Data.User.Grade.Grade == 0 && Data.User.Grade.Experience == 0) {
        gGuideShown = true;
        // A guide whose pictures cannot be read stays away; the screen goes on without it.
        try {
            Guide = OpenGuide("");
            Guide->OnClose = TGuideCloseEvent::Of<&TServerProcess::GuideClosed>(this);
        } catch (const std::exception& error) {
            platform::DebugOutput(std::string("The new-player guide cannot open: ") + error.what());
        }
    }
    // Each pass replaces any earlier panel, which the unique pointer then frees.
    WebPanel = std::make_unique<VWebBrowserSprite>(kServerWebPanelWidth, kServerWebPanelHeight);
    WebPanel->SetParent(Background);
    WebPanel->SetLeft(kServerWebPanelLeft);
    WebPanel->SetTop(kServerWebPanelTop);
    WebPanel->Show();
    // The panel's pages show no load errors.
    WebPanel->Load(LocalCfg().HostSeverURL);
}

void TServerProcess::ReloadWebPanel() {
    if (WebPanel) WebPanel->Load(LocalCfg().HostSeverURL);
}

void TServerProcess::UpdateOnlineCaption(void*, TShortCut) {
    // Does nothing without a main window or before Build.
    if (MainWindow == nullptr || ServerList == nullptr) return;
    // The message box host's clock is used when it is set, otherwise the system clock.
    const platform::Clock* clock = MessageBoxHost().Clock;
    MainWindow->SetCaption(
        BuildOnlineCaption(ServerList->OnlineSum(), *MainWindow, clock != nullptr ? *clock : platform::SystemClock()));
}

void TServerProcess::End(uint8_t code) {
    // The code is stored before Finish, so the owner can read it once the screen ends.
    ExitCode = code;
    Finish();
}

void TServerProcess::ChooseServer(const std::string& name) {
    // The name is looked up in Data.Servers, not in the list's rearranged order, so ChosenServer
    // indexes the data as received. The first match wins, and an unknown name does nothing.
    for (size_t i = 0; i < Data.Servers.size(); ++i) {
        if (Data.Servers[i].Name != name) continue;
        // A second click before the owner frees the screen chooses nothing.
        if (ServerList != nullptr) ServerList->SetOnChoose({});
        Data.ChosenServer = int32_t(i);
        End(kServerExitServerChosen);
        return;
    }
}

void TServerProcess::ExitClick(AbstractSprite*) {
    // Alive gives a weak reference that expires when the screen is freed. It is checked after
    // ConfirmLeaveGame returns, before any member is touched.
    const std::weak_ptr<void> alive = Alive();
    // The question runs a nested loop, in which the screen may go.
    const bool leave = ConfirmLeaveGame();
    if (alive.expired() || !leave) return;
    End(kServerExitLeaveGame);
}

void TServerProcess::BackClick(AbstractSprite*) { End(kServerExitBackToLogin); }

void TServerProcess::OpenToolPage(uint8_t mode, const std::string& address, bool refreshAfter) {
    // The same weak reference guards the code after OpenWebPage. Bank and shop then end the screen
    // with a list refresh, and guild does not.
    const std::weak_ptr<void> alive = Alive();
    OpenWebPage(mode, 0, address, Data.UserName, MakePasswordDigest(Data.PasswordIsPlain != 0, Data.Password));
    if (alive.expired() || !refreshAfter) return;
    End(kServerExitRefreshList);
}

void TServerProcess::BankClick(AbstractSprite*) { OpenToolPage(0, LocalCfg().BankURL, true); }
void TServerProcess::ShopClick(AbstractSprite*) { OpenToolPage(4, LocalCfg().ShopURL, true); }
void TServerProcess::GuildClick(AbstractSprite*) { OpenToolPage(2, LocalCfg().ConsortiaURL, false); }

void TServerProcess::GuideButtonClick(AbstractSprite*) {
    // Any open guide is closed before the guide page opens.
    CloseGuide();
    OpenPlainPage(LocalCfg().GuideURL);
}

void TServerProcess::GuideClosed(TfrmXinShouZhiLan*, char) { CloseGuide(); }

void TServerProcess::CloseGuide() {
    if (!Guide) return;
    // The call may come from the guide's own handler: it is freed once that has returned.
    Guide->OnClose = {};
    // Clearing OnClose first stops the guide from calling back. The moved pointer keeps it alive
    // until the posted message arrives, and a guide still waiting in ClosedGuide is freed by this
    // assignment.
    ClosedGuide = std::move(Guide);
    PostMessage(kFreeGuideMessage, 0, 0);
}

void TServerProcess::WndProc(platform::Message& message) {
    // Only the free-guide message is handled here; every other message goes to the base.
    if (message.Msg == kFreeGuideMessage) {
        ClosedGuide.reset();
        return;
    }
    TGameProcess::WndProc(message);
}

}  // namespace morvek
