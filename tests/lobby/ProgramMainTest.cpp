#include "lobby/ProgramMain.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/GamePublic.h"
#include "foundation/LoaderCfg.h"
#include "foundation/LocalCfg.h"
#include "foundation/VirtualFileSystem.h"
#include "graphics/GraphicInter.h"
#include "lobby/FrmWebBrowser.h"
#include "lobby/PrintedBoxes.h"
#include "net/DebugWriteLog.h"
#include "platform/CodePage.h"
#include "platform/DebugOutput.h"
#include "platform/FakeProcess.h"
#include "platform/FakeWebView.h"
#include "platform/InstanceSignal.h"
#include "platform/MessageLoop.h"
#include "platform/NamedMutex.h"
#include "platform/Paths.h"
#include "platform/ProgramArguments.h"
#include "platform/TextCase.h"
#include "platform/Window.h"
#include "sprites/BitmapClip.h"
#include "sprites/ControlSprites.h"
#include "sprites/MessageBox.h"
#include "tests/support/OtherUserListener.h"
#include "tests/support/RecordingMessageDisplay.h"
#include "tests/support/StandInSet.h"
#include "tests/support/TempFolder.h"
#include "tools/HeadlessClient.h"

namespace morvek {
namespace {

TEST(ProgramMainTest, TheRootFolderIsTheProgramsOwnOnlyUnderTheRootProgramsName) {
    const struct {
        const char* Program;
        const char* Root;
    } cases[] = {
        {"/p/plat/game/morvek", "/p/plat/"}, {"/p/plat/QMR.EXE", "/p/plat/"}, {"/p/plat/qmr.exe", "/p/plat/"},
        {"/p/plat/Qmr.Exe", "/p/plat/"},     {"/p/plat/qmr.exe.bak", "/p/"},  {"/morvek", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetRootFolder(c.Program), c.Root) << c.Program;
}

TEST(ProgramMainTest, ThePluginSwitchIsAddedOnlyToALineWithoutItOrAHelpersType) {
    TCommandLineSwitches plain{{"lang", "zh_CN"}};
    AddFlashPluginSwitch(plain, "/p/plat/");
    EXPECT_EQ(plain,
              (TCommandLineSwitches{{"lang", "zh_CN"},
                                    {"ppapi-flash-path", "/p/plat/dcef3\\plugins\\Pepper\\pepflashplayer.dll"}}));
    for (const TCommandLineSwitches& kept :
         {TCommandLineSwitches{{"ppapi-flash-path", "/own/flash.so"}}, TCommandLineSwitches{{"type", "renderer"}}}) {
        TCommandLineSwitches line = kept;
        AddFlashPluginSwitch(line, "/p/plat/");
        EXPECT_EQ(line, kept);
    }
}

TEST(ProgramMainTest, OnlyTheHolderOfTheInstanceRunsAClientAndAHelperNever) {
    const struct {
        bool Helper, First, Client;
    } cases[] = {
        {false, true, true},    // the client
        {false, false, false},  // a second start, whether a runtime is built in or not
        {true, true, false},    // a helper process of the browser runtime
        {true, false, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SingleInstanceDecision(c.Helper, c.First), c.Client) << c.Helper << c.First;
    EXPECT_TRUE(IsHelperCommandLine({"/p/morvek", "--type=renderer", "--lang=zh_CN"}));
    EXPECT_FALSE(IsHelperCommandLine({"--type=renderer"}));  // the program's own name
    EXPECT_FALSE(IsHelperCommandLine({"/p/morvek", "/p/launcher", "username=a&password=--type=x"}));
}

TEST(ProgramMainTest, TheCommandLineBecomesGbkArgumentsWithoutTheHeadlessOption) {
    const char* argv[] = {"/p/morvek",   "--headless", "username=\xE5\xBC\xA0\xE4\xB8\x89&password=x\xF0\x9F\x98\x80y",
                          "bad\xFF\xC3", "--other",    "?"};
    bool headless = false;
    const std::vector<std::string> args = CommandLineToArguments(6, argv, headless);
    EXPECT_TRUE(headless);
    // 张三 in GBK; the emoji GBK lacks, the lone 0xFF and the cut sequence are dropped.
    EXPECT_EQ(args, (std::vector<std::string>{"/p/morvek", "username=张三&password=xy", "bad", "--other", "?"}));
    const char* plain[] = {"/p/morvek", "RondomID=abc"};
    EXPECT_EQ(CommandLineToArguments(2, plain, headless), (std::vector<std::string>{"/p/morvek", "RondomID=abc"}));
    EXPECT_FALSE(headless);
}

// Whether the button's normal face shows a caption: pixels inside its bevel other than the face's.
bool CaptionDrawn(VButtonSprite& button) {
    AbstractSurface& face = *button.GetClip()->GetFrame(0);
    TARGBColor32BufRef view;
    face.GetCanvas().GetBufRef(view);
    if (face.GetWidth() < 8 || face.GetHeight() < 8) return false;
    const TARGBColor32 plain = GetPixel32(view, 3, 3);
    int drawn = 0;
    for (int32_t y = 3; y + 3 < face.GetHeight(); ++y)
        for (int32_t x = 3; x + 3 < face.GetWidth(); ++x)
            if (GetPixel32(view, x, y) != plain) ++drawn;
    return drawn >= 10;
}

// A whole run of the entry, in this process on the null window: settings from a temporary program
// folder holding the stand-in package, a fake browser runtime, the launcher's credentials (so no
// dialog), nothing spawned, no real waits. The instance channel's peers answer at once; a loaded
// machine may take longer than a player's two seconds, so its wait is only an outer bound here.
constexpr int kTestPeerWaitMs = 60000;

class ProgramRunTest : public ::testing::Test {
protected:
    ProgramRunTest()
        : programFolder_(folder.Path()), arguments_({"/p/morvek", "/p/launcher", "username=a&password=b"}) {
        std::filesystem::copy_file(test::MountedStandInSet::Folder() + kPicturePackage,
                                   folder.Path() + kPicturePackage);
        previousRuntime_ = platform::SetWebRuntime(&runtime);
        options.Headless = true;
        options.ProgramPath = folder.Path() + "morvek-run-" + std::to_string(getpid());
        options.Form.Sleep = [](uint32_t) {};
        options.Form.Processes = &processes;
        options.WindowClassName = "Morvek Test Client " + std::to_string(getpid());
        options.PeerWaitMs = kTestPeerWaitMs;
    }
    ~ProgramRunTest() override { platform::SetWebRuntime(previousRuntime_); }

    test::TempFolder folder;
    platform::Paths::ScopedProgramFolder programFolder_;
    platform::ScopedProgramArguments arguments_;
    platform::FakeWebRuntime runtime;
    platform::FakeProcess processes;
    TProgramOptions options;
    platform::IWebRuntime* previousRuntime_ = nullptr;
};

TEST_F(ProgramRunTest, TheClientMountsThePackageBeforeItsFormAndUnmountsItAfterTheLoop) {
    bool mounted = false;
    // Relative names of descriptions and sounds are the program folder's while the client runs.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::path during;
    options.FormCreated = [&](TfrmMain& form) {
        during = std::filesystem::current_path();
        mounted = FileExistsInPackages("pic\\messagebox\\btnok.kqe");
        EXPECT_EQ(form.Window().Caption(), kMainFormCaption);
        form.Close();
    };
    EXPECT_EQ(ProgramMain(options), 0);
    EXPECT_TRUE(mounted);
    EXPECT_TRUE(std::filesystem::equivalent(during, folder.Path()));
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_FALSE(FileExistsInPackages("pic\\messagebox\\btnok.kqe"));
    // The engine starts with the first page, not with the client.
    EXPECT_TRUE(runtime.starts.empty());
    EXPECT_EQ(runtime.prepares, (std::vector<std::string>{GetRootFolder(options.ProgramPath) + "Cache"}));
    EXPECT_TRUE(GetRootFolder().empty());
}

TEST_F(ProgramRunTest, ASecondStartWakesTheRunningClientUnderAnyFileNameAndShowsNoWindow) {
    // The running client, as its listener sees the second start.
    std::mutex mutex;
    std::vector<uint32_t> signals;
    auto running = platform::Listen(
        options.WindowClassName,
        [&](uint32_t message) {
            std::lock_guard lock(mutex);
            signals.push_back(message);
        },
        kTestPeerWaitMs);
    bool formMade = false;
    options.FormCreated = [&](TfrmMain&) { formMade = true; };
    options.ProgramPath = folder.Path() + "another-name";
    EXPECT_EQ(ProgramMain(options), 0);
    EXPECT_FALSE(formMade);
    std::lock_guard lock(mutex);
    EXPECT_EQ(signals, (std::vector<uint32_t>{WM_MAIN_REACTIVATE}));
}

// A mistyped screen size or loader switch takes that key's default with one debug line, and the
// client starts.
TEST_F(ProgramRunTest, AMistypedStartUpSettingTakesItsDefaultAndTheClientStarts) {
    folder.Write("LocalCfg.vol", "[general]\r\nScreenWidth=1024px\r\nScreenHeight=768p\r\nfps=30\r\n");
    folder.Write("LoaderCfg.vol", "[General]\r\nIsAutoUpdate=on\r\nProgramName=morvek\r\n");
    bool formMade = false;
    options.FormCreated = [&](TfrmMain& form) {
        formMade = true;
        EXPECT_EQ(GamePublic().ScreenWidth, 0);
        EXPECT_EQ(GamePublic().ScreenHeight, 0);
        EXPECT_EQ(GamePublic().FrameRate, 30);  // read after them
        EXPECT_FALSE(LoaderCfg().IsAutoUpdate);
        EXPECT_EQ(LoaderCfg().ProgramName, "morvek");
        form.Close();
    };
    platform::ScopedDebugOutputCapture log;
    EXPECT_EQ(ProgramMain(options), 0);
    EXPECT_TRUE(formMade);
    for (const char* key : {"\"ScreenWidth\"", "\"ScreenHeight\"", "\"IsAutoUpdate\""}) {
        const std::vector<std::string> lines = log.Lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) {
                                    return line.find(key) != std::string::npos &&
                                           line.find("takes its default 0") != std::string::npos;
                                }),
                  1)
            << key;
    }
}

// A start that fails in the units (a settings file that cannot be read at all) is told in a box of
// the program's own look and written to the error log, not only to standard error.
TEST_F(ProgramRunTest, AStartUpErrorIsToldInABoxAndWrittenToTheErrorLog) {
    std::filesystem::create_directory(folder.Path() + "LoaderCfg.vol");
    test::RecordingMessageDisplay boxes;
    bool ownLook = false;
    boxes.During = [&] { ownLook = MessageBoxHost().OwnLook; };
    bool formMade = false;
    options.FormCreated = [&](TfrmMain&) { formMade = true; };
    EXPECT_EQ(ProgramMain(options), kStartupErrorStatus);
    EXPECT_FALSE(formMade);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text.rfind(StartupFailureText(""), 0), 0u) << boxes.Boxes[0].Text;
    EXPECT_TRUE(ownLook);
    EXPECT_FALSE(MessageBoxHost().OwnLook);
    const std::string log = folder.Read(kErrorLogFile);
    EXPECT_NE(log.find(" Startup Error "), std::string::npos) << log;
}

