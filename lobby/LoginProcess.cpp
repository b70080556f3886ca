/*
 * Gets logon credentials and runs one logon to the main server per attempt. The credentials come
 * from the launcher's parsed command line or from a replaceable dialog function. The launcher
 * parse is cached under a mutex and redone when the program arguments change. TLoginProcess::Start
 * gathers the credentials, and ConnectMainServer may read a shared hand-off record and then builds
 * a TMainServerDoc. That document's callbacks post a failure or a login-over message tagged with
 * the attempt number. WndProc turns these messages into a retry through Start or a final Finish,
 * and it drops messages from earlier attempts.
 */
#include "lobby/LoginProcess.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "foundation/LoaderCfg.h"
#include "foundation/LocalCfg.h"
#include "foundation/UnitPassword.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "platform/ProgramArguments.h"
#include "replay/VoxlinReplay.h"

namespace morvek {

namespace {

// Cached launcher parse; generation records which set of program arguments produced login, so a
// change of arguments forces a new parse.
struct TLauncherState {
    std::mutex lock;
    bool parsed = false;
    uint64_t generation = 0;
    TLauncherLogin login;
};

TLauncherState& LauncherState() {
    static TLauncherState state;
    return state;
}

// Until the dialog unit installs itself there is no one to ask: the login counts as cancelled.
bool NoDialog(const std::string&, std::string&, std::string&) {
    platform::DebugOutput("Login: no login dialog installed");
    return false;
}

TLoginDialogFunction& Dialog() {
    static TLoginDialogFunction dialog = NoDialog;
    return dialog;
}

// Overwrites every character before clearing, because clear alone would leave the old characters
// in the string's buffer.
void Wipe(std::string& text) {
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

}  // namespace

// Reparses when nothing was parsed yet or the argument generation moved. login is reset first so
// fields of an earlier parse cannot carry into the new one.
const TLauncherLogin& LauncherLogin() {
    TLauncherState& state = LauncherState();
    std::lock_guard<std::mutex> guard(state.lock);
    const uint64_t generation = platform::ProgramArgumentsGeneration();
    if (!state.parsed || state.generation != generation) {
        state.login = {};
        ParseLauncherCommandLine(platform::ProgramArguments(), state.login);
        state.parsed = true;
        state.generation = generation;
    }
    return state.login;
}

// With no more than one program argument this is false, whatever the parse left in LauncherPath.
bool IsLaunchedByLauncher() { return platform::ProgramArguments().size() > 1 && !LauncherLogin().LauncherPath.empty(); }

TLoginDialogFunction SetLoginDialog(TLoginDialogFunction dialog) {
    // The next line always reassigns Dialog() after the move, falling back to NoDialog for an
    // empty function, so Dialog() is never left empty.
    TLoginDialogFunction old = std::move(Dialog());
    Dialog() = dialog ? std::move(dialog) : TLoginDialogFunction(NoDialog);
    return old;
}

bool GetLoginCredentials(std::string& user, std::string& password, std::string& launchId, bool& passwordIsPlain) {
    const TLauncherLogin& launcher = LauncherLogin();
    if (IsLaunchedByLauncher()) {
        user = launcher.UserName;
        password = launcher.Password;
        launchId = launcher.RandomID;
        passwordIsPlain = launcher.PasswordIsPlain;
    } else {
        std::string name, secret;
        // A copy, so a dialog that calls SetLoginDialog while it is open does not destroy the
        // function being run.
        const TLoginDialogFunction dialog = Dialog();
        if (!dialog(LocalCfg().UserName, name, secret)) {
            // The dialog may have filled part of the password before the cancel, so it is wiped.
            Wipe(secret);
            return false;
        }
        user = std::move(name);
        password = std::move(secret);
        launchId.clear();
        // A typed password is plain, so ConnectMainServer skips the hand-off read for dialog
        // logons.
        passwordIsPlain = true;
    }
    // A hand-off start ("RondomID=") carries no name: its logon's name comes from the hand-off block,
    // which saves it. An empty one here would only wipe the one remembered.
    if (!user.empty()) SaveUserName(user);
    return true;
}

// Launcher credentials are only initial values here; Start replaces them.
TLoginProcess::TLoginProcess(VObject* owner, TLoginProcessHooks hooks) : TProcessCtrl(owner), Hooks_(std::move(hooks)) {
    const TLauncherLogin& launcher = LauncherLogin();
    UserName_ = launcher.UserName;
    Password_ = launcher.Password;
    LaunchID_ = launcher.RandomID;
    PasswordIsPlain_ = launcher.PasswordIsPlain;
}

// Callbacks are detached before the document goes, then both held passwords are wiped.
TLoginProcess::~TLoginProcess() {
    FreeDocument();
    Wipe(Password_);
    if (HandOff_) Wipe(HandOff_->Password);
}

// Clears the previous attempt's credentials. On a cancel LoginOK_ stays false and Finish ends the
// process with no connection.
void TLoginProcess::Start() {
    UserName_.clear();
    Wipe(Password_);
    LaunchID_.clear();
    if (GetLoginCredentials(UserName_, Password_, LaunchID_, PasswordIsPlain_)) {
        ConnectMainServer();
    } else {
        LoginOK_ = false;
        Finish();
    }
}

// The shared record is read only while no hand-off is cached, and its bytes are zeroed whether or
// not the read succeeded. A cached hand-off replaces the name, password and transfer server.
void TLoginProcess::ReadHandOff() {
    if (!HandOff_) {
        TPasswordCom com(Hooks_.Clock ? *Hooks_.Clock : platform::SystemClock());
        TPasswordRecord record{};
        if (com.ReadShared(LaunchID_, record)) {
            THandOff found;
            found.UserName = TPasswordServer::ReadField(record.data() + kUserNameOffset);
            found.Password = TPasswordServer::ReadField(record.data() + kPasswordOffset);
            found.Server.Name = TPasswordServer::ReadField(record.data() + kServerNameOffset);
            found.Server.Host = TPasswordServer::ReadField(record.data() + kServerHostOffset);
            found.Server.Port = TPasswordServer::ReadInt32(record.data() + kServerPortOffset);
            found.Server.Group = TPasswordServer::ReadInt32(record.data() + kServerGroupOffset);
            found.Server.Index = TPasswordServer::ReadInt32(record.data() + kServerIndexOffset);
            HandOff_ = std::move(found);
        }
        std::fill(record.begin(), record.end(), uint8_t{0});
    }
    if (!HandOff_) return;
    UserName_ = HandOff_->UserName;
    Password_ = HandOff_->Password;
    AutoTransfer_ = HandOff_->Server;
    // The name this logon uses: the next dialog's preset and the server list's last-login mark.
    if (!UserName_.empty()) SaveUserName(UserName_);
    if (OnCredentials) OnCredentials(UserName_, Password_);
}

void TLoginProcess::ConnectMainServer() {
    if (Doc_) return;
    // A new number makes any message still queued from the previous attempt stale. Clearing
    // Posted_ allows exactly one outcome for this attempt.
    ++Attempt_;
    Posted_ = false;
    AutoTransfer_ = {};
    // A hand-off can supply a transfer server, whose host then takes precedence over the
    // configured one.
    if (!PasswordIsPlain_) ReadHandOff();

    TServerInfo server;
    if (!AutoTransfer_.Host.empty()) {
        server.Host = AutoTransfer_.Host;
        server.Port = AutoTransfer_.Port;
    } else {
        server.Host = LocalCfg().HostAddress;
        server.Port = LocalCfg().HostPort;
    }

    // A replay start reports success at once without any document, leaving Data_ untouched.
    if (IsReplayLaunch()) {
        LoginOK_ = true;
        Posted_ = true;
        PostMessage(kLoginOverMessage, Attempt_, 0);
        return;
    }

    // Any exception while building or connecting the document becomes a kCannotConnectText
    // failure, posted like a server error.
    try {
        Doc_ = std::make_unique<TMainServerDoc>(UserName_, Password_, kLogonVersion, kLogonGameCode, server,
                                                AutoTransfer_, PasswordIsPlain_, Hooks_.Doc);
        // The callbacks pass the document pointer so ServerFinished and DocError can ignore a
        // document that is no longer current.
        Doc_->SetOnServerFinish(TServerFinishEvent::Of<&TLoginProcess::ServerFinished>(this));
        Doc_->Connect();
        Doc_->SetOnError(TMainServerErrorEvent::Of<&TLoginProcess::DocError>(this));
    } catch (const std::exception& e) {
        platform::DebugOutput(std::string("Login: the main-server document failed: ") + e.what());
        Fail(kCannotConnectText);
    } catch (...) {
        Fail(kCannotConnectText);
    }
}

void TLoginProcess::ServerFinished(TMainServerDoc* doc, const TtagMainServerData& data) {
    // Data_ is stored before the message is posted, so the owner sees it once WMLoginOver calls
    // Finish.
    if (doc != Doc_.get() || Posted_) return;
    Data_ = data;
    LoginOK_ = true;
    Posted_ = true;
    PostMessage(kLoginOverMessage, Attempt_, 0);
}

void TLoginProcess::DocError(TMainServerDoc* doc, const std::string& text) {
    if (doc != Doc_.get()) return;
    Fail(text);
}

void TLoginProcess::Fail(const std::string& text) {
    // One failure per attempt: a later text (the server's close after its error) would show the
    // wrong reason and open a second box.
    if (Posted_) return;
    PendingError_ = text;
    Posted_ = true;
    PostMessage(kConnectFailedMessage, Attempt_, 0);
}

// Callbacks are cleared before the reset so nothing the document does while being destroyed
// reaches this process.
void TLoginProcess::FreeDocument() {
    if (!Doc_) return;
    Doc_->SetOnServerFinish({});
    Doc_->SetOnError({});
    Doc_->SetOnFinish({});
    Doc_.reset();
}

void TLoginProcess::WndProc(platform::Message& message) {
    if (message.Msg == kConnectFailedMessage) {
        WMConnectFailed(message.WParam);
        message.Result = 0;
        return;
    }
    if (message.Msg == kLoginOverMessage) {
        WMLoginOver(message.WParam);
        message.Result = 0;
        return;
    }
    TProcessCtrl::WndProc(message);
}

void TLoginProcess::WMConnectFailed(uintptr_t attempt) {
    // For example, a failure posted with attempt 3 is handled once. The increment below makes
    // Attempt_ 4, so a duplicate message carrying 3 is ignored.
    if (attempt != Attempt_ || !Posted_) return;
    FreeDocument();
    ++Failed_;
    ++Attempt_;  // nothing more of this attempt counts
    if (!PendingError_.empty()) {
        const std::string text = std::move(PendingError_);
        PendingError_.clear();
        // ShowInfo can let the owner destroy this process while the box is up; the weak pointer
        // tells whether members may still be touched.
        const std::weak_ptr<void> alive = Alive();
        ShowInfo(text, 0);
        if (alive.expired()) return;
        try {
            // A failure to write the update sign is only logged, so the retry logic below still
            // runs.
            SetProgramUpdateSign(platform::Paths::ProgramFolder() + "LoaderCfg.vol", "1");
        } catch (const std::exception& e) {
            platform::DebugOutput(std::string("Login: the update sign was not written: ") + e.what());
        }
    }
    // A launcher start gets one retry: Failed_ 1 calls Start again, and Failed_ 2 ends the login
    // with LoginOK_ false. A dialog start always returns to the dialog, whose cancel ends it.
    if (IsLaunchedByLauncher() && Failed_ > 1) {
        LoginOK_ = false;
        Posted_ = true;
        PostMessage(kLoginOverMessage, Attempt_, 0);
    } else {
        Start();
    }
}

void TLoginProcess::WMLoginOver(uintptr_t attempt) {
    // Stale or unposted messages are ignored. The increment also stops a duplicate from finishing
    // twice.
    if (attempt != Attempt_ || !Posted_) return;
    ++Attempt_;
    FreeDocument();
    Finish();
}

}  // namespace morvek
