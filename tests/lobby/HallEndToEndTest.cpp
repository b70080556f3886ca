#include <gtest/gtest.h>

#include <condition_variable>  // also std::chrono: <chrono> itself cannot be compiled to GBK
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "lobby/HallProcess.h"
#include "lobby/MVInHallDoc.h"
#include "lobby/MainServerDoc.h"
#include "net/DebugWriteLog.h"
#include "net/Dispatcher.h"
#include "net/UnitCommThread.h"
#include "platform/FakeClock.h"
#include "platform/HiddenWindow.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/MessageBox.h"
#include "sprites/q_Impl.h"
#include "table/SoundManager.h"
#include "tests/net/CommTestSupport.h"
#include "tests/sprites/MemoTestSupport.h"
#include "tests/support/RecordingBrinkel.h"
#include "tests/support/RecordingMessageDisplay.h"
#include "tests/support/ReplaceAll.h"
#include "tests/support/RunLoopUntil.h"
#include "tests/support/SettleNetwork.h"
#include "tests/support/StandInSet.h"
#include "tests/support/TempFolder.h"
#include "tools/GameServer.h"
#include "tools/SocksPeer.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// The main form's part of a stay on the hall: the hall document the main form makes, with its
// real screen on the null window over the stand-in set, a fake clock, manual timers and the
// recording sound player, connected through the SOCKS peer to a scripted hall server. Steps
// posted before a box opens run inside its nested loop.
class HallEndToEndTest : public ::testing::Test {
protected:
    HallEndToEndTest() : old_(fs::current_path()), previousCfg_(LocalCfg()) {
        fs::create_directories(folder.Path() + "work");
        fs::current_path(folder.Path() + "work");
        folder.Write("tmpBadMan.vol", "[bob]\r\nold1=\r\nold2=\r\n");
        info.SetMachineId("0123456789abcdef0123456789abcdef");
        SetCommLogTaps(&taps);
        previousHost_ = SetMessageBoxHost(TMessageBoxHost{&loop, &clock, &timers, &window});
        LoadSoundConfig();
    }
    ~HallEndToEndTest() override {
        doc.reset();
        EXPECT_TRUE(WaitForNoCommThreads(std::chrono::seconds(10)));
        // The hall's music went through the global managers; it remembered its server as the last one.
        FreeMusicManager();
        FreeSoundManager();
        FreeSoundConfig();
        SetMessageBoxHost(previousHost_);
        SetCommLogTaps(nullptr);
        LocalCfg() = previousCfg_;
        fs::current_path(old_);
    }

    std::string Script(const std::string& name) const {
        std::ifstream in(std::string(MORVEK_LOBBY_SCRIPTS) + "/" + name, std::ios::binary);
        return test::ReplaceAll(std::string(std::istreambuf_iterator<char>(in), {}), "{serial}", LogonSerialText(info));
    }

    void Make(int serverPort, int proxyPort) {
        TtagMainServerData logon;
        logon.UserName = "bob";
        logon.Password = "Secret";
        logon.PasswordIsPlain = 1;
        logon.Version = "1.12";
        logon.GameCode = "MORVEK";
        TServerInfo server;
        server.Name = "Hall One";
        server.Host = "127.0.0.1";
        server.Port = serverPort;
        server.RoomCount = 3;
        server.Multiple = 50;
        server.Socks = {true, "127.0.0.1", proxyPort, 5, false, "", ""};
        logon.Servers = {server};
        logon.User.Name = "bob";
        logon.Friends = {"f1"};
        doc = std::make_unique<TMVInHallDoc>(nullptr, &screen, logon, "", &CreateHallProcess,
                                             THallDocHooks{&clock, &info});
        doc->SetOnFinish(TProcessFinishEvent::Of<&HallEndToEndTest::Finished>(this));
    }
    void Finished(TProcessCtrl*) { ++finished; }
    THallProcess* Process() const { return dynamic_cast<THallProcess*>(doc->View()); }