// The picture package cut to half (an entry past its end), zeroed, empty of entries or missing: the
// player is told which file is damaged or missing, the error log keeps the path, and the run ends
// before any window or logon, with no crash report.
TEST_F(ProgramRunTest, APackageThatCannotBeMountedIsToldAndEndsTheRunBeforeTheForm) {
    const std::string package = folder.Path() + kPicturePackage;
    const std::string whole = folder.Read(kPicturePackage);
    const struct {
        const char* Name;
        std::function<void()> Damage;
    } cases[] = {
        {"cut to half", [&] { std::filesystem::resize_file(package, whole.size() / 2); }},
        {"zeroed", [&] { folder.Write(kPicturePackage, std::string(whole.size(), '\0')); }},
        {"missing", [&] { std::filesystem::remove(package); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Damage();
        std::filesystem::remove(folder.Path() + kErrorLogFile);
        test::RecordingMessageDisplay boxes;
        // The box the program shows then, built as the run would build it: drawn from nothing of
        // the package, a caption on its button.
        bool ownLook = false;
        std::vector<std::string> captions;
        boxes.During = [&] {
            ownLook = MessageBoxHost().OwnLook;
            TfrmMessageBox box(MessageBoxHost());
            box.GetBox().SetupInfo("x");
            captions.push_back(CaptionDrawn(*box.GetBox().OkButton) ? "drawn" : "none");
        };
        bool formMade = false;
        options.FormCreated = [&](TfrmMain& form) {
            formMade = true;
            form.Close();
        };
        EXPECT_EQ(ProgramMain(options), kStartupErrorStatus);
        EXPECT_FALSE(formMade);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Kind, "message");
        EXPECT_EQ(boxes.Boxes[0].Text, DamagedInstallText(package));
        EXPECT_TRUE(ownLook);
        EXPECT_EQ(captions, std::vector<std::string>{"drawn"});
        const std::string log = folder.Read(kErrorLogFile);
        EXPECT_NE(log.find(" Package Error cannot mount:" + package + "\r\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("|E="), std::string::npos) << log;
        EXPECT_FALSE(FileExistsInPackages("pic\\messagebox\\btnok.kqe"));
        folder.Write(kPicturePackage, whole);
    }
    // The whole package starts the client again.
    bool formMade = false;
    options.FormCreated = [&](TfrmMain& form) {
        formMade = true;
        form.Close();
    };
    EXPECT_EQ(ProgramMain(options), 0);
    EXPECT_TRUE(formMade);
}

// A client built elsewhere, started in the player's game folder: the program file's folder holds
// no package, the folder it is started in does, and every file of the program folder is that
// folder's (settings read there, the loader settings written there, the package mounted from it).
TEST_F(ProgramRunTest, AStartInTheGameFolderTakesItAsTheProgramFolderWhenTheProgramsOwnHasNoPackage) {
    test::TempFolder game;
    std::filesystem::rename(folder.Path() + kPicturePackage, game.Path() + kPicturePackage);
    game.Write("LocalCfg.vol", "[general]\r\nScreenWidth=1024\r\n");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(game.Path());
    std::string during;
    options.FormCreated = [&](TfrmMain& form) {
        during = platform::Paths::ProgramFolder();
        EXPECT_EQ(GamePublic().ScreenWidth, 1024);
        EXPECT_TRUE(FileExistsInPackages("pic\\messagebox\\btnok.kqe"));
        form.Close();
    };
    const int status = ProgramMain(options);
    std::filesystem::current_path(before);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::equivalent(during, game.Path())) << during;
    EXPECT_EQ(platform::Paths::ProgramFolder(), folder.Path());
    EXPECT_TRUE(std::filesystem::exists(game.Path() + "LoaderCfg.vol"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "LoaderCfg.vol"));
}

// Headless nobody sees a box: without a display of its caller's the run writes each one out, so
// that a package that cannot be mounted is told on the standard output, not to an unseen screen.
TEST_F(ProgramRunTest, HeadlessTheBoxesArePrintedWhenNoDisplayIsInstalled) {
    std::filesystem::remove(folder.Path() + kPicturePackage);
    std::ostringstream printed;
    std::streambuf* const previous = std::cout.rdbuf(printed.rdbuf());
    const int status = ProgramMain(options);
    std::cout.rdbuf(previous);
    EXPECT_EQ(status, kStartupErrorStatus);
    EXPECT_EQ(printed.str(),
              "  (box: " + platform::GbkToUtf8(DamagedInstallText(folder.Path() + kPicturePackage)) + ")\n");
    // With the screen, or a display of the caller's, nothing is printed.
    options.Headless = false;
    std::cout.rdbuf(printed.rdbuf());
    {
        const TScopedPrintedBoxes off(false);
        MessageDisplay().Confirm("not printed", "");
    }
    {
        test::RecordingMessageDisplay boxes;
        const TScopedPrintedBoxes kept(true);
        MessageDisplay().Confirm("recorded", "");
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"recorded"});
    }
    std::cout.rdbuf(previous);
    EXPECT_EQ(printed.str().find("printed"), std::string::npos);
    // Printed questions are answered with what changes nothing.
    TPrintedBoxes boxes(TPrintedBoxes::TAnswer::NoChange, printed);
    EXPECT_FALSE(boxes.Confirm("q", ""));
    EXPECT_TRUE(boxes.ShowTimedConfirm("q", 1000, true));
    EXPECT_FALSE(boxes.ShowTimedConfirm("q", 1000, false));
}

