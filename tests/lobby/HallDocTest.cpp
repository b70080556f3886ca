/*
 * Tests TMVInHallDoc, the hall-stay document, end to end. It logs on to a scripted
 * tools::GameServer over loopback, runs its timers on a fake clock through the main form's message
 * loop, builds its screen through a recording view factory and shows its boxes through a recording
 * display. Every comm log line is tapped, and Sent() reads the outgoing commands back from those
 * taps, so tests check the exact wire text. Make builds a document from fixed logon data, and
 * LogOn runs the whole two-step logon, settles the network and clears the records. Server messages
 * reach the handlers either from the script or through Push, which feeds the dispatcher and drains
 * the loop.
 */
#include "lobby/MVInHallDoc.h"
#include "net/DebugWriteLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <condition_variable>  // also std::chrono: <chrono> itself cannot be compiled to GBK
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "lobby/DeveloperForm.h"
#include "lobby/MainServerDoc.h"
#include "lobby/ResCache.h"
#include "net/BadManList.h"
#include "net/Dispatcher.h"
#include "net/MyDes.h"
#include "net/UnitCommManager.h"
#include "net/UnitCommThread.h"
#include "platform/FakeClock.h"
#include "platform/HiddenWindow.h"
#include "platform/Input.h"
#include "platform/Paths.h"
#include "platform/ProgramArguments.h"
#include "platform/WindowMessages.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayServer.h"
#include "sprites/MMTimer.h"
#include "sprites/MemoSprite.h"
#include "sprites/ShortCutEngine.h"
#include "tests/net/CommTestSupport.h"
#include "tests/support/RecordingHallView.h"
#include "tests/support/RecordingMessageDisplay.h"
#include "tests/support/ReplaceAll.h"
#include "tests/support/RunLoopUntil.h"
#include "tests/support/SettleNetwork.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TickTimer.h"
#include "tools/GameServer.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// The byte list that MyDesKeyFromByteList parses into the key the logon test expects Data().Key to
// hold once the challenge has been answered.
constexpr char kKeyList[] = "17,34,51,68,85,102,119,136,153,170,187,204,221,238,255,1";

