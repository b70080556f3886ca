#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/GamePublic.h"
#include "foundation/LocalCfg.h"
#include "lobby/HallProcess.h"
#include "lobby/MVInHallDoc.h"
#include "lobby/ServerProcess.h"
#include "lobby/frmMain.h"
#include "net/Dispatcher.h"
#include "platform/DebugOutput.h"
#include "platform/DisplayModes.h"
#include "platform/FakeClock.h"
#include "platform/FakeProcess.h"
#include "platform/HiddenWindow.h"
#include "platform/Input.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/MessageBox.h"
#include "sprites/q_Impl.h"
#include "table/PaiRoomProcess.h"
#include "table/SoundManager.h"
#include "tests/support/RecordingBrinkel.h"
#include "tests/support/RecordingMessageDisplay.h"
#include "tests/support/StandInSet.h"
#include "tools/GameServer.h"

namespace morvek {
namespace {

std::string DemoScript(const std::string& name, int hallPort = 0) {
    std::ifstream in(std::string(MORVEK_DEMO_SCRIPTS) + "/" + name, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    const std::string key = "{hall-port}";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
        text.replace(at, key.size(), std::to_string(hallPort));
    return text;
}

// The whole client in this process: the demo's scripted main and hall servers over loopback, the
// stand-in set, the null window with a screen on a fake clock and manual frame timers, the login
// dialog answered, boxes, sounds, spawned programs and display switches recorded.
class ChainTest : public ::testing::Test {
protected:
    ChainTest() : oldFolder_(std::filesystem::current_path()) {
        // Descriptions name their pictures relative to the working folder, as the program's is.
        std::filesystem::current_path(test::MountedStandInSet::Folder());
        platform::SetNullDisplaySize(1024, 768);
        LocalCfg() = TLocalCfg{};
        // Not the window mode's 800 x 600: every chain step sets this client size.
        GamePublic().ScreenWidth = 820;
        GamePublic().ScreenHeight = 610;
        FirstLogin() = true;
        LoadSoundConfig();
        previousHost_ = SetMessageBoxHost(TMessageBoxHost{&loop, &clock, &timer, nullptr});
        previousDialog_ = SetLoginDialog([this](const std::string& preset, std::string& user, std::string& password) {
            dialogs.push_back(preset);
            user = "demo";
            password = "demo";
            return true;
        });
        previousHandler_ = platform::SetApplicationExceptionHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                exceptions.push_back(e.what());
            } catch (...) {
                exceptions.push_back("?");
            }
        });
        info.SetMachineId("0123456789abcdef0123456789abcdef");
        hall = std::make_unique<tools::GameServer>(DemoScript("hall.script"), std::chrono::seconds(60));
        main = std::make_unique<tools::GameServer>(DemoScript("main.script", hall->Port()), std::chrono::seconds(60));
        LocalCfg().HostAddress = "127.0.0.1";
        LocalCfg().HostPort = main->Port();
    }
    ~ChainTest() override {
        form.reset();
        main.reset();
        hall.reset();
        FreeMusicManager();
        FreeSoundManager();
        FreeSoundConfig();
        platform::SetApplicationExceptionHandler(previousHandler_);
        SetLoginDialog(previousDialog_);
        SetMessageBoxHost(previousHost_);
        LocalCfg() = TLocalCfg{};
        std::filesystem::current_path(oldFolder_);
    }

    TMainFormHooks Hooks() {
        TMainFormHooks hooks;
        hooks.Clock = &clock;
        hooks.Sleep = [this](uint32_t ms) { sleeps.push_back(ms); };
        hooks.Processes = &processes;
        hooks.DisplayModes = &modes;
        hooks.Login = TLoginProcessHooks{&clock, {&clock, &info, [this](uint32_t ms) { sleeps.push_back(ms); }}};
        hooks.Refresh = {&clock, &info, [this](uint32_t ms) { sleeps.push_back(ms); }};
        hooks.Hall = {&clock, &info};
        hooks.Screen = [this](platform::Window& window) {
            window_ = static_cast<platform::NullWindow*>(&window);
            return std::make_unique<VQScreen>(window, clock, timer);
        };
        return hooks;
    }

    // Frames of 40 ms with the connections' messages between them until done(); the network's
    // messages are waited for (a few real milliseconds), the rest runs on the fake clock.
    bool Drive(const std::function<bool()>& done, int frames = 1500) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            // Every fourth frame waits for what the servers send (the animations need no waiting).
            if (i % 4 == 0) {
                bool expired = false;
                platform::HiddenWindow guard([&](platform::Message& m) { expired = m.Msg == platform::WM_TIMER; });
                guard.SetTimer(1, platform::kMinTimerIntervalMs);
                loop.RunModal([&] { return expired || done(); });
            }
            // At depth 0 the chain's deferred messages are handled.
            loop.ProcessMessages();
            if (done() || form->Closed()) return done();
            clock.Advance(40);
            timer.FireAll();
            form->Screen()->RunFrame();
            loop.ProcessMessages();
            Sample();
        }
        return done();
    }

    // The hall's dispatcher locks, sampled at the moments the chain asserts them.
    void Sample() {
        if (form->Hall() == nullptr || form->Hall()->Dispatcher() == nullptr) return;
        maxGeneric = std::max(maxGeneric, form->Hall()->Dispatcher()->GetGenericLockCount());
    }
    int32_t LockCount() const { return form->Hall()->Dispatcher()->GetLockCount(); }
    int32_t GenericLockCount() const { return form->Hall()->Dispatcher()->GetGenericLockCount(); }

    // Debug lines that tell of something the stand-in set lacks.
    int Misses() const {
        int misses = 0;
        for (const std::string& line : capture.Lines())
            if (line.find("cannot be read") != std::string::npos ||
                line.find("load package fail") != std::string::npos || line.find("not found") != std::string::npos ||
                line.find("unknown kind") != std::string::npos || line.find("EListError") != std::string::npos)
                ++misses;
        return misses;
    }

    std::filesystem::path oldFolder_;
    platform::ScopedDebugOutputCapture capture;
    test::MountedStandInSet set;
    test::RecordingBrinkel brinkel;
    test::RecordingMessageDisplay boxes;
    platform::FakeClock clock;
    platform::ManualMultimediaTimer timer;
    platform::MessageLoop loop;
    platform::FakeSystemInfo info;
    platform::FakeProcess processes;
    platform::RecordingDisplayModes modes;
    std::unique_ptr<tools::GameServer> hall;
    std::unique_ptr<tools::GameServer> main;
    std::unique_ptr<TfrmMain> form;
    platform::NullWindow* window_ = nullptr;
    std::vector<std::string> dialogs;
    std::vector<std::string> exceptions;
    std::vector<uint32_t> sleeps;
    int32_t maxGeneric = 0;
    TMessageBoxHost previousHost_;
    TLoginDialogFunction previousDialog_;
    platform::ApplicationExceptionHandler previousHandler_;
};