// The headless client (the demo's and the soak's) starts as the program does: without its pictures
// it tells the damaged-install box through its display and runs nothing.
TEST_F(ProgramRunTest, TheHeadlessClientTellsADamagedPackageAndRunsNothing) {
    std::filesystem::remove(folder.Path() + kPicturePackage);
    test::RecordingMessageDisplay boxes;
    bool ran = false;
    // The run works in the program folder and leaves it there, with the sound on the dummy driver.
    const std::filesystem::path before = std::filesystem::current_path();
    const bool audioDriverSet = std::getenv("SDL_AUDIODRIVER") != nullptr;
    EXPECT_EQ(tools::RunInProgramFolder(folder.Path(), boxes,
                                        [&] {
                                            ran = true;
                                            return 0;
                                        }),
              kStartupErrorStatus);
    std::filesystem::current_path(before);
    if (!audioDriverSet) unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(ran);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{DamagedInstallText(folder.Path() + kPicturePackage)});
}

// As root a read-only folder does not stop a write, so the settings file is one that cannot be
// replaced: a link to a file whose name leaves no room for the temporary file a write makes beside
// it. A failed write goes to the error log (the same line once: the log counts it after), the player
// is told once, the file stays as it was.
TEST_F(ProgramRunTest, SettingsThatCannotBeSavedGoToTheErrorLogAndAreToldOnce) {
    const std::string stored = "[general]\r\nUserName=alice\r\n";
    const std::string target = std::string(250, 's') + ".vol";
    folder.Write(target, stored);
    std::filesystem::create_symlink(folder.Path() + target, folder.Path() + "LocalCfg.vol");
    test::RecordingMessageDisplay boxes;
    // The login under way may have a box of its own to show (its server is not there).
    const auto told = [&] {
        const std::vector<std::string> texts = boxes.Texts();
        return std::count(texts.begin(), texts.end(), kSettingsNotSavedText);
    };
    options.FormCreated = [&](TfrmMain& form) {
        SaveUserName("carol");
        SetVoiceClosed(true);
        // Told from the loop, not inside the writer (which may be a destructor).
        EXPECT_EQ(told(), 0);
        platform::MessageLoop::Current()->RunModal([&] { return told() > 0; });
        SaveUserName("dave");
        form.Close();
    };
    EXPECT_EQ(ProgramMain(options), 0);
    EXPECT_EQ(told(), 1);
    const std::string log = folder.Read(kErrorLogFile);
    const std::string line = " LocalCfg Error Unable to write to " + folder.Path() + "LocalCfg.vol\r\n";
    size_t lines = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << log;  // the three above and the client's own, counted
    EXPECT_EQ(folder.Read(target), stored);
}

