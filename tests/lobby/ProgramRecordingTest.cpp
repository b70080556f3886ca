#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>  // also std::chrono: <chrono> itself cannot be compiled to GBK
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "lobby/HallForm.h"
#include "lobby/HallProcess.h"
#include "lobby/MVInHallDoc.h"
#include "lobby/ProgramMain.h"
#include "lobby/ServerProcess.h"
#include "lobby/frmLogin.h"
#include "lobby/frmMain.h"
#include "net/DebugWriteLog.h"
#include "platform/DisplayModes.h"
#include "platform/FakeClock.h"
#include "platform/FakeProcess.h"
#include "platform/FakeWebView.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "platform/ProgramArguments.h"
#include "platform/SystemInfo.h"
#include "replay/ReplayServer.h"
#include "sprites/MessageBox.h"
#include "sprites/q_Impl.h"
#include "table/BalanceProcess.h"
#include "table/MorvekHandCardSprite.h"
#include "table/PaiRoomForm.h"
#include "table/PaiRoomProcess.h"
#include "table/ReplayControlSprite.h"
#include "tests/support/ChainHarness.h"
#include "tests/support/RecordingBrinkel.h"
#include "tests/support/RecordingMessageDisplay.h"
#include "tests/support/SettingsGuard.h"
#include "tests/support/SettleNetwork.h"
#include "tests/support/StandInSet.h"
#include "tests/support/TempFolder.h"
#include "tools/GameServer.h"

namespace morvek {
namespace {

constexpr int kRecordingPeerWaitMs = 60000;

// The program started as a player starts it, its settings file switching replay recording on: its
// entry, its units, its program folder (a copy of the stand-in package), the demo's servers over
// loopback. The form's frames run on a fake clock and manual frame timers, driven from inside the
// run once the form exists; the exit's waits are the real ones.
class ProgramRecordingTest : public ::testing::Test {
protected:
    ProgramRecordingTest() : programFolder_(folder.Path()), arguments_({"/p/morvek"}) {
        std::filesystem::copy_file(test::MountedStandInSet::Folder() + kPicturePackage,
                                   folder.Path() + kPicturePackage);
        previousRuntime_ = platform::SetWebRuntime(&runtime);
        previousHost_ = SetMessageBoxHost(TMessageBoxHost{nullptr, &clock, &timer, nullptr});
        platform::SetNullDisplaySize(1024, 768);
        info.SetMachineId("0123456789abcdef0123456789abcdef");
        options.Headless = true;
        options.ProgramPath = folder.Path() + "morvek-rec-" + std::to_string(getpid());
        options.WindowClassName = "Morvek Recording Test " + std::to_string(getpid());
        options.PeerWaitMs = kRecordingPeerWaitMs;
        TMainFormHooks& hooks = options.Form;
        hooks.Clock = &clock;
        hooks.Processes = &processes;
        hooks.DisplayModes = &modes;
        hooks.Login = TLoginProcessHooks{&clock, {&clock, &info}};
        hooks.Refresh = {&clock, &info};
        hooks.Hall = {&clock, &info};
        hooks.Screen = [this](platform::Window& window) { return std::make_unique<VQScreen>(window, clock, timer); };
        // The login dialog answers as a player does.
        hooks.WindowCreated = [](TfrmMain&) {
            SetLoginDialog([](const std::string&, std::string& user, std::string& password) {
                user = "demo";
                password = "demo";
                return true;
            });
        };
        modes.Modes = {{800, 600, 32, 60}};
    }
    ~ProgramRecordingTest() override {
        SetMessageBoxHost(previousHost_);
        platform::SetWebRuntime(previousRuntime_);
    }

    // The demo's servers, the hall's script as given; the settings point the client at them.
    void Open(const std::string& hallScript) {
        auto values = std::make_shared<tools::ScriptValues>();
        hall = std::make_unique<tools::GameServer>(hallScript, std::chrono::minutes(10), values,
                                                   tools::GameServer::Pauses::Released);
        std::string mainScript = test::DemoScript("main.script");
        const std::string key = "{hall-port}";
        for (size_t at = mainScript.find(key); at != std::string::npos; at = mainScript.find(key, at))
            mainScript.replace(at, key.size(), std::to_string(hall->Port()));
        main = std::make_unique<tools::GameServer>(mainScript, std::chrono::minutes(10), values,
                                                   tools::GameServer::Pauses::Released);
        folder.Write("LocalCfg.vol", "[general]\r\nHostAddress=127.0.0.1\r\nHostPort=" + std::to_string(main->Port()) +
                                         "\r\nScreenWidth=800\r\nScreenHeight=600\r\nIsWriteReplayFile=1\r\n");
    }