TEST_F(ChainTest, LoginServerListHallTableHallRefreshedListAndOut) {
    form = std::make_unique<TfrmMain>(loop, Hooks());
    platform::NullWindow& window = *window_;
    EXPECT_EQ(window.Caption(), kMainFormCaption);
    EXPECT_EQ(GamePublic().MainForm, form.get());
    // The window mode placed 800 x 600 in the middle of the 1024 x 768 display.
    EXPECT_EQ(window.ClientWidth(), 800);
    EXPECT_EQ(window.Left(), 112);
    EXPECT_EQ(window.Top(), 84);
    EXPECT_FALSE(window.Borderless());
    ASSERT_EQ(dialogs.size(), 1u);

    // The server list with the logon's three servers.
    ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr && form->LoginProcess() == nullptr; }));
    EXPECT_EQ(form->State(), TfrmMain::TChainState::ServerList);
    EXPECT_EQ(form->StoredData().Servers.size(), 3u);
    EXPECT_EQ(form->StoredData().UserName, "demo");
    ASSERT_NE(form->ScreenSet(), nullptr);
    EXPECT_TRUE(window.Visible());
    EXPECT_EQ(window.ClientWidth(), 820);
    EXPECT_EQ(window.ClientHeight(), 610);

    // A server chosen: the hall, on the hall server.
    form->ServerList()->ChooseServer("Demo One");
    ASSERT_TRUE(Drive([&] { return form->Hall() != nullptr && form->Hall()->Initialised(); }));
    EXPECT_EQ(form->ServerList(), nullptr);

    // The server seats the player: the table, started, the hand-over's lock given back.
    ASSERT_TRUE(Drive([&] { return form->Room() != nullptr; }));
    EXPECT_EQ(LockCount(), 0);
    EXPECT_NE(form->Room()->GetTableProcess(), nullptr);

    const auto played = [&](const std::string& stem) {
        for (const std::string& path : brinkel.Played())
            if (path.find(stem) != std::string::npos) return true;
        return false;
    };
    // The round is dealt and played by the others; the settlement; the server takes the player
    // off the table: back in the hall, every lock given back.
    ASSERT_TRUE(Drive([&] { return form->Room() != nullptr && played("Bomb"); }));
    ASSERT_TRUE(Drive([&] { return form->Room() == nullptr; }, 3000));
    EXPECT_EQ(form->State(), TfrmMain::TChainState::Hall);
    ASSERT_TRUE(Drive([&] { return LockCount() == 0 && GenericLockCount() == 0; }));
    EXPECT_EQ(platform::GetApplicationShortCutHandler().Data, &form->Hall()->ShortCuts());
    EXPECT_LE(maxGeneric, 1);

    // Ctrl+Shift+Alt+O: back to the main server, the refreshed list.
    window.Input().KeyDown('O', platform::kShiftBitCtrl | platform::kShiftBitShift | platform::kShiftBitAlt);
    window.Input().KeyUp('O', platform::kShiftBitCtrl | platform::kShiftBitShift | platform::kShiftBitAlt);
    ASSERT_TRUE(Drive([&] {
        return form->Hall() == nullptr && form->RefreshDoc() == nullptr && form->ServerList() != nullptr &&
               form->StoredData().Servers.size() == 3 && form->StoredData().Servers[0].OnlineCount == 125;
    }));
    EXPECT_EQ(form->ServerList()->GetData().Servers[0].OnlineCount, 125);

    // Leave the game: the end.
    form->ServerList()->ExitClick();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
    form.reset();
    EXPECT_EQ(GamePublic().MainForm, nullptr);
    main->Wait();
    hall->Wait();
    EXPECT_TRUE(main->Flags().empty()) << main->Flags().front();
    EXPECT_TRUE(hall->Flags().empty()) << hall->Flags().front();
    // The one box: the question before leaving the game (answered OK).
    ASSERT_EQ(boxes.Boxes.size(), 1u) << boxes.Boxes.front().Text;
    EXPECT_EQ(boxes.Boxes[0].Text, kLeaveGameQuestion);
    EXPECT_TRUE(exceptions.empty()) << exceptions.front();
    EXPECT_EQ(Misses(), 0);
    // Not started by the launcher: nothing spawned at exit.
    EXPECT_TRUE(processes.Calls().empty());
}

}  // namespace
}  // namespace morvek