// Another user's program holds the abstract name the channel once had and answers every wake-up,
// and cannot make a socket where the channel is now: the client still listens, so a later start
// raises it instead of signalling the stranger.
TEST_F(ProgramRunTest, AnotherUsersProgramDoesNotCutTheClientOffFromLaterStarts) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    test::OtherUserListener squatter("morvek-instance/" + std::to_string(getuid()) + "/" + options.WindowClassName,
                                     test::OtherUserListener::Kind::Answers);
    ASSERT_TRUE(squatter.Listening());
    test::OtherUserListener inFolder(platform::InstanceChannelPath(options.WindowClassName),
                                     test::OtherUserListener::Kind::Answers);
    EXPECT_FALSE(inFolder.Listening());
    bool raised = false;
    options.FormCreated = [&](TfrmMain& form) {
        form.Window().Minimize();
        EXPECT_TRUE(platform::Signal(options.WindowClassName, WM_MAIN_REACTIVATE, kTestPeerWaitMs));
        platform::MessageLoop::Current()->RunModal([&] { return !form.Window().Minimized(); });
        raised = !form.Window().Minimized();
        form.Close();
    };
    EXPECT_EQ(ProgramMain(options), 0);
    EXPECT_TRUE(raised);
    EXPECT_EQ(squatter.Finish(), 0u);
}