    // Real time bounds the wait: the document's timers run on the fake clock.
    bool PumpUntil(const std::function<bool()>& done) { return test::RunLoopUntil(loop, done); }
    bool Sent(const std::string& command) const {
        for (const std::string& line : taps.Lines)
            if (line == "Send:" + command) return true;
        return false;
    }
    // Frames of 40 ms, each once nothing is in flight between the loop, the proxy and the server.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(test::SettleNetwork(loop, {}));
            clock.Advance(40);
            screen.RunFrame();
        }
    }
    // A step runs inside the next box's nested loop.
    void Then(std::function<void()> step) {
        steps_.push_back(std::move(step));
        if (steps_.size() == 1) stepper_.Post(platform::WM_USER, 0, 0);
    }

    test::TempFolder folder;
    test::MountedStandInSet set;
    test::MemoGlyphs glyphs;
    platform::FakeSystemInfo info;
    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    platform::ManualMultimediaTimer timers;
    platform::NullWindow window{loop, 800, 600};
    VQScreen screen{window, clock, timers};
    test::RecordingBrinkel brinkel;
    test::CaptureTaps taps;
    test::RecordingMessageDisplay boxes;
    std::unique_ptr<TMVInHallDoc> doc;
    int finished = 0;

private:
    void Step(platform::Message& message) {
        if (message.Msg != platform::WM_USER || steps_.empty()) return;
        auto step = std::move(steps_.front());
        steps_.pop_front();
        if (!steps_.empty()) stepper_.Post(platform::WM_USER, 0, 0);
        step();
    }

    fs::path old_;
    TLocalCfg previousCfg_;
    // The logon names the debug log's files after its user.
    ScopedDebugLogPrefix logPrefix_;
    TMessageBoxHost previousHost_;
    std::deque<std::function<void()>> steps_;
    platform::HiddenWindow stepper_{[this](platform::Message& m) { Step(m); }, &loop};
};

TEST_F(HallEndToEndTest, AStayThroughTheProxyFromLogonToTheTableAndBack) {
    tools::SocksPeer proxy(tools::SocksPeer::TMode::Grant);
    tools::GameServer server(Script("hall-e2e.script"));
    Make(server.Port(), proxy.Port());
    doc->Start();
    ASSERT_NE(Process(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return doc->Initialised(); }));
    loop.ProcessMessages();
    Frames(2);
    EXPECT_EQ(proxy.Handshakes().size(), 1u);

    // The hall as the server described it: a first page with more behind it.
    THallProcess& hall = *Process();
    VHallForm& form = *hall.GetForm();
    for (int32_t i = 0; i < kRoomCellsPerPage; ++i) {
        ASSERT_NE(form.RoomList->GetCell(i)->GetRoom(), nullptr) << i;
        EXPECT_EQ(form.RoomList->GetCell(i)->GetRoom()->RoomName, HallRoomName(i + 1));
    }
    const VRoomListCellValue& third = *form.RoomList->GetCell(2)->GetRoom();
    EXPECT_EQ(third.State, VRoomListCellValue::StatePlaying);
    EXPECT_EQ(third.PlayerCount, 2);
    EXPECT_EQ(third.SecondNumber, 5);
    EXPECT_FALSE(form.QueueButton->GetVisible());
    EXPECT_TRUE(form.CancelQueueButton->GetVisible());
    EXPECT_EQ(form.QueueLabel->GetCaption(), "已有3人排队 ");
    EXPECT_EQ(doc->Data().Chat.Count(), 1);
    EXPECT_EQ(doc->Data().Rooms.Count(), 28);
    ASSERT_NE(hall.GetMissionPanel(), nullptr);
    EXPECT_EQ(hall.GetMissionPanel()->CalcAbsoluteRect().Left, 370);
    EXPECT_EQ(hall.GetMissionPanel()->CalcAbsoluteRect().Top, 412);

    // The player adds a friend through the input box, turns the page (the document asks for it and
    // builds its rooms) and joins a room.
    Then([] {
        ASSERT_NE(ActiveMessageBox(), nullptr);
        ActiveMessageBox()->GetBox().Edit->Text = "pal";
        ActiveMessageBox()->GetBox().OkClick(nullptr);
    });
    hall.FriendAddClick(nullptr);
    EXPECT_TRUE(Sent("0000[ch_Friends_Add]pal"));
    form.NextPageButton->Click();
    EXPECT_EQ(doc->Data().Rooms.Count(), 28);
    EXPECT_EQ(hall.GetViewState(), "01");
    form.RoomList->GetCell(2)->GetButton()->Click();
    ASSERT_TRUE(PumpUntil([&] { return doc->ExitType() == HallEnterTable; }));

    // The hand-over ends the stay at depth 0: the screen goes, the lock stays for the table.
    loop.ProcessMessages();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(doc->View(), nullptr);
    EXPECT_EQ(doc->SavedViewState(), "01");
    EXPECT_EQ(doc->JoinSelf().RoomId, "017");
    EXPECT_EQ(doc->JoinSelf().Seat, 1);
    EXPECT_EQ(doc->JoinSelf().ServerText, "Hall One");
    EXPECT_EQ(doc->Dispatcher()->GetLockCount(), 1);
    doc->Disposer()->UnlockDispatch();

    // Back from the table: a new screen on the same page, the hall's handlers and lock back.
    doc->Disposer()->LockDispatch();
    doc->ResumeHall();
    doc->Disposer()->UnlockDispatch();
    ASSERT_NE(Process(), nullptr);
    EXPECT_EQ(Process()->GetViewState(), "01");
    EXPECT_EQ(doc->Dispatcher()->GetLockCount(), 0);
    EXPECT_EQ(doc->Dispatcher()->GetGenericLockCount(), 0);
    Frames(2);
    doc.reset();
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
}

