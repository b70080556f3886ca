#include "lobby/frmMain.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "foundation/CommonTool.h"
#include "foundation/Format.h"
#include "foundation/GamePublic.h"
#include "foundation/LocalCfg.h"
#include "foundation/MyCrypt.h"
#include "foundation/UnitPassword.h"
#include "foundation/UnitSoundDownLoadCfg.h"
#include "lobby/MVInHallDoc.h"
#include "lobby/MainServerDoc.h"
#include "lobby/ProgramMain.h"
#include "lobby/ServerProcess.h"
#include "net/ClientCommand_Game_Base.h"
#include "net/Dispatcher.h"
#include "net/ExceptionReport.h"
#include "net/ProcessCtrl.h"
#include "platform/Clock.h"
#include "platform/Cursors.h"
#include "platform/DebugOutput.h"
#include "platform/DisplayModes.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/MessageBox.h"
#include "sprites/SetScreen.h"
#include "sprites/q_Impl.h"
#include "table/PaiRoomProcess.h"
#include "table/SoundManager.h"

namespace morvek {
namespace {

// The deferral's retry timer on the form's window, and the one that remembers its size.
constexpr uintptr_t kDeferralTimer = 0xA0F0;
constexpr uintptr_t kPlacementTimer = 0xA0F1;

bool IsChainMessage(uint32_t msg) {
    switch (msg) {
        case WM_MAIN_LOGIN_DONE:
        case WM_MAIN_SERVER_SELECT_DONE:
        case WM_MAIN_SERVER_REFRESH_DONE:
        case WM_MAIN_HALL_DONE:
        case WM_MAIN_ROOM_DONE: return true;
        default: return false;
    }
}

// The configured size leaves part of the desktop free: the window needs its frame to be moved,
// minimised or closed, whether or not the display has a mode of that size to switch to.
bool WindowSmallerThanDesktop(const TScreenSet& set) {
    return set.Width < set.CurrentWidth || set.Height < set.CurrentHeight;
}

// Frees one step object; what its destructor raises only clears the reference.
template <typename T>
void FreeQuietly(std::unique_ptr<T>& object) {
    try {
        object.reset();
    } catch (...) {
        object.release();
    }
}

}  // namespace

bool& FirstLogin() {
    static bool first = true;
    return first;
}

TfrmMain::TfrmMain(platform::MessageLoop& loop, TMainFormHooks hooks) : loop_(loop), hooks_(std::move(hooks)) {
    if (!hooks_.Clock) hooks_.Clock = &platform::SystemClock();
    if (!hooks_.Processes) hooks_.Processes = &platform::HostProcesses();
    // The exit's waits are real ones: the forced close of a table has that long to reach the server.
    if (!hooks_.Sleep) hooks_.Sleep = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    if (!hooks_.HallView) hooks_.HallView = CreateHallProcess;
    if (!hooks_.Table) hooks_.Table = PaiRoomScreenFactory();
    if (!hooks_.Screen) hooks_.Screen = [](platform::Window& window) { return CreateScreen(window); };

    // The form's frame can be dragged to any size and maximised: the game's picture is scaled to it.
    window_ = platform::CreateFormWindow(loop_);
    window_->SetResizable(true);
    window_->SetPictureSize(PictureWidth(), PictureHeight());
    window_->SetFormProcedure([this](platform::Message& m) { FormProcedure(m); });
    deferral_ = std::make_unique<platform::ModalDeferral>(loop_, window_->Handle(), kDeferralTimer);
    if (hooks_.WindowCreated) hooks_.WindowCreated(*this);

    // FormCreate, in its order.
    window_->SetCaption(kMainFormCaption);
    SetApplicationTitle(kMainFormCaption);
    SetCrashCaptionSource([this] { return window_ ? window_->Caption() : std::string(kMainFormCaption); });
    GamePublic().MainForm = this;
    ApplyWindowMode(LocalCfg().IsFullScreen);
    activationHooked_ = true;
    InstallHandCursor();
    screen_ = hooks_.Screen(*window_);
    // The boxes and the login dialog stay above the main form.
    TMessageBoxHost host = MessageBoxHost();
    host.Owner = window_.get();
    SetMessageBoxHost(host);
    window_->Show();
    // The window manager's frame is known once the window is shown: the whole frame is centred.
    if (windowed_ && !window_->Maximized()) CentreFrame();
    StartLogin();
    loop_.PostMessage(window_->Handle(), WM_MAIN_CREATE_SOUND, 0, WM_MAIN_CREATE_SOUND);
}

TfrmMain::~TfrmMain() {
    // 1. IMainForm withdrawn.
    if (GamePublic().MainForm == this) GamePublic().MainForm = nullptr;
    SetCrashCaptionSource({});
    if (placementDue_) RememberPlacement();
    const auto& sleep = hooks_.Sleep;
    // 2. Out of full screen.
    if (LocalCfg().IsFullScreen) {
        try {
            window_->Minimize();
            if (screenSet_) screenSet_->Restore();
        } catch (const std::exception& e) {
            platform::DebugOutput(std::string("Leaving full screen failed: ") + e.what());
        }
    }
    // 3. A game under way at a table ends for the server first.
    if (room_) {
        try {
            room_->ForceClose();
        } catch (const std::exception& e) {
            platform::DebugOutput(std::string("Forced close of the table failed: ") + e.what());
        }
        sleep(kForceCloseWaitMs);
    }
    // 4. The step objects, in this order.
    FreeQuietly(refresh_);
    FreeQuietly(serverList_);
    FreeQuietly(room_);
    FreeQuietly(hall_);
    FreeQuietly(screen_);
    FreeQuietly(login_);
    // 5. The sound managers.
    FreeSoundManager();
    FreeMusicManager();
    // 6. The display switch.
    if (screenSet_) {
        try {
            screenSet_->Restore();
        } catch (const std::exception& e) {
            platform::DebugOutput(std::string("Restoring the desktop mode failed: ") + e.what());
        }
        sleep(kRestoreModeWaitMs);
        activationHooked_ = false;
        FreeQuietly(screenSet_);
    }
    TMessageBoxHost host = MessageBoxHost();
    if (host.Owner == window_.get()) {
        host.Owner = nullptr;
        SetMessageBoxHost(host);
    }
    // 7. The launcher, when it started the client.
    if (launchedByLauncher_) RestartLauncher();
    deferral_.reset();
    window_.reset();
}

platform::WindowHandle TfrmMain::Handle() const { return window_->Handle(); }

TfrmMain::TChainState TfrmMain::State() const {
    if (closed_) return TChainState::Closed;
    if (room_) return TChainState::Table;
    if (hall_) return TChainState::Hall;
    if (serverList_ || refresh_) return TChainState::ServerList;
    return TChainState::Login;
}

bool TfrmMain::IsFullScreen() const { return LocalCfg().IsFullScreen; }

void TfrmMain::SetFullScreen(bool value) {
    if (value == LocalCfg().IsFullScreen) return;
    // Only a mode that took effect is kept: a refused switch leaves the window, and the setting,
    // windowed, and the player is told (once a run).
    if (ApplyWindowMode(value) != value) {
        TellFullScreenRefused();
        return;
    }
    SaveIsFullScreen(value);
    if (serverList_) serverList_->ReloadWebPanel();
}

void TfrmMain::TellFullScreenRefused() {
    if (refusalTold_) return;
    refusalTold_ = true;
    MessageDisplay().ShowMessage(kFullScreenRefusedText, "");
}

void TfrmMain::MinimizeApp() { window_->Minimize(); }

void TfrmMain::Close() {
    // The close query always allows it.
    if (closed_) return;
    closed_ = true;
    loop_.Quit();
}

void TfrmMain::ToCloseForm() { loop_.PostMessage(window_->Handle(), WM_MAIN_CLOSE, 0, WM_MAIN_CLOSE); }

void TfrmMain::SetTalkCursor(bool talk) {
    platform::InstallCursor(kFormCursor, talk ? LoadHuatongCursor() : LoadHandCursor());
    window_->SetCursor(kFormCursor);
}

void TfrmMain::SetCredentials(const std::string& user, const std::string& password) {
    userName_ = user;
    password_ = password;
}

void TfrmMain::InstallHandCursor() { SetTalkCursor(false); }

void TfrmMain::PostStep(uint32_t msg, const void* step) {
    loop_.PostMessage(window_->Handle(), msg, reinterpret_cast<uintptr_t>(step), static_cast<intptr_t>(msg));
}

void TfrmMain::FormProcedure(platform::Message& message) {
    // The application coming back to the front: full screen is taken again (a switch to another
    // program may have given the desktop its mode back).
    if (message.Msg == platform::WM_SETFOCUS && activationHooked_ && LocalCfg().IsFullScreen) {
        KeepWindowMode();
        return;
    }
    if (message.Msg == platform::WM_TIMER && message.WParam == kPlacementTimer) {
        loop_.KillTimer(window_->Handle(), kPlacementTimer);
        RememberPlacement();
        return;
    }
    if (message.Msg == platform::WM_TIMER) {
        deferral_->Retry(message, [this](platform::Message& m) { Handle(m); });
        return;
    }
    // The player sized or maximised the window: remembered once the window manager has settled.
    if (message.Msg == platform::WM_SIZE && windowed_) {
        placementDue_ = true;
        loop_.SetTimer(window_->Handle(), kPlacementTimer, kPlacementSettleMs);
        return;
    }
    // A step may be freed by a chain message: never inside a box its caller still waits on.
    if (IsChainMessage(message.Msg) && !deferral_->Admit(message)) return;
    Handle(message);
}

void TfrmMain::Handle(platform::Message& message) {
    const auto isStep = [&](const void* step) {
        if (step != nullptr && message.WParam == reinterpret_cast<uintptr_t>(step)) return true;
        platform::DebugOutput(
            Format("Main form: message %x of a step that is not the current one ignored", {message.Msg}));
        return false;
    };
    switch (message.Msg) {
        case platform::WM_CLOSE: Close(); break;
        case WM_MAIN_HIDE: window_->Hide(); break;
        case WM_MAIN_CLOSE: Close(); break;
        case WM_MAIN_REACTIVATE:
            window_->Restore();
            // A box the player must answer stays in front of the window it blocks.
            if (platform::Window* modal = platform::Window::ModalWindow(); modal != nullptr && modal != window_.get())
                modal->SetFocus();
            break;
        case WM_MAIN_CREATE_SOUND:
            if (!soundsMade_) {
                soundsMade_ = true;
                GetSoundManager();
                GetMusicManager();
            }
            break;
        case WM_MAIN_LOGIN_DONE:
            if (isStep(login_.get())) WMLoginDone();
            break;
        case WM_MAIN_SERVER_SELECT_DONE:
            if (isStep(serverList_.get())) WMServerSelectDone();
            break;
        case WM_MAIN_SERVER_REFRESH_DONE:
            if (isStep(refresh_.get())) WMMainServerDone();
            break;
        case WM_MAIN_HALL_DONE:
            if (isStep(hall_.get())) WMHallDone();
            break;
        case WM_MAIN_ROOM_DONE:
            if (isStep(room_.get())) WMRoomDone();
            break;
        default: break;
    }
}

bool TfrmMain::ApplyWindowMode(bool fullScreen) {
    // Where the window is now, wherever a window manager has moved it.
    const TPoint origin = window_->ClientOrigin();
    const int32_t width = window_->ClientWidth(), height = window_->ClientHeight();
    if (fullScreen && windowed_) {
        // Leaving full screen gives the window back where it was.
        if (placementDue_) RememberPlacement();
        windowedOrigin_ = origin;
        windowedPlaced_ = true;
    }
    windowed_ = false;
    bool refused = false;
    if (fullScreen) {
        if (window_->Minimized()) window_->Restore();
        window_->SetBorderless(true);
        window_->Maximize();
        if (screenSet_) {
            screenSet_->Apply();
            // The display or the window system did not grant it: the window goes on windowed.
            if (!screenSet_->FullScreen()) {
                platform::DebugOutput("Full screen did not take effect: the window stays windowed");
                fullScreen = false;
                refused = true;
            }
        }
        if (fullScreen) window_->SetBorderless(true);
    }
    if (!fullScreen) {
        window_->ShowNormal();
        if (screenSet_) screenSet_->Restore();
        if (!screenSet_ || screenSet_->NeedsChange() || WindowSmallerThanDesktop(*screenSet_))
            window_->SetResizable(true);
        else
            window_->SetBorderless(true);
    }
    // The window is sized directly: no message is handled here, a tool button's click that asked
    // for the mode must not see the chain move inside it.
    if (refused) {
        // Where it was and as large: the picture and the pointer keep their places.
        window_->SetClientSize(width, height);
        window_->SetPosition(origin.X, origin.Y);
    } else if (!fullScreen) {
        windowed_ = true;
        PlaceWindowed();
        if (LocalCfg().IsMaximized) window_->Maximize();
    } else if (!screenSet_ || !screenSet_->OverDesktop()) {
        // Switched to the picture's own mode: the picture fills the display unscaled.
        window_->SetClientSize(PictureWidth(), PictureHeight());
        CentreFrame();
    }
    window_->Invalidate();
    InstallHandCursor();
    return fullScreen;
}

void TfrmMain::PlaceWindowed() {
    // Until the player sizes it, the window shows the picture at its own size.
    int32_t width = LocalCfg().WindowWidth > 0 ? LocalCfg().WindowWidth : PictureWidth();
    int32_t height = LocalCfg().WindowHeight > 0 ? LocalCfg().WindowHeight : PictureHeight();
    // A size remembered on a larger display is reduced to fit this one, frame and all.
    const TRect frame = window_->FrameExtents();
    const platform::DisplayExtent display = platform::DisplaySize();
    if (display.Width > 0 && display.Height > 0) {
        width = std::max(std::min(width, display.Width - frame.Left - frame.Right), 1);
        height = std::max(std::min(height, display.Height - frame.Top - frame.Bottom), 1);
    }
    window_->SetClientSize(width, height);
    if (windowedPlaced_)
        window_->SetPosition(windowedOrigin_.X, windowedOrigin_.Y);
    else
        CentreFrame();
}

void TfrmMain::CentreFrame() {
    // The whole window, its frame with it, in the middle of the display.
    const TRect frame = window_->FrameExtents();
    const int32_t outerWidth = frame.Left + window_->ClientWidth() + frame.Right;
    const int32_t outerHeight = frame.Top + window_->ClientHeight() + frame.Bottom;
    const platform::DisplayExtent display = platform::DisplaySize();
    window_->SetPosition(std::max((display.Width - outerWidth) / 2, 0) + frame.Left,
                         std::max((display.Height - outerHeight) / 2, 0) + frame.Top);
}

void TfrmMain::RememberPlacement() {
    placementDue_ = false;
    if (!windowed_ || window_->Minimized()) return;
    const TLocalCfg& cfg = LocalCfg();
    const bool maximized = window_->Maximized();
    // A maximised window keeps the size it had before as its own.
    const int32_t width = maximized ? cfg.WindowWidth : window_->ClientWidth();
    const int32_t height = maximized ? cfg.WindowHeight : window_->ClientHeight();
    // A window as it always was leaves the settings without the keys.
    const bool asAlways =
        cfg.WindowWidth == 0 && cfg.WindowHeight == 0 && width == PictureWidth() && height == PictureHeight();
    if (asAlways && !maximized && !cfg.IsMaximized) return;
    SaveWindowPlacement(width, height, maximized);
}

int32_t TfrmMain::PictureWidth() const {
    const int32_t width = GamePublic().ScreenWidth, height = GamePublic().ScreenHeight;
    return width > 0 && height > 0 ? width : kMainClientWidth;
}

int32_t TfrmMain::PictureHeight() const {
    const int32_t width = GamePublic().ScreenWidth, height = GamePublic().ScreenHeight;
    return width > 0 && height > 0 ? height : kMainClientHeight;
}

void TfrmMain::KeepWindowMode() {
    // A stored full screen the display cannot give now: shown and labelled windowed for this run,
    // the setting kept for a display that can.
    if (!ApplyWindowMode(LocalCfg().IsFullScreen)) LocalCfg().IsFullScreen = false;
}

void TfrmMain::SetChainClientSize() {
    // The configured size is the picture's; the window shows it at whatever size the player gave.
    window_->SetPictureSize(PictureWidth(), PictureHeight());
}

void TfrmMain::CopyLoginValues() {
    launchedByLauncher_ = login_->LaunchedByLauncher();
    launcherPath_ = login_->LauncherPath();
    userName_ = login_->UserName();
    password_ = login_->PasswordText();
    passwordIsPlain_ = login_->PasswordIsPlain();
    autoTransfer_ = login_->AutoTransferServer();
    data_ = login_->LogonData();
}

void TfrmMain::StartLogin() {
    login_ = std::make_unique<TLoginProcess>(this, hooks_.Login);
    CopyLoginValues();
    login_->SetOnFinish(TProcessFinishEvent::Of<&TfrmMain::LoginFinished>(this));
    login_->SetOnCredentials(TCredentialsEvent::Of<&TfrmMain::SetCredentials>(this));
    login_->Start();
}

void TfrmMain::LoginFinished(TProcessCtrl* sender) { PostStep(WM_MAIN_LOGIN_DONE, sender); }

void TfrmMain::WMLoginDone() {
    SetChainClientSize();
    if (!login_->LoginOK()) {
        FreeQuietly(login_);
        window_->Hide();
        ToCloseForm();
        return;
    }
    CheckSoundUpdate(*hooks_.Processes);
    CopyLoginValues();
    FreeQuietly(login_);
    if (!screenSet_) {
        platform::DisplayModes& modes = hooks_.DisplayModes ? *hooks_.DisplayModes : platform::SystemDisplayModes();
        screenSet_ = std::make_unique<TScreenSetDX>(modes, *window_, PictureWidth(), PictureHeight());
    }
    window_->Show();
    if (FirstLogin()) {
        FirstLogin() = false;
        KeepWindowMode();
        SetChainClientSize();
    }
    ShowServerList(data_);
}

void TfrmMain::ShowServerList(const TtagMainServerData& data) {
    data_ = data;
    if (hall_) return;
    if (serverList_) {
        serverList_->SetData(data_);
        serverList_->Refresh();
        return;
    }
    serverList_ = std::make_unique<TServerProcess>(this, screen_.get(), window_.get());
    serverList_->SetData(data_);
    serverList_->SetOnFinish(TProcessFinishEvent::Of<&TfrmMain::ServerListFinished>(this));
    serverList_->Start();
}

void TfrmMain::ServerListFinished(TProcessCtrl* sender) { PostStep(WM_MAIN_SERVER_SELECT_DONE, sender); }

void TfrmMain::WMServerSelectDone() {
    SetChainClientSize();
    switch (serverList_->GetExitCode()) {
        case kServerExitLeaveGame:
            FreeQuietly(serverList_);
            Close();
            break;
        case kServerExitBackToLogin:
            FreeQuietly(serverList_);
            BackToLoginOrClose();
            break;
        case kServerExitRefreshList: ReconnectMainServer(); break;
        case kServerExitServerChosen: {
            const TtagMainServerData data = serverList_->GetData();
            FreeQuietly(serverList_);
            EnterHall(data);
            break;
        }
        default: break;
    }
}

void TfrmMain::BackToLoginOrClose() {
    if (launchedByLauncher_)
        Close();
    else
        StartLogin();
}

void TfrmMain::ReconnectMainServer() {
    FreeQuietly(refresh_);
    ShowServerList(data_);
    // The record's own auto-transfer entry is empty: the refresh goes to the record's server, the one
    // the login reached first.
    refresh_ =
        std::make_unique<TMainServerDoc>(data_.UserName, data_.Password, data_.Version, data_.GameCode, data_.Server,
                                         data_.AutoTransfer, data_.PasswordIsPlain != 0, hooks_.Refresh);
    refresh_->SetOnServerFinish(TServerFinishEvent::Of<&TfrmMain::RefreshFinished>(this));
    // No error callback: the document's own box shows the error and the list stays as it was.
    refresh_->Connect();
}

void TfrmMain::RefreshFinished(TMainServerDoc* doc, const TtagMainServerData& data) {
    data_ = data;
    PostStep(WM_MAIN_SERVER_REFRESH_DONE, doc);
}

void TfrmMain::WMMainServerDone() {
    SetChainClientSize();
    FreeQuietly(refresh_);
    ShowServerList(data_);
    // A hall left for the bank: the list that shows the fresh data opens the bank page once.
    if (bankPending_ && serverList_) {
        bankPending_ = false;
        serverList_->BankClick();
    }
}

void TfrmMain::EnterHall(const TtagMainServerData& data) {
    if (hall_) {
        hall_->ResumeHall();
        return;
    }
    hall_ = std::make_unique<TMVInHallDoc>(this, screen_.get(), data, data.GameCode, hooks_.HallView, hooks_.Hall);
    hall_->SetOnFinish(TProcessFinishEvent::Of<&TfrmMain::HallFinished>(this));
    hall_->SetCursorCallback(THallCursorCallback::Of<&TfrmMain::HallCursor>(this));
    hall_->SetOnLostAtTable(TProcessFinishEvent::Of<&TfrmMain::TableConnectionLost>(this));
    hall_->SetTableStillShowing(Method<bool()>::Of<&TfrmMain::TableStillShowing>(this));
    hall_->Start();
}

void TfrmMain::HallFinished(TProcessCtrl* sender) { PostStep(WM_MAIN_HALL_DONE, sender); }

void TfrmMain::FreeHallAndTable() {
    tableLost_ = false;
    FreeQuietly(room_);
    FreeQuietly(hall_);
}

void TfrmMain::WMHallDone() {
    SetChainClientSize();
    switch (hall_->ExitType()) {
        case HallLeaveGame:
            FreeHallAndTable();
            Close();
            break;
        case HallRemoved:
        case HallConnectionLost:
            FreeHallAndTable();
            BackToLoginOrClose();
            break;
        case HallBackToMainServer:
            FreeHallAndTable();
            ReconnectMainServer();
            break;
        case HallNotEnoughMoney:
            FreeHallAndTable();
            bankPending_ = true;
            ReconnectMainServer();
            break;
        case HallEnterTable: EnterRoom(); break;
        default: break;
    }
}

void TfrmMain::EnterRoom() {
    FreeQuietly(room_);
    try {
        room_ = std::make_unique<TRoomDoc>(this, screen_.get(), hall_->Dispatcher(),
                                           TSendEvent::Of<&THallDocBase::Send>(hall_.get()), &hall_->Data().Users,
                                           hall_->JoinSelf(), hooks_.Table, *hooks_.Clock);
        TRoomDoc* room = room_.get();
        room_->SetOnFinish(TProcessFinishEvent::Of<&TfrmMain::RoomFinished>(this));
        room_->SetCursorHandler(TCursorHandler::Of<&TfrmMain::CursorKind>(this));
        room_->Start();
        // The one unlock of the hand-over: the hall locked the dispatcher when it passed the table on.
        if (room_.get() == room) room_->UnlockMessages();
        // The connection died while the table was on its way: the table cannot go on, it ends as a
        // table whose connection dies while it is open.
        if (tableLost_ && room_.get() == room) {
            tableLost_ = false;
            room_->CloseTable();
        }
        return;
    } catch (const std::exception& e) {
        platform::DebugOutput(std::string("Main form: the table could not open: ") + e.what());
    } catch (...) {
        platform::DebugOutput("Main form: the table could not open");
    }
    TableOpenFailed();
}

void TfrmMain::TableOpenFailed() {
    FreeQuietly(room_);
    // A loss on the way is the hall's to end now: it resumes into its end as lost.
    tableLost_ = false;
    {
        // The hand-over's lock goes back on every path, or the hall's connection stays frozen.
        struct HandOverUnlock {
            THallDocBase* hall;
            ~HandOverUnlock() {
                if (hall->Disposer()) hall->Disposer()->UnlockDispatch();
            }
        } unlock{hall_.get()};
        try {
            // The hall takes its handlers back from the half-built table and shows itself again.
            hall_->ResumeHall();
        } catch (const std::exception& e) {
            platform::DebugOutput(std::string("Main form: the hall did not come back: ") + e.what());
        }
    }
    // The server seated the player at that table: they leave it as from the table's own leave, or
    // the server keeps the seat (and may play it) while the player is in the hall.
    try {
        const TtagJoinSelf& join = hall_->JoinSelf();
        TGameCommand_Base command;
        command.OnSend = TSendEvent::Of<&THallDocBase::Send>(hall_.get());
        command.QijuPlayerOut(join.RoomId, join.User.Name, join.Seat);
    } catch (const std::exception& e) {
        platform::DebugOutput(std::string("Main form: leaving the table that did not open failed: ") + e.what());
    }
    if (hall_) hall_->ShowInfo(kTableOpenFailedText, 0);
}

void TfrmMain::RoomFinished(TProcessCtrl* sender) { PostStep(WM_MAIN_ROOM_DONE, sender); }

// The table's connection is gone: it ends as if it had finished, and the hall then ends as lost. A
// table still to come (the hall has handed it over, the form has not opened it yet) is remembered and
// ends as soon as it is open.
void TfrmMain::TableConnectionLost(TProcessCtrl*) {
    // Closed as a table closes itself, so that its locks on the hall's dispatcher pair up.
    if (room_)
        room_->CloseTable();
    else
        tableLost_ = true;
}

bool TfrmMain::TableStillShowing() {
    if (!room_ || !hall_ || hall_->Dispatcher() == nullptr) return false;
    if (room_->RoundEndPending()) return true;
    if (room_->EndLockHeld()) return false;
    // Frames received before the loss that the table can still be handed.
    const TDispatcher& dispatcher = *hall_->Dispatcher();
    return dispatcher.GetQueueCount() > 0 && dispatcher.GetLockCount() == 0;
}

void TfrmMain::WMRoomDone() {
    SetChainClientSize();
    FreeQuietly(room_);
    hall_->ResumeHall();
    if (hall_->Disposer()) hall_->Disposer()->UnlockDispatch();
}

void TfrmMain::CursorKind(int32_t kind) { SetTalkCursor(kind != 0); }

void TfrmMain::HallCursor(bool on) { SetTalkCursor(!on); }

void TfrmMain::RestartLauncher() {
    try {
        // The password never goes on the command line, where any local process can read it: the
        // launcher gets it through the hand-off block, enciphered with the machine key.
        const std::string cipher =
            passwordIsPlain_ ? StrToHex(EncryptString(password_, TPasswordServer::GetMachineKey())) : password_;
        TPasswordCom com(*hooks_.Clock, hooks_.Sleep);
        com.SetUserName(userName_);
        com.SetPassword(cipher);
        com.SetServerHost(autoTransfer_.Host);
        com.SetServerName(autoTransfer_.Name);
        com.SetServerPort(autoTransfer_.Port);
        com.SetServerGroup(autoTransfer_.Group);
        com.SetServerIndex(autoTransfer_.Index);
        const std::string id = TPasswordCom::MakeRandomID();
        if (!com.WriteShared(com.MakeBlockName(id))) {
            platform::DebugOutput("Main form: the launcher's hand-off block could not be written");
            return;
        }
        // A launcher that did not start reads no block: there is nothing to wait for.
        if (!ShellOpen(launcherPath_, Format(kLauncherIdParameter, {id}), *hooks_.Processes)) return;
        com.WaitRead();
    } catch (const std::exception& e) {
        platform::DebugOutput(std::string("Main form: restarting the launcher failed: ") + e.what());
    }
}

}  // namespace morvek