// A second start while the first holds the instance but does not listen yet (it is still starting):
// the second keeps trying for a while, then ends without a window whether or not it got through.
TEST_F(ProgramRunTest, AStartWithoutTheInstanceLockRetriesTheWakeUpAndNeverBecomesAClient) {
    const auto held =
        platform::NamedMutex::OpenOrCreate(platform::UpperAsciiGbk("morvek-held-" + std::to_string(getpid())));
    ASSERT_TRUE(held && held->IsFirstInstance());
    options.ProgramPath = folder.Path() + "morvek-held-" + std::to_string(getpid());
    bool formMade = false;
    options.FormCreated = [&](TfrmMain&) { formMade = true; };
    std::mutex mutex;
    std::vector<uint32_t> signals;
    std::unique_ptr<platform::InstanceListener> late;
    for (const int listenAfter : {3, -1}) {
        int pauses = 0;
        // The first client starts listening after the second start's third pause (or never).
        options.Form.Sleep = [&](uint32_t ms) {
            EXPECT_EQ(ms, kWakeRetryMs);
            if (++pauses == listenAfter)
                late = platform::Listen(
                    options.WindowClassName,
                    [&](uint32_t message) {
                        std::lock_guard lock(mutex);
                        signals.push_back(message);
                    },
                    kTestPeerWaitMs);
        };
        EXPECT_EQ(ProgramMain(options), 0);
        EXPECT_FALSE(formMade);
        EXPECT_EQ(pauses, listenAfter > 0 ? listenAfter : kWakeAttempts - 1);
        std::lock_guard lock(mutex);
        EXPECT_EQ(signals, listenAfter > 0 ? std::vector<uint32_t>{WM_MAIN_REACTIVATE} : std::vector<uint32_t>{});
        signals.clear();
        late.reset();
    }
    EXPECT_TRUE(runtime.starts.empty());
}

