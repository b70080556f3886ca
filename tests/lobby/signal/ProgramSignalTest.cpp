// The program's entry under a real SIGTERM, in a process of its own: like the program, its main
// blocks the termination signals before any thread starts, so only the entry's watcher takes them.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lobby/FrmWebBrowser.h"
#include "lobby/LoginProcess.h"
#include "lobby/ProgramMain.h"
#include "lobby/WebPages.h"
#include "platform/DisplayModes.h"
#include "platform/FakeProcess.h"
#include "platform/FakeWebView.h"
#include "platform/Paths.h"
#include "platform/ProcessSignals.h"
#include "platform/ProgramArguments.h"
#include "tests/support/StandInSet.h"
#include "tests/support/TempFolder.h"
#include "tools/GameServer.h"

namespace morvek {
namespace {

// The display: the configured size is one of its modes; the switch is granted and, the moment it
// is, the desktop session asks the program to end.
class TerminatedInFullScreen final : public platform::RecordingDisplayModes {
public:
    bool EnterFullScreen(platform::Window& window, int32_t width, int32_t height, int32_t bits) override {
        const bool granted = RecordingDisplayModes::EnterFullScreen(window, width, height, bits);
        if (granted && !sent) {
            sent = true;
            kill(getpid(), SIGTERM);
        }
        return granted;
    }
    bool sent = false;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProgramSignalTest, SigtermDuringFullScreenEndsTheRunWithTheDesktopModeBack) {
    test::TempFolder folder;
    std::filesystem::copy_file(test::MountedStandInSet::Folder() + kPicturePackage, folder.Path() + kPicturePackage);
    tools::GameServer server(ReadFile(MORVEK_PROGRAM_SCRIPTS "/logon.script"), std::chrono::seconds(60));
    folder.Write("LocalCfg.vol", "[general]\r\nHostAddress=127.0.0.1\r\nHostPort=" + std::to_string(server.Port()) +
                                     "\r\nIsFullScreen=1\r\nScreenWidth=800\r\nScreenHeight=600\r\n");
    const platform::Paths::ScopedProgramFolder programFolder(folder.Path());
    const platform::ScopedProgramArguments arguments({"/p/morvek"});
    platform::FakeWebRuntime runtime;
    const platform::ScopedWebRuntime web(runtime);
    platform::FakeProcess processes;
    TerminatedInFullScreen modes;
    modes.DesktopMode = {1024, 768, 32, 60};
    modes.Modes = {{800, 600, 32, 60}};

    TProgramOptions options;
    options.Headless = true;
    options.ProgramPath = folder.Path() + "morvek-signal-" + std::to_string(getpid());
    options.WindowClassName = "Morvek Signal Test " + std::to_string(getpid());
    options.Form.Sleep = [](uint32_t) {};
    options.Form.Processes = &processes;
    options.Form.DisplayModes = &modes;
    // The player's dialog, answered.
    options.Form.WindowCreated = [](TfrmMain&) {
        SetLoginDialog([](const std::string&, std::string& user, std::string& password) {
            user = "demo";
            password = "demo";
            return true;
        });
    };
    EXPECT_EQ(ProgramMain(options), 0);
    EXPECT_TRUE(modes.sent);
    ASSERT_FALSE(modes.Calls.empty());
    EXPECT_EQ(modes.Calls.front(), "Enter 800x600x32");
    EXPECT_EQ(modes.Calls.back(), "Leave");
    EXPECT_FALSE(modes.FullScreen);
    EXPECT_EQ(modes.Desktop(), (platform::DisplayMode{1024, 768, 32, 60}));
    // The switch took effect: the setting stays full screen for the next start.
    EXPECT_NE(folder.Read("LocalCfg.vol").find("IsFullScreen=1"), std::string::npos);
}

// The page runtime of the test whose first view, the moment it is made, has the desktop session
// ask the program to end.
class TerminatedWithAPageOpen final : public platform::IWebRuntime {
public:
    bool Available() override { return fake.Available(); }
    void Prepare(const std::string& folder) override { fake.Prepare(folder); }
    bool Start(const std::string& folder) override { return fake.Start(folder); }
    std::unique_ptr<platform::IWebView> CreateView(int width, int height) override {
        std::unique_ptr<platform::IWebView> view = fake.CreateView(width, height);
        if (!sent) {
            sent = true;
            kill(getpid(), SIGTERM);
        }
        return view;
    }
    void Stop() override { fake.Stop(); }
    platform::FakeWebRuntime fake;
    bool sent = false;
};

// A SIGTERM while a page window shows (modal, over the login) ends the run; the window, its page
// and the engine go before the entry returns, with the loop they ran on still there.
TEST(ProgramSignalTest, SigtermWhileAPageShowsFreesThePageBeforeTheRunEnds) {
    test::TempFolder folder;
    std::filesystem::copy_file(test::MountedStandInSet::Folder() + kPicturePackage, folder.Path() + kPicturePackage);
    tools::GameServer server(ReadFile(MORVEK_PROGRAM_SCRIPTS "/logon.script"), std::chrono::seconds(60));
    folder.Write("LocalCfg.vol", "[general]\r\nHostAddress=127.0.0.1\r\nHostPort=" + std::to_string(server.Port()) +
                                     "\r\nIsFullScreen=0\r\n");
    const platform::Paths::ScopedProgramFolder programFolder(folder.Path());
    const platform::ScopedProgramArguments arguments({"/p/morvek"});
    TerminatedWithAPageOpen runtime;
    const platform::ScopedWebRuntime web(runtime);
    platform::FakeProcess processes;
    platform::RecordingDisplayModes modes;

    TProgramOptions options;
    options.Headless = true;
    options.ProgramPath = folder.Path() + "morvek-signal-page-" + std::to_string(getpid());
    options.WindowClassName = "Morvek Signal Page Test " + std::to_string(getpid());
    options.Form.Sleep = [](uint32_t) {};
    options.Form.Processes = &processes;
    options.Form.DisplayModes = &modes;
    // The player opens the registration page from the dialog, then answers it.
    options.Form.WindowCreated = [](TfrmMain&) {
        SetLoginDialog([](const std::string&, std::string& user, std::string& password) {
            OpenPlainPage("http://127.0.0.1:1/register");
            user = "demo";
            password = "demo";
            return true;
        });
    };
    EXPECT_EQ(ProgramMain(options), 0);
    EXPECT_TRUE(runtime.sent);
    EXPECT_TRUE(OpenBrowserWindows().empty());
    EXPECT_EQ(runtime.fake.views.size(), 1u);
    EXPECT_EQ(runtime.fake.liveViews, 0u);
    EXPECT_EQ(runtime.fake.stops, std::vector<size_t>{0});
}

}  // namespace
}  // namespace morvek

int main(int argc, char** argv) {
    // First, as the program's own main does. The hung-test bound linked in rides on SIGALRM, which
    // is not among them: a test that never ends still ends the binary with its name.
    morvek::platform::BlockTerminationSignals();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