// Matches a recorded call or command exactly; there is no prefix matching.
bool Has(const Calls& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// std::count returns a signed difference type; the cast lets the result be compared with unsigned
// expectations such as 1u.
size_t CountOf(const Calls& calls, const std::string& call) {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

// The hall document of "bob" on a fake-clock loop, against a scripted hall server on loopback,
// with a recording screen, recorded boxes, the working folder below a temporary program folder
// (the old blacklist file lies beside it) and every sent command captured.
class HallDocTest : public ::testing::Test {
protected:
    // The logon names the debug log's files after its user: the name goes with the test.
    ScopedDebugLogPrefix logPrefix_;

    // Remembers the starting folder for the destructor, then works from a new "work" folder below
    // the temporary program folder, so the blacklist file written at the program folder's root
    // lies beside the working folder rather than inside it. The fixed machine id makes
    // LogonSerialText produce the serial the scripts expect, and from here on the taps capture
    // every comm log line.
    HallDocTest() : old_(fs::current_path()) {
        fs::create_directories(folder.Path() + "work");
        fs::current_path(folder.Path() + "work");
        info.SetMachineId("0123456789abcdef0123456789abcdef");
        SetCommLogTaps(&taps);
    }
    // The order matters. The document goes first, so its connection closes and its comm threads
    // can end. The taps are removed only once no thread can still log into them. The working
    // folder is restored last, before the members, the temporary folder among them, are destroyed.
    ~HallDocTest() override {
        doc.reset();
        EXPECT_TRUE(WaitForNoCommThreads(std::chrono::seconds(10)));
        SetCommLogTaps(nullptr);
        fs::current_path(old_);
    }

    // Reads a logon script whole, with its bytes unchanged, and puts this machine's logon serial
    // wherever it says {serial}, so the script can check the exact logon line.
    std::string Script(const std::string& name) const {
        std::ifstream in(std::string(MORVEK_LOBBY_SCRIPTS) + "/" + name, std::ios::binary);
        return test::ReplaceAll(std::string(std::istreambuf_iterator<char>(in), {}), "{serial}", LogonSerialText(info));
    }

    // Two servers, with the second chosen; only that one has a host and port, so the document must
    // use ChosenServer to connect. Its Multiple of 7 is what the hand-over and the listener later
    // report as the hall number, and roomCount sets how many rooms the hall builds at first. The
    // friend, manager and blacklist names f1, m1 and b1 drive the list tests.
    TtagMainServerData Logon(int port, int64_t roomCount = 3) const {
        TtagMainServerData logon;
        logon.UserName = "bob";
        logon.Password = "Secret";
        logon.PasswordIsPlain = 1;
        logon.Version = "1.12";
        logon.GameCode = "MORVEK";
        TServerInfo other;
        other.Name = "S0";
        TServerInfo chosen;
        chosen.Name = "S1";
        chosen.Host = "127.0.0.1";
        chosen.Port = port;
        chosen.RoomCount = roomCount;
        chosen.Multiple = 7;
        logon.Servers = {other, chosen};
        logon.ChosenServer = 1;
        logon.User.Name = "bob";
        logon.Friends = {"f1"};
        logon.Managers = {"m1"};
        logon.BadMen = {"b1"};
        return logon;
    }

    // Builds a new document with no owner or parent, passing the fake clock and system info as
    // hooks. Assigning over an earlier document destroys that one only after the new one exists.
    // Every finish is counted in finished.
    void Make(int port, int64_t roomCount = 3) {
        doc = std::make_unique<TMVInHallDoc>(nullptr, nullptr, Logon(port, roomCount), "SECOND", views.Factory(),
                                             THallDocHooks{&clock, &info});
        doc->SetOnFinish(TProcessFinishEvent::Of<&HallDocTest::Finished>(this));
    }
    void Finished(TProcessCtrl*) { ++finished; }

    // Real time bounds the wait: the document's timers run on the fake clock.
    bool PumpUntil(const std::function<bool()>& done) { return test::RunLoopUntil(loop, done); }

    // The main form's own loop, at modal depth 0.
    void Drain() { loop.ProcessMessages(); }
    // Feeds the text to the dispatcher as if the server had sent it, then drains the loop so
    // handlers that post their work also run.
    void Push(const std::string& text) {
        doc->Dispatcher()->PushMessage(text);
        Drain();
    }
    // Once nothing is in flight on the connection, advances the fake clock and lets what fell due
    // run.
    void Pass(uint32_t ms) {
        // Settling first lets the answers to what was already sent arrive before time jumps, so a
        // timer does not fire on a silence that is only network delay.
        ASSERT_TRUE(test::SettleNetwork(loop, {}));
        clock.Advance(ms);
        Drain();
    }

    // The commands that went out, in order.
    Calls Sent() const {
        // Tap lines of the form "Send:<frame>" become the frame text; rfind from position 0 tests
        // only for the prefix.
        Calls sent;
        for (const std::string& line : taps.Lines)
            if (line.rfind("Send:", 0) == 0) sent.push_back(line.substr(5));
        return sent;
    }
    // Counts exact matches, so a command sent with fields never matches its bare name.
    size_t SentCount(const std::string& command) const { return CountOf(Sent(), command); }

    // The script expects the player's two names of the old blacklist file.
    void WriteBlacklistFile() { folder.Write("tmpBadMan.vol", "[bob]\r\nold1=\r\nold2=\r\n[other]\r\nzed=\r\n"); }

    // Logged on through the whole two-step logon, the script holding the connection.
    void LogOn(tools::GameServer& server) {
        // The script checks the two names from the player's section, so the file has to exist
        // before the logon.
        WriteBlacklistFile();
        Make(server.Port());
        doc->Start();
        ASSERT_TRUE(PumpUntil([&] { return doc->Initialised(); }));
        // Waits out the script's traffic after the logon, then clears calls and boxes so each test
        // sees only what it triggers itself.
        ASSERT_TRUE(test::SettleNetwork(loop, {&server}));
        calls.clear();
        boxes.Boxes.clear();
    }

    // Declaration order carries the dependencies: the program folder uses the temporary folder's
    // path, the loop runs on the fake clock, the view factory writes into calls, and doc comes
    // after all of them, so it is destroyed before anything it was given.
    test::TempFolder folder;
    platform::Paths::ScopedProgramFolder program{folder.Path()};
    platform::FakeSystemInfo info;
    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    test::CaptureTaps taps;
    test::RecordingMessageDisplay boxes;
    Calls calls;
    test::RecordingHallViewFactory views{calls};
    std::unique_ptr<TMVInHallDoc> doc;
    int finished = 0;

private:
    fs::path old_;
};

TEST_F(HallDocTest, LogsOnInTwoStepsSendingNothingBetweenAndThenTheLocalBlacklist) {
    WriteBlacklistFile();
    tools::GameServer server(Script("hall-logon.script"));
    Make(server.Port());
    // The model as the logon data gave it: the chosen server, the player first, friends and lists.
    EXPECT_EQ(doc->Data().Server.Name, "S1");
    EXPECT_EQ(doc->Data().SecondGameCode, "SECOND");
    ASSERT_GE(doc->Data().Users.Count(), 1);
    EXPECT_EQ(doc->Data().Users.Items(0).User.Name, "bob");
    EXPECT_TRUE(doc->Data().Friends.IsBadMan("b1"));
    EXPECT_TRUE(doc->Data().Friends.IsManager("m1"));
    // No hotkey is registered before the logon completes; three are registered once the document
    // is initialised.
    EXPECT_EQ(doc->ShortCuts().TargetCount(doc.get()), 0);

    // Moving the clock away from its start lets the delay probe's tick check below tell a tick
    // taken at connection from the clock's starting value.
    clock.Advance(777);
    doc->Start();
    // The logon frame is the first thing sent, and nothing else follows until the challenge is
    // answered.
    ASSERT_TRUE(PumpUntil([&] { return !Sent().empty(); }));
    ASSERT_EQ(Sent().size(), 1u);
    // Connected starts the delay probe's wait before any frame has come.
    EXPECT_EQ(doc->DelayProbe().LastTick(), clock.TickCount());
    // Only the start of the logon line is checked: the command, the user and a fixed field. The
    // rest, serial included, is for the script to check.
    EXPECT_EQ(Sent()[0].rfind("0000[ch_Logon]bob\rQUILBORNTEVASKY\r", 0), 0u);
    // Before the challenge a chat and the keep-alive go nowhere.
    doc->Chat("all", "early");
    // Delivers the keep-alive timer's message directly instead of waiting a minute.
    loop.SendMessage(doc->Handle(), platform::WM_TIMER, kKeepAliveTimerId, 0);
    EXPECT_EQ(Sent().size(), 1u);

    ASSERT_TRUE(PumpUntil([&] { return doc->Initialised(); }));
    // The logon numbers, text and key come from the script's challenge, and the chat limit
    // switches to the hall's.
    EXPECT_EQ(doc->Data().LogonNumber1, 5);
    EXPECT_EQ(doc->Data().LogonNumber2, -6);
    EXPECT_EQ(doc->Data().LogonText, "text");
    EXPECT_EQ(doc->Data().Chat.Limit(), kHallChatLimit);
    TMyDesKey key;
    MyDesKeyFromByteList(kKeyList, key);
    EXPECT_EQ(doc->Data().Key, key.Bytes());
    // The player's section is gone, the other owner's kept.
    EXPECT_TRUE(TBadManListFile::ReadBadMans("bob").empty());
    EXPECT_EQ(TBadManListFile::ReadBadMans("other"), std::vector<std::string>{"zed"});
    EXPECT_EQ(doc->ShortCuts().TargetCount(doc.get()), 3);
    EXPECT_TRUE(Has(calls, "view.Refresh")) << ::testing::PrintToString(calls);

    doc->Chat("all", "late");
    EXPECT_EQ(Sent().back(), "0000[ch_Chat]all\rlate");
    // Freeing the document closes the connection and ends the script; Flags lists anything the
    // script saw that it did not expect. The streamed front() is evaluated only when the
    // expectation fails, so it never reads an empty list.
    doc.reset();
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
}

TEST_F(HallDocTest, KeepAliveEveryMinuteAndTheDelayProbeOnlyWithAnInterval) {
    tools::GameServer server(Script("hall-logon.script"));
    LogOn(server);
    const std::string living = "0000[ch_Living]";
    const std::string delay = "0000[c_Delay]";
    // One millisecond short of the keep-alive period, nothing has gone out yet.
    Pass(kKeepAliveMs - 1);
    EXPECT_EQ(SentCount(living), 0u);
    // [ch_Living] has no answer: after a minute without a frame the hall is also asked the delay,
    // which a hall answers.
    Pass(1);
    EXPECT_EQ(SentCount(living), 1u);
    EXPECT_EQ(SentCount(delay), 1u);
    // Heard of within the minute: the keep-alive alone.
    Pass(kKeepAliveMs - 1);
    // A frame handed straight to the document's receive path counts as hearing from the hall.
    doc->DataReceived(doc->Manager()->GetComm(), "[sh_Player_Region]1");
    Drain();
    Pass(1);
    EXPECT_EQ(SentCount(living), 2u);
    EXPECT_EQ(SentCount(delay), 1u);

    // The delay probe is disarmed until a table sets its interval.
    doc->DelayProbe().SetInterval(5000);
    Pass(4999);
    EXPECT_EQ(SentCount(delay), 1u);
    Pass(1);
    EXPECT_EQ(SentCount(delay), 2u);

    // A received frame and [s_Delay] each start the wait again.
    const std::vector<std::function<void()>> restarts = {
        [&] { doc->DataReceived(doc->Manager()->GetComm(), "[sh_Player_Region]1"); },
        [&] { doc->Dispatcher()->PushMessage("[s_Delay]"); },
    };
    // Each round passes 3000 ms, restarts the wait, then passes 3000 more. That is 6000 ms since
    // the last probe but only 3000 since the restart, so nothing goes out. Another 2000 ms makes
    // 5000 since the restart, and one probe goes.
    size_t expected = 2;
    for (const auto& restart : restarts) {
        Pass(3000);
        restart();
        Drain();
        Pass(3000);
        EXPECT_EQ(SentCount(delay), expected);
        Pass(2000);
        EXPECT_EQ(SentCount(delay), ++expected);
    }
    doc.reset();
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
}

TEST_F(HallDocTest, RoomsFollowTheServersCountAndThePages) {
    // A room's name is its one-based index padded to three digits.
    EXPECT_EQ(HallRoomName(5), "005");
    EXPECT_EQ(HallRoomName(42), "042");
    EXPECT_EQ(HallRoomName(100), "100");

    tools::GameServer server(Script("hall-logon.script"));
    LogOn(server);
    const TRoomList& rooms = doc->Data().Rooms;
    // The logon data's room count of 3 builds rooms 001 to 003.
    EXPECT_EQ(rooms.Count(), 3);
    struct Case {
        std::string message;
        int32_t count;
    };
    for (const Case& c : {Case{"[sh_Room_Page]0\r0\r0", 14}, Case{"[sh_Room_Page]0\r1\r1", 28},
                          Case{"[sh_Room_Page]2\r0\r0", 42}, Case{"[sh_Room_Page]69\r0\r1", 994},
                          // Out of range: ignored.
                          Case{"[sh_Room_Page]70\r0\r0", 994}, Case{"[sh_Room_Page]-1\r0\r0", 994}}) {
        // A page message sets the count in steps of 14 rooms, with names always running from 001
        // upward. Pages 70 and -1 leave the 994 rooms that page 69 gave.
        Push(c.message);
        ASSERT_EQ(rooms.Count(), c.count) << c.message;
        EXPECT_EQ(rooms.Items(0).Room.Name, "001");
        EXPECT_EQ(rooms.Items(c.count - 1).Room.Name, HallRoomName(c.count));
    }
    // After returning to page 0, the first 14 rooms are bare records holding only their names.
    Push("[sh_Room_Page]0\r0\r0");
    for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(rooms.Items(i).Room, TtagRoom{HallRoomName(i + 1)});

    calls.clear();
    // Requesting a page rebuilds the rooms at once and refreshes the view around setting its page,
    // before any answer arrives; the command carries 14 and the page number.
    doc->RequestRoomPage(1);
    EXPECT_EQ(rooms.Count(), 28);
    EXPECT_EQ(Sent().back(), "0000[ch_Room_Page]14\r1");
    EXPECT_EQ(calls, (Calls{"view.Refresh", "view.SetRoomPage(1)", "view.Refresh"}));
    const size_t sent = Sent().size();
    // Page 70 is refused on the client: nothing is sent and the rooms stay unchanged.
    doc->RequestRoomPage(70);
    EXPECT_EQ(Sent().size(), sent);
    EXPECT_EQ(rooms.Count(), 28);

    // Rooms keep their group value through updates; a destroyed table's room is empty again.
    Push("[sh_DI_Group_Names]1\r005");
    Push("[sh_DI]005\r1\r1\r3\r9");
    ASSERT_NE(rooms.Find("005"), nullptr);
    EXPECT_EQ(rooms.Find("005")->Room.Value3, 1);
    EXPECT_EQ(rooms.Find("005")->Room.Value1, 3);
    Push("[sh_DI_Names]0\r4\r005\r006");
    EXPECT_EQ(rooms.Find("005")->Room.Value1, 4);
    EXPECT_TRUE(rooms.Find("005")->Room.Flag1);
    EXPECT_FALSE(rooms.Find("005")->Room.Flag2);
    // Destroying a table resets its room to a record equal to a bare TtagRoom with that name.
    Push("[sh_Qiju_Destroy]005");
    EXPECT_EQ(rooms.Find("005")->Room, TtagRoom{"005"});
    // Clearing returns to the three rooms the logon data asked for.
    Push("[sh_DI_Clear]");
    EXPECT_EQ(rooms.Count(), 3);
}

TEST_F(HallDocTest, ARoomCountNoHallHasBuildsNoDefaultRooms) {
    // A negative count, 1000 and a count beyond 32 bits build no rooms, while 999 still builds all
    // of them.
    for (int64_t count : {int64_t{-1}, int64_t{1000}, int64_t{1} << 40}) {
        // Nothing listens on the closed port, so only construction matters here.
        Make(test::ClosedPort(), count);
        EXPECT_EQ(doc->Data().Rooms.Count(), 0) << count;
    }
    Make(test::ClosedPort(), 999);
    EXPECT_EQ(doc->Data().Rooms.Count(), 999);
    EXPECT_EQ(doc->Data().Rooms.Items(998).Room.Name, "999");
}

TEST_F(HallDocTest, FriendAndBlacklistCommandsCheckAskAndSendButChangeNoList) {
    tools::GameServer server(Script("hall-logon.script"));
    LogOn(server);
    enum Op { AddBadMan, AddFriend, DeleteBadMan, DeleteFriend };
    struct Case {
        Op op;
        std::string name;
        bool answer;
        Calls boxes;  // "<ms>:<text>", confirmations marked "?"
        std::string sent;
        bool result;
    };
    // Each row gives the command, the name, how the confirm is answered, the boxes in order
    // (milliseconds, then ? or :, then the text), the frame sent if any, and the callback's
    // result. The callback returns true only when a frame goes out. Names are checked before
    // asking, case-insensitively for the player's own name, except that removing a manager from
    // friends asks first and then refuses.
    const std::vector<Case> cases = {
        {AddBadMan, "", true, {"5000:要拉入黑名单中的玩家名称不能为空。"}, "", false},
        {AddBadMan, "BOB", true, {"5000:不能把自己拉入黑名单中！"}, "", false},
        {AddBadMan, "b1", true, {"5000:玩家“b1”已经在您的黑名单中！"}, "", false},
        {AddBadMan, "m1", true, {"5000:不能将管理员拉入到黑名单中。"}, "", false},
        {AddBadMan,
         "x",
         false,
         {"15000?您确定要将“x”拉入到黑名单中吗？确定后该玩家发送给你的聊天消息将会被屏蔽！"},
         "",
         false},
        {AddBadMan,
         "x",
         true,
         {"15000?您确定要将“x”拉入到黑名单中吗？确定后该玩家发送给你的聊天消息将会被屏蔽！"},
         "0000[ch_BadMans_Add]x",
         true},
        {AddBadMan,
         "f1",
         true,
         {"15000?您确定要将“f1”拉入到黑名单中吗？确定后该玩家发送给你的聊天消息将会被屏蔽！",
          "15000?玩家“f1”是您的好友，您确定要将他拉入到黑名单中吗？"},
         "0000[ch_BadMans_Add]f1",
         true},
        {AddFriend, "", true, {"5000:好友名称不能为空！"}, "", false},
        {AddFriend, "f1", true, {"5000:玩家“f1”已经是您的好友！"}, "", false},
        {AddFriend, "x", true, {}, "0000[ch_Friends_Add]x", true},
        {DeleteBadMan, "", true, {"5000:请先选择您想从黑名单中删除的玩家。"}, "", false},
        {DeleteBadMan, "x", true, {"5000:黑名单中没有找到玩家“x”。"}, "", false},
        {DeleteBadMan, "b1", false, {"15000?您确定要将“b1”从黑名单中删除吗？"}, "", false},
        {DeleteBadMan, "b1", true, {"15000?您确定要将“b1”从黑名单中删除吗？"}, "0000[ch_BadMans_Delete]b1", true},
        {DeleteFriend, "", true, {"5000:请先选择您想删除的好友。"}, "", false},
        {DeleteFriend, "f1", false, {"15000?您确定要将“f1”从好友名单中删除吗？"}, "", false},
        {DeleteFriend, "m1", true, {"15000?您确定要将“m1”从好友名单中删除吗？", "5000:不能删除管理员。"}, "", false},
        {DeleteFriend, "f1", true, {"15000?您确定要将“f1”从好友名单中删除吗？"}, "0000[ch_Friends_Delete]f1", true},
    };
    test::RecordingHallView& view = *views.Last;
    const TFriendList& friends = doc->Data().Friends;
    // The three lists as a tuple of copies, for comparing the model before and after.
    const auto lists = [&] { return std::make_tuple(friends.Friends, friends.BadMen, friends.Managers); };
    const auto before = lists();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + " " + c.name);
        boxes.Boxes.clear();
        boxes.Answer = c.answer;
        const size_t sentBefore = Sent().size();
        // Indexed by Op, so the array's order has to follow the enum's.
        const THallNameCallback callbacks[] = {view.AddBadMan, view.AddFriend, view.DeleteBadMan, view.DeleteFriend};
        EXPECT_EQ(callbacks[c.op](c.name), c.result);
        Calls shown;
        for (const auto& box : boxes.Boxes) {
            // Every box is either a timed message or a timed confirm whose default is not OK.
            EXPECT_TRUE(box.Kind == "timed message" || (box.Kind == "timed confirm" && !box.DefaultOk)) << box.Kind;
            shown.push_back(std::to_string(box.Ms) + (box.Kind == "timed confirm" ? "?" : ":") + box.Text);
        }
        EXPECT_EQ(shown, c.boxes);
        const Calls sent = Sent();
        EXPECT_EQ(sent.size(), sentBefore + (c.sent.empty() ? 0 : 1));
        if (!c.sent.empty()) {
            EXPECT_EQ(sent.back(), c.sent);
        }
    }
    // None of the commands changed a list; only the server's answers do.
    EXPECT_EQ(lists(), before);

    // The server's answers change the lists.
    Push("[sh_Friends_Add]x\rb1");
    EXPECT_GE(friends.IndexOfFriend("x"), 0);
    EXPECT_GE(friends.IndexOfFriend("b1"), 0);
    EXPECT_FALSE(friends.IsBadMan("b1"));
    Push("[sh_BadMans_Add]y\rz");
    EXPECT_TRUE(friends.IsBadMan("y"));
    Push("[sh_BadMans_Delete]y");
    EXPECT_FALSE(friends.IsBadMan("y"));
    EXPECT_TRUE(friends.IsBadMan("z"));
    // Deleting m1 from the friends leaves it a manager.
    Push("[sh_Friends_Delete]x\rm1");
    EXPECT_LT(friends.IndexOfFriend("x"), 0);
    EXPECT_TRUE(friends.IsManager("m1"));
    // A list message without its names changes nothing and does not reach the document.
    calls.clear();
    Push("[sh_Friends_Add]");
    EXPECT_EQ(lists(), std::make_tuple(friends.Friends, friends.BadMen, friends.Managers));
}