// The first client listens before it mounts the package and makes its window: a wake-up in that time
// is answered and reaches the window once it exists.
TEST_F(ProgramRunTest, TheFirstClientAnswersAWakeUpBeforeItsWindowExistsAndRestoresItselfThen) {
    bool answered = false, mounted = true;
    options.Listening = [&] {
        mounted = FileExistsInPackages("pic\\messagebox\\btnok.kqe");
        answered = platform::Signal(options.WindowClassName, WM_MAIN_REACTIVATE, kTestPeerWaitMs);
    };
    bool restored = false;
    options.FormCreated = [&](TfrmMain& form) {
        // The wake-up was queued before the login started; nothing later is handled here.
        form.Window().Minimize();
        platform::MessageLoop::Current()->RunModal([&] { return !form.Window().Minimized(); });
        restored = !form.Window().Minimized();
        form.Close();
    };
    EXPECT_EQ(ProgramMain(options), 0);
    EXPECT_FALSE(mounted);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(restored);
}

// The client ends (its window closed, as a termination signal closes it too) while pages are open
// in browser windows: each is freed before the entry returns, with the loop its window lives on,
// never left to the process's exit.
TEST_F(ProgramRunTest, BrowserWindowsStillOpenAtTheEndAreFreedWhileTheLoopLives) {
    enum class Left { Shown, ShowQueued, ClosedFreeQueued };
    const struct {
        const char* name;
        Left left;
    } cases[] = {
        {"a page shown", Left::Shown},
        {"a page whose show is still queued", Left::ShowQueued},
        {"a page closed, its free still queued", Left::ClosedFreeQueued},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t openAtClose = 0;
        options.FormCreated = [&](TfrmMain& form) {
            ShowBrowserWindow("http://127.0.0.1:1/bank", "a", "D", 640, 480, false);
            ShowBrowserWindow("http://127.0.0.1:1/shop", "a", "D", 640, 480, false);
            if (c.left != Left::ShowQueued) {
                platform::MessageLoop::Current()->RunModal([] {
                    for (TfrmWebBrowser* open : OpenBrowserWindows())
                        if (!open->GetWindow().Visible()) return false;
                    return true;
                });
            }
            if (c.left == Left::ClosedFreeQueued)
                for (TfrmWebBrowser* open : OpenBrowserWindows()) open->Close();
            openAtClose = OpenBrowserWindows().size();
            form.Close();
        };
        EXPECT_EQ(ProgramMain(options), 0);
        EXPECT_EQ(openAtClose, 2u);
        EXPECT_TRUE(OpenBrowserWindows().empty());
    }
}

}  // namespace
}  // namespace morvek