// A hall of a real server's size: thousands of rooms and users, each its own message, arrive
// between two frames. The document keeps every one; the screen is rebuilt once, at the next frame,
// and then shows the big hall as the model holds it.
TEST_F(HallEndToEndTest, ABigHallArrivesBetweenTwoFramesAndTheScreenIsRebuiltOnceForIt) {
    constexpr int32_t kRooms = 3000;
    constexpr int32_t kUsers = 4000;
    std::string script = Script("hall-logon.script");
    std::string lists;
    for (int32_t i = 1; i <= kRooms; ++i)
        lists += "send 1111[sh_DI]" + HallRoomName(i) + "{/#13/}0{/#13/}" + (i % 3 == 0 ? "1" : "0") + "{/#13/}" +
                 std::to_string(i % 5) + "{/#13/}" + std::to_string(i % 7) + "\n";
    for (int32_t i = 0; i < kUsers; ++i)
        lists += "send 1111[sh_UI]" + (i == 1234 ? std::string("f1") : "u" + std::to_string(i)) + "{/#13/}" +
                 std::to_string(100 + i) + "{/#13/}1{/#13/}1{/#13/}2{/#13/}3{/#13/}4{/#13/}5\n";
    const std::string finish = "send 1111[sh_Init_Finish]";
    script.insert(script.find(finish), lists);
    tools::SocksPeer proxy(tools::SocksPeer::TMode::Grant);
    tools::GameServer server(script);
    Make(server.Port(), proxy.Port());
    doc->Start();
    THallProcess* hall = Process();
    ASSERT_NE(hall, nullptr);
    const int32_t before = hall->GetShownChanges();
    ASSERT_TRUE(PumpUntil([&] { return doc->Initialised(); }));
    loop.ProcessMessages();

    // Every message is in the model, none has rebuilt the screen yet.
    EXPECT_EQ(doc->Data().Rooms.Count(), kRooms);
    EXPECT_EQ(doc->Data().Users.Count(), kUsers + 1);
    EXPECT_EQ(hall->GetShownChanges(), before);
    EXPECT_TRUE(hall->HasChangesToShow());
    Frames(1);
    EXPECT_EQ(hall->GetShownChanges(), before + 1);
    EXPECT_FALSE(hall->HasChangesToShow());
    Frames(2);
    EXPECT_EQ(hall->GetShownChanges(), before + 1);

    // The list pages through every room; the last page holds the last rooms.
    VHallForm& form = *hall->GetForm();
    EXPECT_EQ(form.RoomList->GetRooms().GetCount(), kRooms);
    const auto expectPage = [&](int32_t page) {
        for (int32_t i = 0; i < kRoomCellsPerPage; ++i) {
            const int32_t index = page * kRoomCellsPerPage + i;
            const VRoomListCellValue* cell = form.RoomList->GetCell(i)->GetRoom();
            if (index >= kRooms) {
                EXPECT_EQ(cell, nullptr) << index;
                continue;
            }
            ASSERT_NE(cell, nullptr) << index;
            const TtagRoom& room = doc->Data().Rooms.Items(index).Room;
            EXPECT_EQ(*cell, RoomCellValue(room)) << index;
            EXPECT_EQ(form.RoomList->GetCell(i)->GetLabel()->GetCaption(), room.Name) << index;
        }
    };
    expectPage(0);
    const int32_t lastPage = (kRooms - 1) / kRoomCellsPerPage;
    hall->SetRoomPage(lastPage);
    EXPECT_EQ(form.RoomList->GetPageIndex(), lastPage);
    expectPage(lastPage);
    // The friend among the users is online.
    ASSERT_GE(form.FriendList->GetCount(), 1);
    std::string first;
    form.FriendList->GetItem(0, first);
    EXPECT_EQ(first, "f1");
    EXPECT_EQ(form.FriendList->ItemColor(0), ColorToColor32(kOnlineFriendColor));

    // A burst of later changes is one more rebuild; a room on the page shown changes in place.
    const std::string& shownName = doc->Data().Rooms.Items(lastPage * kRoomCellsPerPage).Room.Name;
    for (int32_t i = 0; i < 50; ++i) {
        doc->Dispatcher()->PushMessage("[sh_UI]u" + std::to_string(i) + "\r7\r1\r1\r2\r3\r4\r5");
        doc->Dispatcher()->PushMessage("[sh_DI]" + HallRoomName(i + 1) + "\r0\r1\r4\r0");
    }
    doc->Dispatcher()->PushMessage("[sh_DI]" + shownName + "\r0\r1\r3\r2");
    loop.ProcessMessages();
    EXPECT_EQ(hall->GetShownChanges(), before + 1);
    Frames(1);
    EXPECT_EQ(hall->GetShownChanges(), before + 2);
    EXPECT_EQ(*form.RoomList->GetCell(0)->GetRoom(),
              VRoomListCellValue(shownName, VRoomListCellValue::StatePlaying, 3, 2));
    EXPECT_EQ(form.RoomList->GetCell(0)->ShownFigures(), 3);
    expectPage(lastPage);
    hall->SetRoomPage(0);
    expectPage(0);
    EXPECT_EQ(doc->Data().Users.Find("u7")->User.Money, 7);

    doc.reset();
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
}