    bool Settle() { return test::SettleNetwork(*platform::MessageLoop::Current(), {main.get(), hall.get()}); }
    // Frames of 40 ms until done(), each once the network has settled.
    bool Drive(TfrmMain& form, const std::function<bool()>& done, int frames = 3000) {
        for (int i = 0; i < frames; ++i) {
            if (!Settle()) return false;
            if (done()) return true;
            if (form.Closed()) {
                ADD_FAILURE() << "the form closed after " << i << " frames";
                return false;
            }
            clock.Advance(40);
            timer.FireAll();
            if (form.Screen()) form.Screen()->RunFrame();
            platform::MessageLoop::Current()->ProcessMessages();
        }
        ADD_FAILURE() << "not done after " << frames << " frames";
        return false;
    }

    static TPaiRoomProcess* Table(TfrmMain& form) {
        return form.Room() != nullptr ? dynamic_cast<TPaiRoomProcess*>(form.Room()->GetTableProcess()) : nullptr;
    }
    static VMorvekHandCardSprite* OnTurn(TfrmMain& form) {
        VMorvekHandCardSprite* hand = Table(form) != nullptr ? Table(form)->GetForm()->OwnHand() : nullptr;
        return hand != nullptr && hand->GetTurnMode() == 1 ? hand : nullptr;
    }
    static THallProcess* HallView(TfrmMain& form) {
        return form.Hall() != nullptr ? dynamic_cast<THallProcess*>(form.Hall()->View()) : nullptr;
    }

    // Logged in, a server chosen, the hall seats the player at table 101.
    bool ToTheTable(TfrmMain& form) {
        if (!Drive(form, [&] { return form.ServerList() != nullptr && form.LoginProcess() == nullptr; })) return false;
        form.ServerList()->ChooseServer("Demo One");
        if (!Drive(form, [&] { return form.Hall() != nullptr && form.Hall()->Initialised(); })) return false;
        hall->Release("seat");
        return Drive(form, [&] { return OnTurn(form) != nullptr; });
    }

    // The demo's round as a player plays it: a single led, the pass after the bomb, the settlement,
    // back in the hall.
    bool PlayRound(TfrmMain& form) {
        VMorvekHandCardSprite* hand = OnTurn(form);
        if (hand == nullptr) return false;
        hand->SelectCardsOfNumber(form.Room()->Table().MyPlayer().PaiInfo().Cards.back(), 1);
        VButtonSprite* play = Table(form)->GetForm()->PlayButton();
        play->OnClick(play);
        if (!Drive(form, [&] { return OnTurn(form) != nullptr && Table(form)->GetForm()->PassButton()->GetVisible(); }))
            return false;
        VButtonSprite* pass = Table(form)->GetForm()->PassButton();
        pass->OnClick(pass);
        return Drive(form, [&] { return form.Room() == nullptr && form.Hall() != nullptr; });
    }

    // The ids of the hall's replay list, opened with its button (and closed again).
    static std::vector<std::string> ReplayListIds(TfrmMain& form) {
        VHallForm& hallForm = *HallView(form)->GetForm();
        hallForm.ReplayButton->Click();
        VwbUserListSprite& names = *hallForm.ReplayList->GetNameList();
        std::vector<std::string> ids;
        for (int32_t i = 0; i < names.GetCount(); ++i) {
            std::string id;
            names.GetItem(i, id);
            ids.push_back(id);
        }
        hallForm.ReplayButton->Click();
        return ids;
    }

