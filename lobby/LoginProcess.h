#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/CommonTool.h"
#include "foundation/Method.h"
#include "lobby/MainServerDoc.h"
#include "net/InServerType.h"
#include "net/MainServerData.h"
#include "net/ProcessCtrl.h"

namespace morvek {

// The login's own window messages: a logon attempt failed (the text waits in the process), and the
// login step is over (LoginOK tells how).
constexpr uint32_t kConnectFailedMessage = 0xA019;
constexpr uint32_t kLoginOverMessage = 0xA01B;
// Shown when the document could not even be set up or started.
constexpr char kCannotConnectText[] = " 不能连接到主服务器！ ";
constexpr char kLogonVersion[] = "1.12";
constexpr char kLogonGameCode[] = "MORVEK";

// The launcher's arguments, parsed once per set of program arguments.
const TLauncherLogin& LauncherLogin();
// True when there are parameters and the launcher path survived the parse (it is emptied unless a
// later parameter carried valid credentials or a launch identifier).
bool IsLaunchedByLauncher();

// Asks the player for the name (preset given) and the password; false for Cancel or a close.
using TLoginDialogFunction =
    std::function<bool(const std::string& presetName, std::string& user, std::string& password)>;
// The dialog GetLoginCredentials opens; an empty function puts the default back. Returns the old one.
TLoginDialogFunction SetLoginDialog(TLoginDialogFunction dialog);

// The launcher's credentials, else the dialog's (with an empty identifier and a plain password).
// On success the user name is remembered in the local settings.
bool GetLoginCredentials(std::string& user, std::string& password, std::string& launchId, bool& passwordIsPlain);

class TLoginProcess;
using TCredentialsEvent = Method<void(const std::string& user, const std::string& password)>;

// What a test replaces: the clock that names the hand-off blocks, and the document's hooks.
struct TLoginProcessHooks {
    const platform::Clock* Clock = nullptr;  // the system clock when null
    TMainServerDocHooks Doc;
};

// Gets the credentials, logs on to the main server through a document and keeps the logon data;
// retries after a failure (a launcher start once, a dialog start while the player confirms).
// Finish reports the end; the owner then reads LoginOK and the data. Main thread only.
class TLoginProcess : public TProcessCtrl {
public:
    explicit TLoginProcess(VObject* owner = nullptr, TLoginProcessHooks hooks = {});
    ~TLoginProcess() override;

    void Start() override;
    // Nothing happens while a document exists.
    void ConnectMainServer();
    void SetOnCredentials(TCredentialsEvent event) { OnCredentials = event; }

    bool LoginOK() const { return LoginOK_; }
    bool LaunchedByLauncher() const { return IsLaunchedByLauncher(); }
    const std::string& LauncherPath() const { return LauncherLogin().LauncherPath; }
    const std::string& UserName() const { return UserName_; }
    const std::string& PasswordText() const { return Password_; }
    bool PasswordIsPlain() const { return PasswordIsPlain_; }
    const TAutoTransferServerInfo& AutoTransferServer() const { return AutoTransfer_; }
    const TtagMainServerData& LogonData() const { return Data_; }
    int32_t FailedAttempts() const { return Failed_; }
    // The document of the running attempt, null between attempts.
    TMainServerDoc* Document() const { return Doc_.get(); }

protected:
    void WndProc(platform::Message& message) override;

private:
    struct THandOff {
        std::string UserName;
        std::string Password;
        TAutoTransferServerInfo Server;
    };

    void WMConnectFailed(uintptr_t attempt);
    void WMLoginOver(uintptr_t attempt);
    void ServerFinished(TMainServerDoc* doc, const TtagMainServerData& data);
    void DocError(TMainServerDoc* doc, const std::string& text);
    void Fail(const std::string& text);
    void FreeDocument();
    void ReadHandOff();

    TLoginProcessHooks Hooks_;
    std::string UserName_;
    std::string Password_;
    std::string LaunchID_;
    bool PasswordIsPlain_ = true;
    bool LoginOK_ = false;
    std::string PendingError_;
    std::unique_ptr<TMainServerDoc> Doc_;
    TtagMainServerData Data_;
    TAutoTransferServerInfo AutoTransfer_;
    // What the hand-off block gave: the block is consumed by its first read, so a retry reuses it.
    std::optional<THandOff> HandOff_;
    int32_t Failed_ = 0;
    // Numbers the attempts: a message of an earlier attempt, or a second one of the same, is ignored.
    uintptr_t Attempt_ = 0;
    bool Posted_ = false;
    TCredentialsEvent OnCredentials;
};

}  // namespace morvek