TEST_F(HallDocTest, UsersComeAndGoButThePlayerIsRemovedOnlyAsAnEnding) {
    tools::GameServer server(Script("hall-logon.script"));
    LogOn(server);
    const TUserList& users = doc->Data().Users;
    // Users named here get default fields, Sex 255 among them, and the friend panels refresh.
    Push("[sh_UI_Names]ann\rcid\rbob");
    EXPECT_EQ(users.Count(), 3);
    ASSERT_NE(users.Find("ann"), nullptr);
    EXPECT_EQ(users.Find("ann")->User.Sex, 255);
    EXPECT_TRUE(Has(calls, "view.RefreshFriendPanels"));

    Push("[sh_User_Leave]ann");
    EXPECT_EQ(users.Find("ann"), nullptr);
    EXPECT_EQ(doc->ExitType(), HallRunning);

    // Clearing keeps only the player.
    Push("[sh_UI_Clear]");
    EXPECT_EQ(users.Count(), 1);
    EXPECT_NE(users.Find("bob"), nullptr);

    // The player's own leave is an ending: the type becomes HallRemoved, the player stays listed,
    // the dispatcher is locked once, the finish fires once and the view is destroyed.
    Push("[sh_User_Leave]bob");
    EXPECT_EQ(doc->ExitType(), HallRemoved);
    EXPECT_NE(users.Find("bob"), nullptr);
    EXPECT_EQ(doc->Dispatcher()->GetLockCount(), 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(views.Last, nullptr);
}

TEST_F(HallDocTest, ChatLinesMarkNewPartnersAndABlacklistedSenderIsDropped) {
    tools::GameServer server(Script("hall-logon.script"));
    LogOn(server);
    const THallData& data = doc->Data();
    // A blacklisted sender's line is dropped before anything happens: no chat entry, no name and
    // no view call.
    Push("[sh_Chat]b1\rbob\rspam\r0");
    EXPECT_EQ(data.Chat.Count(), 0);
    EXPECT_EQ(data.ChatNames.Count(), 0u);
    EXPECT_TRUE(calls.empty());

    struct Case {
        std::string message;
        Calls calls;
    };
    // AddChat's fields are the sender, the addressee, the text, the kind and whether the line is
    // private; guild chat arrives as kind 2. The friend panels refresh only when a name joins
    // ChatNames.
    const std::vector<Case> cases = {
        {"[sh_Chat]ann\rbob\rhi\r0", {"view.AddChat(ann|bob|hi|0|true)", "view.RefreshFriendPanels"}},
        {"[sh_Chat]ann\rbob\ragain\r1", {"view.AddChat(ann|bob|again|1|true)"}},
        // A friend to everyone: nobody new, not private.
        {"[sh_Chat]f1\r\rhey\r0", {"view.AddChat(f1||hey|0|false)"}},
        {"[s_Consortia_Chat]cid\rcid\rg\r", {"view.AddChat(cid|cid|g|2|false)", "view.RefreshFriendPanels"}},
        {"[sh_Chat]f1\rdan\rx\r0", {"view.AddChat(f1|dan|x|0|true)", "view.RefreshFriendPanels"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        Push(c.message);
        EXPECT_EQ(calls, c.calls) << c.message;
    }
    // Five lines are kept, and ChatNames holds each name once, in order of first appearance.
    EXPECT_EQ(data.Chat.Count(), 5);
    Calls names;
    for (size_t i = 0; i < data.ChatNames.Count(); ++i) names.push_back(data.ChatNames[i]);
    EXPECT_EQ(names, (Calls{"ann", "bob", "f1", "cid", "dan"}));
}

TEST_F(HallDocTest, HandOverLocksOnceEndsAtDepthZeroAndResumesWithTheSavedState) {
    tools::GameServer server(Script("hall-logon.script"));
    LogOn(server);
    // The time bank total is stored for the join record.
    Push("[sg_TimeBank_Total]30");
    // The view's state string is what the hall saves when it goes and gives back on resume.
    views.Last->State = "13";
    TDispatcher& dispatcher = *doc->Dispatcher();

    // Out of every table's seats: ignored.
    Push("[sh_Qiju_Join_Self]r7\rbob\r64\r1");
    EXPECT_EQ(doc->ExitType(), HallRunning);
    EXPECT_EQ(dispatcher.GetLockCount(), 0);

    // Inside a box's nested loop the end waits, the lock held.
    dispatcher.PushMessage("[sh_Qiju_Join_Self]r7\rbob\r2\r1");
    // RunModal stands for a box's nested loop: inside it the exit type and the lock are set at
    // once, but the finish waits.
    ASSERT_TRUE(loop.RunModal([&] { return doc->ExitType() == HallEnterTable; }));
    // Runs the nested loop until it is idle, so any posted finish has had its chance to run.
    loop.RunModal([&] { return !loop.AnyMessageWaiting(); });
    EXPECT_EQ(dispatcher.GetLockCount(), 1);
    EXPECT_EQ(finished, 0);
    ASSERT_NE(views.Last, nullptr);
    // Back in the main loop, one minimum timer interval lets the deferred finish run: the view
    // goes, its state is saved, and only the hand-over lock remains.
    Pass(platform::kMinTimerIntervalMs);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(views.Last, nullptr);
    EXPECT_EQ(doc->SavedViewState(), "13");
    EXPECT_EQ(dispatcher.GetLockCount(), 1);
    EXPECT_EQ(dispatcher.GetGenericLockCount(), 0);

    // The join record points into the hall's own model, so the table reads and writes the same
    // friends, chat, money, probe, photo, task props and mission. HallNumber is the chosen
    // server's Multiple, and TimeBank is the stored total.
    const TtagJoinSelf& join = doc->JoinSelf();
    THallData& data = doc->Data();
    EXPECT_EQ(join.RoomId, "r7");
    EXPECT_EQ(join.User.Name, "bob");
    EXPECT_EQ(join.Seat, 2);
    EXPECT_EQ(join.Started, 1);
    EXPECT_EQ(join.ServerText, "S1");
    EXPECT_EQ(join.HallNumber, 7);
    EXPECT_EQ(join.FriendList, &data.Friends);
    EXPECT_EQ(join.ChatNames, &data.ChatNames);
    EXPECT_EQ(join.ChatList, &data.Chat);
    EXPECT_EQ(join.MoneyRef, &data.TableMoney);
    EXPECT_EQ(join.DelayProbe, &doc->DelayProbe());
    EXPECT_EQ(join.Photo, &data.Photo);
    EXPECT_EQ(join.TaskProps, data.TaskProps.get());
    EXPECT_EQ(join.Mission, data.Mission.get());
    EXPECT_EQ(join.TimeBank, 30);

    // While the table holds the connection no further ending changes the type or the locks.
    Push("[sh_User_Leave]bob");
    Push("[sh_Qiju_Join_Self]r8\rbob\r1\r0");
    Push("[sh_NotEnough_Money]poor");
    doc->ShortCuts().Trigger(TextToShortCut("Ctrl+Shift+Alt+O"));
    Drain();
    EXPECT_EQ(doc->ExitType(), HallEnterTable);
    EXPECT_EQ(dispatcher.GetLockCount(), 1);
    EXPECT_EQ(doc->JoinSelf().RoomId, "r7");
    EXPECT_EQ(finished, 1);

    // The main form: the table started gives the hand-over lock back; closing it leaves one,
    // which it gives back after the hall has resumed.
    doc->Disposer()->UnlockDispatch();
    EXPECT_EQ(dispatcher.GetLockCount(), 0);
    doc->Disposer()->LockDispatch();
    calls.clear();
    // Resuming rebuilds the view in this order and restores the saved state before the callbacks
    // are handed over.
    doc->ResumeHall();
    doc->Disposer()->UnlockDispatch();
    EXPECT_EQ(dispatcher.GetLockCount(), 0);
    EXPECT_EQ(dispatcher.GetGenericLockCount(), 0);
    EXPECT_EQ(doc->ExitType(), HallRunning);
    EXPECT_EQ(calls, (Calls{"view.Create", "view.SetHallData", "view.SetListener", "view.SetMissionListener",
                            "view.SetOnFinish", "view.Start", "view.SetViewState(13)", "view.Callbacks"}));
    // The stay can end again.
    views.Last->BackToMainServer();
    Drain();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(doc->ExitType(), HallBackToMainServer);
}

TEST_F(HallDocTest, ALossWhileATableHoldsTheConnectionIsToldAtOnceAndEndsTheHallOnItsReturn) {
    tools::GameServer server(Script("hall-logon.script"));
    LogOn(server);
    TDispatcher& dispatcher = *doc->Dispatcher();
    Push("[sh_Qiju_Join_Self]r7\rbob\r2\r1");
    Pass(platform::kMinTimerIntervalMs);
    ASSERT_EQ(finished, 1);
    ASSERT_EQ(doc->ExitType(), HallEnterTable);
    doc->Disposer()->UnlockDispatch();  // the table has started

    // An error while the table holds the connection shows its box at once, and a repeated
    // disconnect adds none. The type stays HallEnterTable until the table gives the hall back.
    doc->Error(doc->Manager()->GetComm(), "gone");
    doc->Disconnected(doc->Manager()->GetComm());
    doc->Disconnected(doc->Manager()->GetComm());
    Drain();
    EXPECT_EQ(boxes.Texts(), Calls{"gone"});
    EXPECT_EQ(doc->ExitType(), HallEnterTable);
    EXPECT_EQ(finished, 1);

    // The table closes: the main form resumes the hall, which ends at once without a screen.
    doc->Disposer()->LockDispatch();
    calls.clear();
    // Resuming after the loss builds no view and ends the stay as HallConnectionLost, keeping the
    // one box already shown.
    doc->ResumeHall();
    doc->Disposer()->UnlockDispatch();
    Pass(platform::kMinTimerIntervalMs);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(doc->ExitType(), HallConnectionLost);
    EXPECT_FALSE(Has(calls, "view.Create"));
    EXPECT_EQ(dispatcher.GetLockCount(), 0);
    EXPECT_EQ(dispatcher.GetGenericLockCount(), 0);
    EXPECT_EQ(boxes.Boxes.size(), 1u);
}

// Back from a table the hall hands the player the next one the server seats them at, as often as
// it does within one stay: each hand-over fills the join record anew and takes the lock once.
TEST_F(HallDocTest, EveryTableOfOneStayIsHandedOver) {
    tools::GameServer server(Script("hall-logon.script"));
    LogOn(server);
    TDispatcher& dispatcher = *doc->Dispatcher();
    const struct {
        const char* message;
        const char* room;
        int32_t seat;
        uint8_t started;
    } tables[] = {
        {"[sh_Qiju_Join_Self]r7\rbob\r2\r1", "r7", 2, 1},
        {"[sh_Qiju_Join_Self]r8\rbob\r0\r0", "r8", 0, 0},
        {"[sh_Qiju_Join_Self]r7\rbob\r3\r0", "r7", 3, 0},
    };
    int stays = 0;
    // Each round joins, finishes, starts and closes the table, then resumes; the record is
    // rewritten and the lock taken once per round.
    for (const auto& table : tables) {
        Push(table.message);
        Pass(platform::kMinTimerIntervalMs);
        ASSERT_EQ(finished, ++stays) << table.message;
        EXPECT_EQ(doc->ExitType(), HallEnterTable) << table.message;
        EXPECT_EQ(doc->JoinSelf().RoomId, table.room) << table.message;
        EXPECT_EQ(doc->JoinSelf().Seat, table.seat) << table.message;
        EXPECT_EQ(doc->JoinSelf().Started, table.started) << table.message;
        EXPECT_EQ(dispatcher.GetLockCount(), 1) << table.message;
        // The main form's table: started, it gives the hand-over lock back; closed, it leaves one,
        // which the main form gives back once the hall has resumed.
        doc->Disposer()->UnlockDispatch();
        doc->Disposer()->LockDispatch();
        doc->ResumeHall();
        doc->Disposer()->UnlockDispatch();
        EXPECT_EQ(doc->ExitType(), HallRunning) << table.message;
        EXPECT_EQ(dispatcher.GetLockCount(), 0) << table.message;
        ASSERT_NE(views.Last, nullptr) << table.message;
    }
}

TEST_F(HallDocTest, ResumingTakesBackTheHallsAndTheMissionsHandlersFromTheTable) {
    tools::GameServer server(Script("hall-logon.script"));
    LogOn(server);
    Push("[sh_Qiju_Join_Self]r7\rbob\r2\r1");
    Pass(platform::kMinTimerIntervalMs);
    ASSERT_EQ(finished, 1);
    doc->Disposer()->UnlockDispatch();  // the table has started

    // The table's own handlers replace entries of the same names while it runs.
    struct Table {
        int heard = 0;
        void Handle(const std::vector<std::string>&, uint32_t) { ++heard; }
    } table;
    // Both messages have hall handlers; while the table runs, its registrations under the same
    // names take them over.
    const std::vector<std::string> messages = {"[sh_Queue]5", "[s_New_Player_Mission]k1\rd\rc\rp\r60000\r1"};
    for (const char* name : {"[sh_Queue]", "[s_New_Player_Mission]"})
        doc->Dispatcher()->RegisterHandler(name, TDisposeProc::Of<&Table::Handle>(&table));
    for (const std::string& message : messages) Push(message);
    // The table heard both messages, and the hall's queue count stayed 0.
    EXPECT_EQ(table.heard, 2);
    EXPECT_EQ(doc->Data().QueueCount, 0);

    doc->Disposer()->LockDispatch();
    doc->ResumeHall();
    doc->Disposer()->UnlockDispatch();
    calls.clear();
    // After the resume the hall's handlers are back: the table's count stays at 2, and the model
    // takes the queue count and the accepted mission.
    for (const std::string& message : messages) Push(message);
    EXPECT_EQ(table.heard, 2);
    EXPECT_EQ(doc->Data().QueueCount, 5);
    EXPECT_EQ(doc->Data().Mission->State, TNewPlayerMissionData::StateAccepted);
    EXPECT_TRUE(Has(calls, "view.MissionData(k1|true)")) << ::testing::PrintToString(calls);
}

TEST_F(HallDocTest, LotteryAndQueueTexts) {
    tools::GameServer server(Script("hall-logon.script"));
    LogOn(server);
    // The fixed lottery text follows every server text after a CRLF.
    const std::string tail = "\r\n桌面彩票系统，投币后拿到获奖牌型按牌桌写明的规则兑奖。";
    Push("[sh_Jackpot_GodWinner_Text]x");
    // The server's text is wrapped in a colour style; any markup it carries is escaped, so it
    // cannot close or change that style.
    EXPECT_EQ(doc->Data().LotteryText, "{\\\\style=\\c$FFB750}x{//}" + tail);
    EXPECT_TRUE(Has(calls, "view.LotteryText(" + doc->Data().LotteryText + ")"));
    // The server's text adds no markup.
    Push("[sh_Jackpot_GodWinner_Text]{\\\\style=\\c$000000}y{//}");
    EXPECT_EQ(doc->Data().LotteryText,
              "{\\\\style=\\c$FFB750}" + EscapeMarkup("{\\\\style=\\c$000000}y{//}") + "{//}" + tail);

    // Both queue confirmations show the same 3000 ms message with the dispatcher locked once, and
    // unlock after it.
    for (const char* message : {"[sh_Queue_Ok]", "[sh_Group_Queue_Ok]"}) {
        boxes.Boxes.clear();
        int32_t lockedDuringBox = -1;
        // During runs while the box is up and captures the lock count at that moment.
        boxes.During = [&] { lockedDuringBox = doc->Dispatcher()->GetLockCount(); };
        Push(message);
        boxes.During = nullptr;
        ASSERT_EQ(boxes.Boxes.size(), 1u) << message;
        EXPECT_EQ(boxes.Boxes[0].Kind, "timed message");
        EXPECT_EQ(boxes.Boxes[0].Text, kQueueOkText);
        EXPECT_EQ(boxes.Boxes[0].Ms, 3000u);
        EXPECT_EQ(lockedDuringBox, 1);
        EXPECT_EQ(doc->Dispatcher()->GetLockCount(), 0);
    }
    Push("[sh_Queue]12");
    Push("[sh_Queue_Self]1");
    EXPECT_EQ(doc->Data().QueueCount, 12);
    EXPECT_TRUE(doc->Data().QueueSelf);
}

TEST_F(HallDocTest, EachEndingSetsItsTypeOnceWithItsBox) {
    struct Case {
        std::string name;
        std::function<void()> end;
        uint8_t type;
        Calls boxes;
    };
    // The money message's CR becomes CRLF in its box, and the hotkey ending shows no box at all.
    const std::vector<Case> cases = {
        {"loss",
         [&] {
             doc->Error(doc->Manager()->GetComm(), "gone");
             doc->Disconnected(doc->Manager()->GetComm());
         },
         HallConnectionLost,
         {"message:gone"}},
        {"money",
         [&] { doc->Dispatcher()->PushMessage("[sh_NotEnough_Money]no\rmoney"); },
         HallNotEnoughMoney,
         {"message:no\r\nmoney"}},
        {"leave", [&] { views.Last->LeaveGame(); }, HallLeaveGame, {"confirm:" + std::string(kLeaveGameQuestion)}},
        {"hotkey", [&] { doc->ShortCuts().Trigger(TextToShortCut("Ctrl+Shift+Alt+O")); }, HallBackToMainServer, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tools::GameServer server(Script("hall-logon.script"));
        // finished is reset each round, and LogOn clears the boxes; each closure reaches the
        // current doc, so it has to run after LogOn.
        finished = 0;
        LogOn(server);
        c.end();
        Drain();
        EXPECT_EQ(doc->ExitType(), c.type);
        EXPECT_EQ(finished, 1);
        Calls shown;
        for (const auto& box : boxes.Boxes) shown.push_back(box.Kind + ":" + box.Text);
        EXPECT_EQ(shown, c.boxes);
        // After the end a loss changes nothing.
        doc->Error(doc->Manager()->GetComm(), "later");
        doc->Disconnected(doc->Manager()->GetComm());
        Drain();
        EXPECT_EQ(doc->ExitType(), c.type);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(boxes.Boxes.size(), c.boxes.size());
        // Frees the document before the script's server goes out of scope.
        doc.reset();
        server.Wait();
    }
}

TEST_F(HallDocTest, ASecondLossInsideTheLossBoxShowsNoSecondBoxAndEndsOnce) {
    tools::GameServer server(Script("hall-logon.script"));
    LogOn(server);
    // During runs inside the loss box. It clears itself first, so the nested error fires only
    // once, then pumps so that error is handled while the box is still up.
    boxes.During = [&] {
        boxes.During = nullptr;
        doc->Error(doc->Manager()->GetComm(), "again");
        loop.ProcessMessages();
    };
    doc->Error(doc->Manager()->GetComm(), "gone");
    Drain();
    EXPECT_EQ(boxes.Texts(), Calls{"gone"});
    EXPECT_EQ(doc->ExitType(), HallConnectionLost);
    EXPECT_EQ(finished, 1);
}

TEST_F(HallDocTest, ALeaveAnsweredCancelKeepsTheHall) {
    tools::GameServer server(Script("hall-logon.script"));
    LogOn(server);
    // Answering Cancel to the leave question keeps the hall, its view and its running state.
    boxes.Answer = false;
    views.Last->LeaveGame();
    Drain();
    EXPECT_EQ(doc->ExitType(), HallRunning);
    EXPECT_EQ(finished, 0);
    EXPECT_NE(views.Last, nullptr);
}

TEST_F(HallDocTest, AServerThatDropsTheConnectionEndsTheHallOnce) {
    tools::GameServer server(Script("hall-lost.script"));
    Make(server.Port());
    doc->Start();
    // Waits in real time for the drop to be noticed, then drains so the ending finishes on the
    // main loop.
    ASSERT_TRUE(PumpUntil([&] { return doc->ExitType() == HallConnectionLost; }));
    Drain();
    EXPECT_EQ(finished, 1);
    EXPECT_LE(boxes.Boxes.size(), 1u);
}

// A hall that takes the connection and then says nothing, in the logon or after it, is a lost
// hall: the stay ends as a closed connection ends it, with one box, and the client closes the
// connection. A quiet hall that answers the delay question stays.
TEST_F(HallDocTest, AHallThatGoesSilentEndsAsALostConnection) {
    const std::string logon = Script("hall-logon.script");
    // The logon script up to its final hold, the shared logon to which each case adds its own
    // tail.
    const std::string loggedOn = logon.substr(0, logon.rfind("hold"));
    const struct {
        const char* Name;
        std::string Script;
        uint32_t LostAt;  // ms after the start; 0: never
        std::string Box;
    } kCases[] = {
        {"never answers its logon", "expect-prefix 0000[ch_Logon]\nhold\n", kLogonTimeoutMs, kHallLogonTimedOutText},
        {"stops in the middle of a frame", loggedOn + "raw FFFF0000[sh_Chat]a{/#13/}b\nhold\n",
         kKeepAliveMs * kHallSilentPeriods, kHallSilentText},
        {"answers nothing after the logon", loggedOn + "hold\n", kKeepAliveMs * kHallSilentPeriods, kHallSilentText},
        {"quiet but answers the delay question",
         loggedOn + "reply 0000[c_Delay] 0000[s_Delay]\nrepeat\nawait 0000[ch_Living]\nend\n", 0, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Name);
        WriteBlacklistFile();
        tools::GameServer server(c.Script);
        finished = 0;
        boxes.Boxes.clear();
        taps.Lines.clear();
        // Times are measured from here, so any fake time that passes during the logon counts
        // toward LostAt.
        const uint64_t start = clock.NowMs();
        Make(server.Port());
        doc->Start();
        ASSERT_TRUE(PumpUntil([&] { return !Sent().empty(); }));
        // The answering hall runs ten keep-alive periods; settling after each one lets its delay
        // replies arrive.
        if (c.LostAt == 0) {
            ASSERT_TRUE(PumpUntil([&] { return doc->Initialised(); }));
            for (int minute = 0; minute < 10; ++minute) {
                Pass(kKeepAliveMs);
                ASSERT_TRUE(test::SettleNetwork(loop, {&server}));
                Drain();
            }
            EXPECT_EQ(doc->ExitType(), HallRunning);
            EXPECT_TRUE(boxes.Boxes.empty());
            doc.reset();
            server.Wait();
            EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
            continue;
        }
        // Minute by minute up to a millisecond before the end: the hall still runs.
        for (uint32_t at = kKeepAliveMs; at < c.LostAt; at += kKeepAliveMs) Pass(kKeepAliveMs);
        // Reaches one millisecond before LostAt, whatever has already passed. If LostAt were three
        // minutes, the loop would pass two, and this would pass one minute less 1 ms.
        Pass(uint32_t(c.LostAt - 1 - (clock.NowMs() - start)));
        EXPECT_EQ(doc->ExitType(), HallRunning);
        EXPECT_TRUE(boxes.Boxes.empty());
        // The last millisecond ends the stay as a lost connection, with its one box.
        Pass(1);
        Drain();
        EXPECT_EQ(doc->ExitType(), HallConnectionLost);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(boxes.Texts(), Calls{c.Box});
        // The client closed the connection: the script's hold ends.
        EXPECT_TRUE(server.WaitFor(std::chrono::seconds(10)));
        EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
        // Nothing more comes of it.
        Pass(kKeepAliveMs * kHallSilentPeriods);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(boxes.Boxes.size(), 1u);
        doc.reset();
    }
}

// A challenge that does not parse leaves the logon nothing to wait for: the stay ends at once as a
// lost connection, with the logon's failure text in its one box, and nothing more goes out.
TEST_F(HallDocTest, AChallengeThatDoesNotParseEndsTheHallAtOnceAsALostConnection) {
    tools::GameServer server(Script("hall-bad-challenge.script"));
    Make(server.Port());
    doc->Start();
    // The ending is detected while pumping; Drain then runs its finish on the main loop.
    ASSERT_TRUE(PumpUntil([&] { return doc->ExitType() == HallConnectionLost; }));
    // The hall ends from the main form's own loop.
    Drain();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(boxes.Texts(), Calls{kHallLogonValidateFailedText});
    // Only the logon frame went out.
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_EQ(doc->Data().Key, (std::array<uint8_t, 16>{}));
    EXPECT_FALSE(doc->Initialised());
    // The main form frees the hall on that ending: the connection goes with it.
    doc.reset();
    EXPECT_TRUE(server.WaitFor(std::chrono::seconds(10)));
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
}

TEST_F(HallDocTest, AReplayLaunchLogsOnWithoutAConnectionOrAScreen) {
    // A Qi_Ju_ID and Reply_ID argument pair makes the start a replay launch.
    platform::ScopedProgramArguments args({"morvek", "Qi_Ju_ID=1_2_3_4_5_6&Reply_ID=9"});
    Make(test::ClosedPort());
    doc->Start();
    Drain();
    // The logon is filled in locally: no view, no connection state, nothing sent, and the stay
    // keeps running.
    EXPECT_EQ(views.Built, 0);
    EXPECT_EQ(doc->Data().LogonNumber1, 3000);
    EXPECT_EQ(doc->Data().LogonNumber2, 50);
    EXPECT_EQ(doc->Data().LogonText, "2.00");
    EXPECT_EQ(doc->Manager()->GetState(), 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(doc->ExitType(), HallRunning);
}

TEST_F(HallDocTest, MissionsFillTheRecordAndReachTheScreenAndTheAnswersGoOut) {
    tools::GameServer server(Script("hall-logon.script"));
    LogOn(server);
    const TNewPlayerMissionData& mission = *doc->Data().Mission;
    struct Case {
        std::string message;
        uint8_t state;
        std::string call;
    };
    // Each message comes with its expected mission state and single view call; an effect for
    // another player reaches no view.
    const std::vector<Case> cases = {
        {"[s_New_Player_Mission]k1\rd\rc\rp\r60000\r0", 1, "view.MissionData(k1|false)"},
        {"[s_New_Player_Mission]k1\rd\rc\rp\r60000\r1", 2, "view.MissionData(k1|true)"},
        {"[s_New_Player_Mission_Accept]k1\r0", 0, "view.MissionAccepted(k1|false)"},
        {"[s_New_Player_Mission_Accept]k1\r1", 2, "view.MissionAccepted(k1|true)"},
        {"[s_New_Player_Mission_Evolve]k1\r2/5\r1\r30000", 2, "view.MissionEvolved(k1|2/5|true|30000)"},
        {"[s_New_Player_Mission_Complete]k1\r1", 0, "view.MissionCompleted(k1|true)"},
        {"[s_New_Player_Mission_Prize]k1\rprize\rP1\r100", 3, "view.MissionPrize(k1|P1|100)"},
        {"[s_New_Player_Mission_Get_Prize]k1", 0, "view.MissionGetPrize(k1)"},
        {"[s_Visualize_Effect]bob\rfx_1\r2000", 0, "view.VisualizeEffect(bob|fx_1|2000)"},
        {"[s_Visualize_Effect]ann\rfx_2\r2000", 0, ""},
    };
    for (const Case& c : cases) {
        calls.clear();
        Push(c.message);
        EXPECT_EQ(mission.State, c.state) << c.message;
        EXPECT_EQ(calls, c.call.empty() ? Calls{} : Calls{c.call}) << c.message;
    }
    EXPECT_EQ(mission.CurrentTask.Progress, "2/5");
    EXPECT_EQ(mission.Prize.PrizeCode, "P1");
    EXPECT_EQ(mission.OwnEffect.EffectCode, "fx_1");
    // A completion with a 0 flag clears the current task's key.
    Push("[s_New_Player_Mission_Complete]k1\r0");
    EXPECT_EQ(mission.CurrentTask.Key, "");

    bool cursor = false;
    struct Cursor {
        bool* on;
        void Set(bool value) { *on = value; }
    } sink{&cursor};
    // The mission listener's cursor request reaches the callback set on the document.
    doc->SetCursorCallback(THallCursorCallback::Of<&Cursor::Set>(&sink));
    ASSERT_NE(views.Last->MissionListener, nullptr);
    views.Last->MissionListener->SetHandCursor(true);
    EXPECT_TRUE(cursor);
    // The answers the listener sends go out on the hall connection; only the start of each frame
    // is checked.
    views.Last->MissionListener->SendMissionAccept("k1", true);
    EXPECT_EQ(Sent().back().rfind("0000[c_New_Player_Mission_Accept]k1", 0), 0u);
    views.Last->MissionListener->SendPrizeReply("k1");
    EXPECT_EQ(Sent().back().rfind("0000[c_New_Player_Mission_Prize_Reply]k1", 0), 0u);
}

TEST_F(HallDocTest, GuildGroupAndServerMessagesKeepTheModelAndReachTheScreen) {
    tools::GameServer server(Script("hall-logon.script"));
    LogOn(server);
    Push("[sh_UI_Names]ann");
    const THallData& data = doc->Data();
    const auto own = [&] { return doc->Data().Users.Find("bob")->User; };
    struct Case {
        std::string message;
        Calls calls;
    };
    // Each message is paired with the view calls it must cause. Messages about other users change
    // nothing on screen, and the last three, with malformed fields, leave the model as it was.
    const std::vector<Case> cases = {
        {"[sh_Consortia_Info]bob\rguild\r7\r4294967297", {"view.Refresh"}},
        {"[sh_Consortia_Info]nobody\rg\r1\r2", {}},
        {"[sh_Consortia_CanInvite]bob\r1\r3", {"view.Refresh"}},
        {"[sh_Consortia_Affiche]notice", {"view.ConsortiaAffiche(notice)"}},
        {"[s_Consortia_Invite]a\rg\rbob\rtext", {"view.ConsortiaInvite(a|g|bob|text)"}},
        {"[s_Consortia_AutoReplyInvite]a\rb\rc\r2", {"view.AutoReplyInvite(2)"}},
        {"[sh_Consortia_SucceedSendInvite]a\rb\rc\r4", {"view.SucceedSendInvite(4)"}},
        {"[sh_Consortia_Leaguer]bob\rx\rn1,g1,s1;;n2,g0,s2", {"view.ConsortiaLeaguer"}},
        {"[sh_ServerInfo_Refresh]S9\r11", {"view.Refresh"}},
        {"[sh_disable_vx]ann\r1", {}},
        {"[sh_disable_vx]bob\r1", {"view.Refresh"}},
        {"[s_Associator_Info]bob", {"view.Refresh"}},
        {"[sh_PaiJu_SvMoney]5000000000", {}},
        {"[sg_TimeBank_Cur]0\r4", {}},
        {"[sh_Group_Member]bob\rann", {"view.GroupChanged", "view.Refresh"}},
        {"[sh_Group_Member]bob\rann\rcid", {"view.Refresh"}},
        {"[sh_Group_Break]cid", {"view.Refresh"}},
        {"[sh_Group_UserList]bob\rf1\rann\rzed", {"view.GroupUserList([f1]|[ann]|[]|[zed])"}},
        {"[sh_Group_Invite]eve\r3", {"view.GroupInvite(eve|3)"}},
        {"[sh_Group_Queue]5", {"view.Refresh"}},
        {"[sh_Group_Queue_Self]1", {"view.Refresh"}},
        {"[sh_Jackpot_Money]9000000000", {"view.JackpotMoney(9000000000)"}},
        {"[sh_Jackpot_Text]3\rwin", {"view.JackpotText(3|win)"}},
        // Bad input: raises in the handler table, the model stays as it was.
        {"[sh_Queue]abc", {}},
        {"[sh_ServerInfo_Refresh]S8", {}},
        {"[sh_Consortia_Info]bob\rother\rx\r1", {}},
    };
    for (const Case& c : cases) {
        calls.clear();
        Push(c.message);
        EXPECT_EQ(calls, c.calls) << c.message;
    }
    const TtagUser user = own();
    EXPECT_EQ(user.Consortia.Name, "guild");
    EXPECT_EQ(user.Consortia.Values[0], 7);
    // 4294967297 is 2^32 + 1, so the guild values keep 64 bits; the table money of 5000000000
    // checks the same.
    EXPECT_EQ(user.Consortia.Values[1], 4294967297);
    EXPECT_EQ(user.Consortia.Values[kConsortiaMemberSlot], 1);
    EXPECT_EQ(user.Consortia.Values[kConsortiaInviteSlot], 1);
    EXPECT_EQ(user.Associator, 1);
    // An update of the user keeps the guild record.
    Push("[sh_UI]bob\r100\r1\r1\r2\r3\r4\r5\r6\r7\r8\r9");
    EXPECT_EQ(own().Money, 100);
    EXPECT_EQ(own().Consortia.Name, "guild");

    TConsortianLeagueCaseData& league = doc->Data().TaskProps->ConsortianLeagueCase();
    ASSERT_EQ(league.GetCount(), 2);
    EXPECT_EQ(league.GetItem(0).Name, "n2");
    EXPECT_EQ(data.Server.Name, "S9");
    // ServerInfo_Refresh set both the server's name and its number.
    EXPECT_EQ(doc->ServerNumber(), 11);
    EXPECT_TRUE(data.ReplayService);
    EXPECT_EQ(data.TableMoney, 5000000000);
    EXPECT_EQ(data.TimeBankCurrent, 4);
    EXPECT_EQ(data.Friends.GroupMembers, (Calls{"bob", "ann"}));
    EXPECT_EQ(data.GroupQueueCount, 5);
    EXPECT_TRUE(data.GroupQueueSelf);
    EXPECT_EQ(data.QueueCount, 0);
    Calls names;
    for (size_t i = 0; i < data.ChatNames.Count(); ++i) names.push_back(data.ChatNames[i]);
    // ChatNames also picked up the group and invite names.
    EXPECT_EQ(names, (Calls{"bob", "ann", "cid", "eve"}));
    EXPECT_TRUE(doc->IsInitFinished());
}

TEST_F(HallDocTest, TheScreensCommandsGoOutThroughTheHallConnection) {
    tools::GameServer server(Script("hall-logon.script"));
    LogOn(server);
    test::RecordingHallView& view = *views.Last;
    IHallListener& listener = *view.Listener;
    struct Case {
        std::function<void()> command;
        std::string sent;
    };
    // Each screen or listener command is paired with the exact frame it sends; auto join sends a
    // single space as its field, and a reply flag goes out as 1 or 0.
    const std::vector<Case> cases = {
        {[&] { view.QijuJoin("005", "bob", ""); }, "0000[ch_Qiju_Join]005\rbob\r"},
        {[&] { view.QijuCreate("", "bob", ""); }, "0000[ch_Qiju_Create]\rbob\r"},
        {[&] { view.Queue(1); }, "0000[ch_Queue]1"},
        {[&] { view.AutoJoin(); }, "0000[ch_Auto_Join] "},
        {[&] { view.Chat("ann", "hi"); }, "0000[ch_Chat]ann\rhi"},
        {[&] { view.ConsortiaChat("g", "hi"); }, "0000[c_Consortia_Chat]g\rhi"},
        {[&] { view.GroupChat("t", "hi"); }, "0000[c_Group_Chat]t\rhi"},
        {[&] { view.ChannelChat("t", "hi", 2); }, "0000[c_Channel_Chat]t\rhi\r2"},
        {[&] { listener.GroupUserList(); }, "0000[ch_Group_UserList]"},
        {[&] { listener.GroupQueue(1); }, "0000[ch_Group_Queue]1"},
        {[&] { listener.GroupInvite("eve"); }, "0000[ch_Group_Invite]eve"},
        {[&] { listener.GroupInviteResult("eve", 1); }, "0000[ch_Group_Invite_Result]eve\r1"},
        {[&] { listener.GroupBreak(); }, "0000[ch_Group_Break]"},
        {[&] { listener.ConsortiaInvite("bob", "g", "ann"); }, "0000[ch_Consortia_Invite]bob\rg\rann"},
        {[&] { listener.ConsortiaLeaguer("bob", "g"); }, "0000[ch_Consortia_Leaguer]bob\rg"},
        {[&] { listener.ConsortiaReplyInvite("a", "g", "bob", true); }, "0000[c_Consortia_ReplyInvite]a\rg\rbob\r1"},
        {[&] { listener.ConsortiaReplyInvite("a", "g", "bob", false); }, "0000[c_Consortia_ReplyInvite]a\rg\rbob\r0"},
    };
    for (const Case& c : cases) {
        c.command();
        EXPECT_EQ(Sent().back(), c.sent);
    }
    EXPECT_EQ(doc->Data().ChatNames.Count(), 1u);
    EXPECT_EQ(listener.ReservedQuery(), 0);
    // ServerNumber is the chosen server's Multiple from the logon data.
    EXPECT_EQ(listener.ServerNumber(), 7);
}

TEST_F(HallDocTest, PhotosGoToTheCacheAndRefreshOnlyWhenShown) {
    // There is no server: the photo path works without a connection.
    Make(test::ClosedPort());
    doc->Start();
    calls.clear();
    // Setting a photo records its kind, value and key; "photo" gives kind 0 and "frame" gives kind
    // 1.
    doc->SetPlayerPhoto("bob", "photo", 3, true, "hall-photo-key");
    const THallPhotoData& photo = doc->Data().Photo;
    EXPECT_EQ(photo.Kind, 0);
    EXPECT_EQ(photo.Value, 3);
    EXPECT_EQ(photo.PhotoKey, "hall-photo-key");
    // Its bytes have not arrived yet.
    EXPECT_TRUE(calls.empty());
    // When the bytes arrive they are stored in the resource cache, five bytes here, and the view
    // refreshes.
    doc->PhotoReceived("hall-photo-key", "bytes");
    size_t size = 0;
    EXPECT_TRUE(ResCache().Has("hall-photo-key", size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(calls, Calls{"view.Refresh"});
    doc->SetPlayerPhoto("bob", "frame", 4, true, "hall-photo-key");
    EXPECT_EQ(photo.Kind, 1);
    // Each of the two later changes refreshes the view once.
    doc->SetPlayerPhoto("bob", "photo", 0, false, "");
    EXPECT_EQ(calls, (Calls{"view.Refresh", "view.Refresh", "view.Refresh"}));
    // ResCache outlives the test, so its entry is removed by hand.
    ResCache().Remove("hall-photo-key");
}

TEST_F(HallDocTest, TheDeveloperHotkeysOpenTheirFormsOnlyThroughTheGate) {
    tools::GameServer server(Script("hall-logon.script"));
    LogOn(server);
    Calls shown;
    // The hook records each opened form's caption and closes the form at once.
    TDeveloperForm::SetShownHook([&](TDeveloperForm& form) {
        shown.push_back(form.Caption());
        form.Close();
    });
    const auto press = [&](const char* keys) { doc->ShortCuts().Trigger(TextToShortCut(keys)); };
    {
        // With the gate closed the D and R hotkeys open nothing; with it open both do, and the
        // hall keeps running.
        ScopedDeveloperFormsGate off(false);
        press("Ctrl+Shift+Alt+D");
        press("Ctrl+Shift+Alt+R");
        EXPECT_TRUE(shown.empty());
    }
    ScopedDeveloperFormsGate on(true);
    press("Ctrl+Shift+Alt+D");
    press("Ctrl+Shift+Alt+R");
    TDeveloperForm::SetShownHook({});
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(doc->ExitType(), HallRunning);
}

// Builds a replay record whose id parts and table value a launch id is matched against: with part2
// "B" it matches "A_B_C_100_E_6".
TReplayRecord ReplayRecord(const std::string& part2) {
    TReplayRecord record;
    record.GameCode = "MORVEK";
    record.FormatVersion = "1.12";
    record.IdPart1 = "A";
    record.IdPart2 = part2;
    record.IdPart3 = "C";
    record.IdPart5 = "E";
    record.IdPart6 = 6;
    record.TableValue = 100;
    record.RecorderName = "alice";
    record.Seat = 1;
    record.SeatCount = 4;
    return record;
}

TEST_F(HallDocTest, AReplayLaunchPlaysTheEntryOfItsGameIdIntoTheHallsDispatcher) {
    {
        // Writes the replay file into the program folder with two entries; only the one built with
        // "B" matches a launch id below.
        TReplayWriteFile file("MORVEK", folder.Path() + "MORVEKReplay.rpy", 5, 0, [](uint32_t) {});
        ASSERT_TRUE(file.AddEntry("2013-05-07 08:09:00 Received: [sh_Queue]8", ReplayRecord("X")));
        ASSERT_TRUE(file.AddEntry("2013-05-07 08:09:00 Received: [sh_Queue]5", ReplayRecord("B")));
    }
    struct Case {
        std::string id;
        bool plays;
    };
    // A table value of 101 or a last part of "x" matches no entry, so nothing plays.
    for (const Case& c : {Case{"A_B_C_100_E_6", true}, Case{"A_B_C_101_E_6", false}, Case{"A_B_C_100_E_x", false}}) {
        SCOPED_TRACE(c.id);
        platform::ScopedProgramArguments args({"morvek", "Qi_Ju_ID=" + c.id + "&Reply_ID=9"});
        // Replay writing is switched on only while the replay server starts, then switched off
        // again.
        LocalCfg().IsWriteReplayFile = true;
        InitReplayServer(std::make_unique<test::TickTimer>(), [](uint32_t) {});
        LocalCfg().IsWriteReplayFile = false;
        TReplayServer* replay = GetReplayServer();
        ASSERT_NE(replay, nullptr);
        Make(test::ClosedPort());
        doc->Start();
        Drain();
        EXPECT_EQ(replay->Player().GetState() == TReplayReadFile::kPlaying, c.plays);
        if (c.plays) {
            EXPECT_EQ(replay->Player().OwnerName(), "bob");
            // One tick plays the entry's message into the hall's dispatcher.
            static_cast<test::TickTimer&>(replay->Player().Timer()).Tick();
            Drain();
            EXPECT_EQ(doc->Data().QueueCount, 5);
        }
        EXPECT_EQ(views.Built, 0);
        // Each case frees the document before the replay server.
        doc.reset();
        FreeReplayServer();
    }
    FreeLocalCfg();
}

// A connection lost during a replay frees the hall while its playback runs: the player stops and
// forgets the hall's dispatcher, so its next ticks push nothing into freed memory.
TEST_F(HallDocTest, APlaybackRunningWhenTheHallGoesStopsAndForgetsTheHallsDispatcher) {
    {
        TReplayWriteFile file("MORVEK", folder.Path() + "MORVEKReplay.rpy", 5, 0, [](uint32_t) {});
        // One entry holding three received messages, one second apart.
        ASSERT_TRUE(
            file.AddEntry("2013-05-07 08:09:00 Received: [sh_Queue]8\r\n"
                          "2013-05-07 08:09:01 Received: [sh_Queue]5\r\n"
                          "2013-05-07 08:09:02 Received: [sh_Queue]3",
                          ReplayRecord("B")));
    }
    platform::ScopedProgramArguments args({"morvek", "Qi_Ju_ID=A_B_C_100_E_6&Reply_ID=9"});
    LocalCfg().IsWriteReplayFile = true;
    InitReplayServer(std::make_unique<test::TickTimer>(), [](uint32_t) {});
    LocalCfg().IsWriteReplayFile = false;
    TReplayServer* replay = GetReplayServer();
    ASSERT_NE(replay, nullptr);
    Make(test::ClosedPort());
    doc->Start();
    Drain();
    TReplayReadFileEx& player = replay->Player();
    ASSERT_EQ(player.GetState(), TReplayReadFile::kPlaying);
    auto& timer = static_cast<test::TickTimer&>(player.Timer());
    // The first tick plays only the first message, setting the queue count to 8.
    timer.Tick();
    Drain();
    EXPECT_EQ(doc->Data().QueueCount, 8);

    // Freeing the document stops the player and drops its queued messages.
    doc.reset();
    EXPECT_EQ(player.GetState(), TReplayReadFile::kStopped);
    EXPECT_FALSE(player.HasMessages());
    // Past the last message's time: a player still holding the freed dispatcher would push into it.
    for (int i = 0; i < 16; ++i) timer.Tick();
    Drain();
    EXPECT_EQ(player.GetState(), TReplayReadFile::kStopped);
    FreeReplayServer();
    FreeLocalCfg();
}

}  // namespace
}  // namespace morvek
