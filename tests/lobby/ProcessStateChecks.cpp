// Every test of this binary leaves the process-wide state of the layers it uses as it found it.
#include <string>
#include <utility>
#include <vector>

#include "lobby/FrmWebBrowser.h"
#include "lobby/LoginProcess.h"
#include "lobby/WebPages.h"
#include "lobby/frmMain.h"
#include "tests/support/LayerState.h"
#include "tests/support/SoundPlayersState.h"

namespace morvek::test {
namespace {

// Each entry pairs a label with a function that renders one of the lobby layer's process-wide
// settings as text, so its value before and after a test can be set side by side.
std::vector<StateCheck> LobbyStateChecks() {
    return {
        {"the browser window opener (InstallBrowserWindow)",
         [] { return SetOrNot(BrowserWindowOpener().Get() != nullptr); }},
        {"the leave-full-screen hook", [] { return SetOrNot(LeaveFullScreen().Get() != nullptr); }},
        {"the open browser windows", [] { return std::to_string(OpenBrowserWindows().size()); }},
        {"the login dialog (SetLoginDialog)",
         [] {
             // The installed dialog is read by swapping in an empty one, which hands back the old
             // one. It must be put back before returning, or the check itself would clear the
             // setting it watches.
             TLoginDialogFunction dialog = SetLoginDialog({});
             std::string kind = dialog.target_type().name();
             SetLoginDialog(std::move(dialog));
             return kind;
         }},
        {"the first login's flag (FirstLogin())", [] { return std::string(FirstLogin() ? "true" : "false"); }},
        {"the web pages' process (SetWebPagesProcess)",
         [] {
             // Same swap as the login dialog: passing null returns the current process, which is
             // restored at once. Only whether one is set is reported.
             platform::Process* process = SetWebPagesProcess(nullptr);
             SetWebPagesProcess(process);
             return SetOrNot(process != nullptr);
         }},
    };
}

}  // namespace
}  // namespace morvek::test

// The static initializer registers the joined check lists of every layer before any test runs. The
// bool exists only to force that call at load time.
static const bool kWatched = morvek::test::WatchProcessState(
    morvek::test::PlatformStateChecks() + morvek::test::FoundationStateChecks() + morvek::test::SpritesStateChecks() +
    morvek::test::NetStateChecks() + morvek::test::ReplayStateChecks() + morvek::test::SoundPlayersStateChecks() +
    morvek::test::LobbyStateChecks());