TEST_F(HallEndToEndTest, ATableJoinedWhileTheNameBoxIsOpenEndsTheStayOnlyAfterTheBox) {
    tools::SocksPeer proxy(tools::SocksPeer::TMode::Grant);
    tools::GameServer server(Script("hall-logon.script"));
    Make(server.Port(), proxy.Port());
    doc->Start();
    ASSERT_TRUE(PumpUntil([&] { return doc->Initialised(); }));
    loop.ProcessMessages();
    THallProcess* hall = Process();
    ASSERT_NE(hall, nullptr);

    // Inside the box's loop the table is joined, then the end's retry timer falls due twice: the
    // screen the box answers into stays until the box has closed.
    std::vector<bool> kept;
    const auto held = [&] { return doc->ExitType() == HallEnterTable && doc->View() == hall && finished == 0; };
    Then([&] {
        ASSERT_NE(ActiveMessageBox(), nullptr);
        doc->Dispatcher()->PushMessage("[sh_Qiju_Join_Self]017\rbob\r1\r0");
        Then([&] {
            kept.push_back(held());
            clock.Advance(platform::kMinTimerIntervalMs);
            Then([&] {
                clock.Advance(platform::kMinTimerIntervalMs);
                Then([&] {
                    kept.push_back(held());
                    ActiveMessageBox()->GetBox().Edit->Text = "pal";
                    ActiveMessageBox()->GetBox().OkClick(nullptr);
                });
            });
        });
    });
    hall->FriendAddClick(nullptr);
    EXPECT_EQ(kept, (std::vector<bool>{true, true}));
    EXPECT_TRUE(Sent("0000[ch_Friends_Add]pal"));

    // Back at depth 0 the end runs once: the screen goes, the hand-over's lock stays.
    clock.Advance(platform::kMinTimerIntervalMs);
    loop.ProcessMessages();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(doc->View(), nullptr);
    EXPECT_EQ(doc->JoinSelf().RoomId, "017");
    EXPECT_EQ(doc->Dispatcher()->GetLockCount(), 1);
    doc->Disposer()->UnlockDispatch();
    doc.reset();
    server.Wait();
}

}  // namespace
}  // namespace morvek