    // The logon names the debug log after its user and ends the first login: both go with the test.
    ScopedDebugLogPrefix logPrefix_;
    test::ScopedRestore<bool> firstLogin_{FirstLogin()};
    test::TempFolder folder;
    platform::Paths::ScopedProgramFolder programFolder_;
    platform::ScopedProgramArguments arguments_;
    test::RecordingMessageDisplay boxes;
    test::RecordingBrinkel brinkel;
    platform::FakeWebRuntime runtime;
    platform::FakeProcess processes;
    platform::FakeClock clock;
    platform::ManualMultimediaTimer timer;
    platform::FakeSystemInfo info;
    platform::RecordingDisplayModes modes;
    std::unique_ptr<tools::GameServer> hall;
    std::unique_ptr<tools::GameServer> main;
    TProgramOptions options;
    platform::IWebRuntime* previousRuntime_ = nullptr;
    TMessageBoxHost previousHost_;
};

// With recording on the program starts, records the demo's round under the game's id, lists it in
// the hall's replay list and plays it back on the table screen; the replay itself is not recorded.
TEST_F(ProgramRecordingTest, ARoundIsRecordedListedAndPlayedBackInTheProgram) {
    Open(test::DemoScript("hall.script"));
    bool played = false;
    options.FormCreated = [&](TfrmMain& form) {
        ASSERT_NE(GetReplayServer(), nullptr);
        ASSERT_TRUE(ToTheTable(form));
        ASSERT_TRUE(PlayRound(form));
        EXPECT_EQ(ReplayListIds(form), std::vector<std::string>{"1"});
        const TReplayRecord& stored = GetReplayServer()->Player().GetEntry(0).Record;
        EXPECT_EQ(stored.RecorderName, "demo");
        EXPECT_EQ(stored.IdPart5, "101");

        // Played back: the hall hands the replayed table over, the deal shows the recorded hand,
        // and the table goes when the replay has ended.
        HallView(form)->GetForm()->ReplayButton->Click();
        HallView(form)->GetForm()->ReplayList->GetNameList()->OnUserSelect("1");
        ASSERT_TRUE(GetReplayServer()->PlayerActive());
        ASSERT_TRUE(Drive(form, [&] {
            return form.Room() != nullptr && form.Room()->Table().MyPlayer().PaiInfo().Cards.size() == 39;
        }));
        ASSERT_TRUE(Drive(
            form, [&] { return !GetReplayServer()->PlayerActive() && form.Room() == nullptr; }, 6000));
        EXPECT_EQ(ReplayListIds(form), std::vector<std::string>{"1"});
        played = true;
        form.Close();
    };
    EXPECT_EQ(ProgramMain(options), 0);
    EXPECT_TRUE(played);
    EXPECT_EQ(GetReplayServer(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + kReplayFileName));
}

// The other tables' messages on the hall's connection, in the middle of the own game at table 101,
// seat 0: a player out at seat 0, a settlement, a seat exchange, a room swap and another game id of
// table 102. The own round is recorded whole under its own id, at its own seat.
TEST_F(ProgramRecordingTest, AnotherTablesMessagesDoNotEndMoveOrRenameTheRecordedGame) {
    std::string script = test::DemoScript("hall.script");
    const std::string lead = "await 0000[cg_Da_Pai]\n";
    const size_t at = script.find(lead);
    ASSERT_NE(at, std::string::npos);
    script.insert(at + lead.size(),
                  "send 0000[sg_Qiju_PlayerOut]102{/#13/}0\n"
                  "send 0000[sg_Win_Balance]102{/#13/}3{/#13/}0\n"
                  "send 0000[sg_Exch_Seat]102{/#13/}0{/#13/}1\n"
                  "send 0000[sg_Swap_Room]102{/#13/}103{/#13/}1\n"
                  "send 0000[sg_QiJu_ID]102{/#13/}Other_77_102_0_102_77\n");
    Open(script);
    options.FormCreated = [&](TfrmMain& form) {
        ASSERT_TRUE(ToTheTable(form));
        ASSERT_TRUE(PlayRound(form));
        EXPECT_EQ(ReplayListIds(form), std::vector<std::string>{"1"});
        TReplayReadFileEx& player = GetReplayServer()->Player();
        EXPECT_EQ(player.GetEntry(0).Record.Seat, 0);
        ASSERT_TRUE(player.LoadById("1"));
        const std::string& log = player.LoadedLog();
        EXPECT_NE(log.find("[sg_Win_Balance]101{/#13/}3{/#13/}0"), std::string::npos) << log;
        EXPECT_EQ(log.find("102{/#13/}"), std::string::npos) << log;
        form.Close();
    };
    EXPECT_EQ(ProgramMain(options), 0);
}

// Closing the main window while a game is under way: the forced close goes out, and the exit's
// real wait lets it reach the server before the program ends.
TEST_F(ProgramRecordingTest, ClosingDuringAGameSendsTheForcedCloseBeforeTheProgramEnds) {
    std::string script = test::DemoScript("hall.script");
    const std::string lead = "await 0000[cg_Da_Pai]\n";
    const size_t at = script.find(lead);
    ASSERT_NE(at, std::string::npos);
    script.replace(at, lead.size(), "await 0000[cg_Force_Close]\n");
    Open(script);
    std::chrono::steady_clock::time_point closed;
    options.FormCreated = [&](TfrmMain& form) {
        ASSERT_TRUE(ToTheTable(form));
        closed = std::chrono::steady_clock::now();
        form.Close();
    };
    EXPECT_EQ(ProgramMain(options), 0);
    // The form waited after the forced close and after giving the display mode back, as long as
    // it says, whatever else the exit took.
    EXPECT_GE(std::chrono::steady_clock::now() - closed,
              std::chrono::milliseconds(kForceCloseWaitMs + kRestoreModeWaitMs));
    // Read by the server once the program has ended: nothing of the client is left to send it then.
    EXPECT_TRUE(hall->WaitForFrame("0000[cg_Force_Close]", std::chrono::seconds(20)));
}

}  // namespace
}  // namespace morvek
