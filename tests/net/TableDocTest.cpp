/*
 * Tests the table's record classes and the table document that turns server messages into changes
 * to its table and calls on its views. The TableRecordTest case checks the player and table record
 * rules directly: round money and experience, flag exclusion, seat growth and swaps, and reset.
 * The fixture cases build a TestRoomDoc for "me" at seat 1 of room r1, with the hall's friend and
 * chat lists, a recording display and views, and a Sent sink for outgoing commands. They check
 * seat and game messages, chat routing, friend and blacklist dialogs, and how closing the table
 * hands locks back. The last case checks each command text and that the in-game flag is already
 * set when it is sent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/LocalCfg.h"
#include "net/Dispatcher.h"
#include "net/Disporse_Consortia.h"
#include "net/InRoomDoc_Base.h"
#include "net/MainServerData.h"
#include "platform/FakeClock.h"
#include "platform/HiddenWindow.h"
#include "platform/MessageLoop.h"
#include "tests/support/RecordingMessageDisplay.h"
#include "tests/support/RecordingTableViews.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRoomDoc.h"

namespace morvek {
namespace {

using test::RecordingMessageDisplay;
using test::RecordingPlayView;
using test::RecordingWaitView;

using test::FourSeatTable;
using test::GamePlayer;
using test::TestRoomDoc;

// Collects every command text the table sends, in order.
struct Sent {
    std::vector<std::string> Texts;
    void Send(const std::string& text) { Texts.push_back(text); }
};

TtagUser TableUser(const std::string& name, int64_t money = 0) {
    TtagUser user;
    user.Name = name;
    user.Money = money;
    // Every user built here has Associator 1, which a seat keeps once the user is placed in it.
    user.Associator = 1;
    return user;
}

// A table document for "me" at seat 1 of room "r1", on a dispatcher of a fake-clock loop, with the
// hall's lists, a recording display, recording views and the sent commands.
class TableDocTest : public ::testing::Test {
protected:
    TableDocTest() {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        // The in-game flag is global, so it is reset on both setup and teardown to keep tests
        // apart.
        SetInGameFlag(0);
        command.OnSend = TSendEvent::Of<&Sent::Send>(&sent);
        // "Boss" is a friend and "boss" a manager, so the dialog tests can tell the friend check
        // from the case-folded manager check.
        friends.Friends = {"pal", "Boss"};
        friends.Managers = {"boss"};
        friends.BadMen = {"Troll"};
        join.RoomId = "r1";
        join.Seat = 1;
        join.ServerText = "server";
        join.HallNumber = 9;
        join.User = TableUser("me", 1000);
        join.FriendList = &friends;
        join.ChatList = &chat;
        join.ChatNames = &chatNames;
        join.MoneyRef = &money;
        MakeDoc();
    }
    ~TableDocTest() override {
        doc.reset();
        dispatcher.reset();
        std::filesystem::current_path(old_);
        SetInGameFlag(0);
        FreeLocalCfg();
    }

    // The old document is freed before the table it points at is replaced, so it never outlives
    // that table.
    void MakeDoc() {
        doc.reset();
        data = MakeTable<FourSeatTable>();
        doc = std::make_unique<TestRoomDoc>(&command, join, dispatcher.get(), &users, data.get());
    }
    // Calls made while the views are being attached are cleared, so only the effects of later
    // messages are counted.
    void ShowViews() {
        doc->SetPlayView(&play);
        doc->SetWaitView(&wait);
        calls.clear();
    }
    void Push(const std::string& text) {
        dispatcher->PushMessage(text);
        loop.ProcessMessages();
    }
    // Player returns null for a seat the table lacks, so this may only be used on seats that
    // exist.
    TPlayer_Base& Seat(int32_t seat) { return *data->Player(seat); }

    test::TempFolder folder;
    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    std::unique_ptr<TDispatcher> dispatcher = std::make_unique<TDispatcher>(clock);
    RecordingMessageDisplay display;
    TUserList users;
    TFriendList friends;
    TChatList chat;
    platform::StringList chatNames;
    // The table's money reference points here, so reading it gives 77.
    int64_t money = 77;
    TtagJoinSelf join;
    Sent sent;
    TGameCommand_Base command;
    std::vector<std::string> calls;
    RecordingPlayView play{calls};
    RecordingWaitView wait{calls};
    std::unique_ptr<FourSeatTable> data;
    std::unique_ptr<TestRoomDoc> doc;

private:
    std::filesystem::path old_;
};

TEST(TableRecordTest, RoundsSeatsAndReset) {
    TPlayer_Base player;
    EXPECT_EQ(player.GetSex(), kSexNotGiven);
    player.User = TableUser("a", 100);
    player.User.Grade.Experience = 50;
    // Three grade changes are recorded and the last one becomes the grade. The largest gain counts
    // from the starting experience: 80 - 50 = 30.
    for (const int32_t experience : {80, 60, 70}) player.AddGradeChange({experience / 10, 1, experience, {1}});
    player.SetRoundMoney(-30);
    player.SetLeft(1);
    // NewRound adds the round money to the money (100 - 30 = 70), then clears the round money, the
    // left flag and the grade history.
    player.NewRound();
    EXPECT_EQ(player.GetGrade(), (TGradeInfo{7, 1, 70, {1}}));
    EXPECT_TRUE(player.GradeHistory.empty());
    EXPECT_EQ(player.MaxExperienceGain, 30);
    EXPECT_EQ(player.GetMoney(), 70);
    EXPECT_EQ(player.RoundMoney, 0);
    EXPECT_EQ(player.Left, 0);
    player.Clear();
    EXPECT_EQ(player.MaxExperienceGain, 0);
    // After Clear the sex reads 255.
    EXPECT_EQ(player.GetSex(), 255);
    EXPECT_EQ(player.GetName(), "");
    // Experience far apart on either side stays in range.
    player.User.Grade.Experience = -2147483647 - 1;
    // The gain from INT32_MIN up to INT32_MAX is larger than an int32 can hold, so it is capped at
    // INT32_MAX.
    player.AddGradeChange({0, 0, 2147483647, {}});
    EXPECT_EQ(player.MaxExperienceGain, 2147483647);
    // So do a money and a round's change far apart, both the server's numbers.
    const std::tuple<int64_t, int64_t, int64_t> sums[] = {
        {INT64_MAX - 5, 10, INT64_MAX}, {INT64_MIN + 5, -10, INT64_MIN}, {INT64_MAX, INT64_MIN, -1}};
    for (const auto& [money, round, result] : sums) {
        player.User.Money = money;
        player.SetRoundMoney(round);
        player.NewRound();
        EXPECT_EQ(player.GetMoney(), result) << money << " + " << round;
    }

    // The flags exclude each other only when set.
    player.SetRanAway(1);
    player.SetDisconnected(1);
    EXPECT_EQ(player.RanAway, 0);
    player.SetRanAway(1);
    EXPECT_EQ(player.Disconnected, 0);
    player.SetDisconnected(0);
    EXPECT_EQ(player.RanAway, 1);

    auto table = MakeTable<FourSeatTable>();
    ASSERT_EQ(table->PlayerCount(), 4);
    EXPECT_NE(dynamic_cast<GamePlayer*>(table->Player(3)), nullptr);
    EXPECT_EQ(table->LotteryText, "桌面彩票系统，投币后拿到获奖牌型按牌桌写明的规则兑奖。");
    EXPECT_NE(table->PlayMode, nullptr);
    table->QijuId = "g";
    table->ContinueTimeout = 1;
    table->PlayValue1 = 5;
    table->Started = 1;
    // ResetTable sets PlayValue1 to -1 and ContinueTimeout to 8000, and clears the game id and the
    // started flag.
    table->ResetTable();
    EXPECT_EQ(table->PlayValue1, -1);
    EXPECT_EQ(table->ContinueTimeout, 8000);
    EXPECT_EQ(table->QijuId, "");
    EXPECT_EQ(table->Started, 0);
    // A seat past the last grows the table; one no table has changes nothing.
    table->SetSeatUser(6, TableUser("far"));
    EXPECT_EQ(table->PlayerCount(), 7);
    EXPECT_EQ(table->Player(6)->Associator, 1);
    for (const int32_t seat : {-1, 64, 2147483647}) table->SetSeatUser(seat, TableUser("x"));
    EXPECT_EQ(table->PlayerCount(), 7);
    EXPECT_EQ(table->SeatOf("far"), 6);
    // Name lookup is case-sensitive, so "Far" is not found.
    EXPECT_EQ(table->SeatOf("Far"), -1);
    table->MyName = "far";
    // At seat 6, past the four playing seats, the own player counts as a spectator; after the swap
    // to seat 1 it does not.
    EXPECT_TRUE(table->IsSpectator());
    table->SwapSeats(6, 1);
    EXPECT_EQ(table->MySeat(), 1);
    // Swapping with seat 20, which the table lacks, leaves the own seat at 1.
    table->SwapSeats(1, 20);
    EXPECT_EQ(table->MySeat(), 1);
    EXPECT_FALSE(table->IsSpectator());
    EXPECT_EQ(table->GetMoneyRef(), 0);
    EXPECT_EQ(table->Player(-1), nullptr);
    TPaiShiData_Base bare;
    // A bare base record has no seats after Init.
    bare.Init();
    EXPECT_EQ(bare.PlayerCount(), 0);
}

TEST_F(TableDocTest, TheJoinRecordIsLoaded) {
    EXPECT_EQ(data->RoomId, "r1");
    EXPECT_EQ(data->MyName, "me");
    EXPECT_EQ(data->HallText, "server");
    EXPECT_EQ(data->HallValue, 9);
    EXPECT_EQ(data->MySeat(), 1);
    EXPECT_EQ(data->Player(1)->GetMoney(), 1000);
    // The money reference reads the int64 that the join record pointed at.
    EXPECT_EQ(data->GetMoneyRef(), 77);
    EXPECT_EQ(doc->GetRoomId(), "r1");
    EXPECT_EQ(doc->GetMySeat(), 1);
}

TEST_F(TableDocTest, SeatMessagesChangeTheTableAndTheViews) {
    ShowViews();
    Push("[sg_Qiju_Join]r1\rann\r2\r1");
    // The last Runaway field chooses the state: 1 marks the seat disconnected, 0 marks it run
    // away, and 2 marks it left.
    Push("[sg_Runaway]r1\r2\r1");
    EXPECT_EQ(Seat(2).Disconnected, 1);
    EXPECT_EQ(Seat(2).RanAway, 0);
    Push("[sg_Runaway]r1\r2\r0");
    EXPECT_EQ(Seat(2).RanAway, 1);
    EXPECT_EQ(Seat(2).Disconnected, 0);
    calls.clear();
    // A return clears both flags, marks the seat ready and redraws both views around the play
    // view's SeatReturned.
    Push("[sg_Return]r1\rann\r2");
    EXPECT_EQ(Seat(2).RanAway, 0);
    EXPECT_EQ(Seat(2).Disconnected, 0);
    EXPECT_EQ(Seat(2).Ready, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"play.Redraw", "wait.Redraw", "play.SeatReturned(2)", "play.Redraw",
                                               "wait.Redraw"}));
    Push("[sg_Runaway]r1\r2\r2");
    EXPECT_EQ(Seat(2).Left, 1);

    calls.clear();
    // A start redraws both views, then tells the wait view the seat started, with a zero
    // countdown.
    Push("[sg_Qiju_Start]r1\r2");
    EXPECT_EQ(calls, (std::vector<std::string>{"play.Redraw", "wait.Redraw", "wait.SeatStarted(2)",
                                               "wait.SeatCountdown(2|0|0|false)"}));
    // Seats with no player change nothing.
    calls.clear();
    // Seat 9 has no player, so none of these messages touches the views or grows the table.
    for (const char* text : {"[sg_Qiju_Start]r1\r9", "[sg_Runaway]r1\r9\r1", "[sg_IsCanShareReplay]r1\r9\r1"})
        Push(text);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(data->PlayerCount(), 4);

    // Six values on four seats change the four.
    Push("[sg_Win_MoneyChange]r1\r1\r2\r3\r4\r5\r6");
    for (int32_t seat = 0; seat < 4; ++seat) EXPECT_EQ(Seat(seat).RoundMoney, seat + 1);

    calls.clear();
    // PlayerMoney returns the seat of the named player (2 for ann) and sets that seat's money,
    // which may be past int32, clearing its round money. An unknown name gives a negative result.
    EXPECT_EQ(doc->PlayerMoney("ann", 9000000000), 2);
    EXPECT_EQ(Seat(2).GetMoney(), 9000000000);
    EXPECT_EQ(Seat(2).RoundMoney, 0);
    EXPECT_LT(doc->PlayerMoney("nobody", 5), 0);
    // The diamonds field is split on ';', so "4;5" becomes {4, 5}. The following change for an
    // unseated name records nothing.
    Push("[sg_GradeChange]r1\rann\r1\r2\r3\r4;5");
    ASSERT_EQ(Seat(2).GradeHistory.size(), 1u);
    EXPECT_EQ(Seat(2).GradeHistory[0].Diamonds, (TDiamondType{4, 5}));
    Push("[sg_GradeChange]r1\rnobody\r1\r2\r3\r4");

    // Exchanging seats 1 and 3 moves the own player, so the own seat becomes 3.
    Push("[sg_Exch_Seat]r1\r1\r3");
    EXPECT_EQ(data->MySeat(), 3);
    Push("[sg_IsCanShareReplay]r1\r3\r1");
    EXPECT_EQ(Seat(3).ShareReplay, 1);
    // Another seat's leaving frees it.
    Push("[sg_Qiju_PlayerOut]r1\r2");
    EXPECT_EQ(Seat(2).GetName(), "");
    // Only the own player's leaving closes the table, so FinishCount stays 0.
    EXPECT_EQ(doc->FinishCount, 0);
}

TEST_F(TableDocTest, GameStartEndAndCountdowns) {
    ShowViews();
    // The tick count set here is the one shown in the countdown calls.
    clock.SetTickCount(500);
    Push("[sg_Begin_Play]r1\r1\r2\r3\r4");
    EXPECT_EQ(data->Started, 1);
    EXPECT_EQ(data->PlayValue1, 1);
    EXPECT_EQ(data->PlayValue4, 4);
    // A game started while seated sets the global in-game flag, and the balance message clears it
    // again.
    EXPECT_EQ(GetInGameFlag(), 1);
    EXPECT_EQ(calls, std::vector<std::string>{"wait.GameBegun"});
    Push("[sg_Win_Balance]r1\r-8\r3");
    EXPECT_EQ(data->BalanceValue, -8);
    EXPECT_EQ(GetInGameFlag(), 0);

    calls.clear();
    Push("[sg_CountDown]r1\r1\r2\r15\r1");
    Push("[sg_Qiju_WaitStart]r1\r1\r6");
    Push("[sg_Hit_ActivePlayer]r1\r3");
    Push("[sg_Svr_Replace]r1\r7\r1");
    // The countdown goes to both views: the wait view gets false and the play view gets the
    // entry's flag as true.
    EXPECT_EQ(calls, (std::vector<std::string>{"wait.SeatCountdown(2|15|500|false)", "play.Countdown(2|15|500|true)",
                                               "wait.WaitForStart(true|6|500)", "play.ActivePlayer(3)",
                                               "play.ServerReplace(7|true)"}));

    // A spectator's game does not mark the player as in a game.
    join.Seat = 5;
    MakeDoc();
    doc->BeginPlay(1, 2, 3, 4);
    EXPECT_EQ(GetInGameFlag(), 0);
    // Without views only the record changes.
    Push("[sg_Qiju_Join]r1\rann\r2\r1");
    EXPECT_EQ(data->Player(2)->GetName(), "ann");
}

TEST_F(TableDocTest, TheGameIdAndTheReplayLink) {
    {
        // The link is built before the document so the document finds it and hands it the table.
        // The link's scope ends before the last MakeDoc.
        test::FakeReplayLink link(calls);
        MakeDoc();
        EXPECT_EQ(link.Table, data.get());
        ShowViews();
        Push("[sg_QiJu_ID]r1\rg9");
        EXPECT_EQ(data->QijuId, "g9");
        EXPECT_EQ(calls,
                  (std::vector<std::string>{"play.GameIdChanged", "wait.GameIdChanged", "link.FormatStartLines"}));

        // While the replay player plays, the replay messages only set its flag.
        link.Playing = true;
        calls.clear();
        Push("[sg_Pai_Pu]Start");
        Push("[sg_Pai_Pu]x");
        // While the link is playing, "Start" sets its flag to true and any other text sets it to
        // false, without changing the document's running state.
        EXPECT_EQ(calls, (std::vector<std::string>{"link.SetPaiPuFlag(true)", "link.SetPaiPuFlag(false)"}));
        EXPECT_EQ(doc->GetPaiPuRunning(), 0);

        link.Playing = false;
        calls.clear();
        Push("[sg_Pai_Pu]Start");
        EXPECT_EQ(doc->GetPaiPuRunning(), 1);
        // A view set while a replay runs starts inactive.
        doc->SetPlayView(&play);
        Push("[sg_Pai_Pu]start");
        EXPECT_EQ(doc->GetPaiPuRunning(), 0);
        // Starting the replay deactivates the play view. A view set during the replay is
        // deactivated and then given its callbacks, and ending the replay activates it again.
        EXPECT_EQ(calls, (std::vector<std::string>{"play.SetActive(false)", "play.SetActive(false)",
                                                   "play.SetCallbacks", "play.SetActive(true)"}));
        calls.clear();
        doc.reset();
        // Freeing the document detaches the table from the link.
        EXPECT_EQ(calls, std::vector<std::string>{"link.SetTable(null)"});
        EXPECT_EQ(link.Table, nullptr);
    }
    // Without a replay object the table works alone.
    MakeDoc();
    Push("[sg_QiJu_ID]r1\rg10");
    EXPECT_EQ(data->QijuId, "g10");
}

TEST_F(TableDocTest, TheViewsAreHandedTheirCommandsInOrder) {
    ShowViews();
    // The tab in the chat text is sent as a space. Each callback builds its command with the
    // "0000" prefix and \r between the fields.
    play.Callbacks.Chat("r1", "bob", "a\tb");
    play.Callbacks.ConsortiaChat("t", "x");
    play.Callbacks.GroupChat("t", "y");
    play.Callbacks.ChannelChat("t", "z", 5);
    play.Callbacks.QijuPlayerOut("r1", "me", 1);
    play.Callbacks.ChooseSeat("r1", 2, 3);
    // Sending the start sets the in-game flag.
    wait.Callbacks.QijuStart("r1", 1);
    EXPECT_EQ(GetInGameFlag(), 1);
    EXPECT_EQ(sent.Texts, (std::vector<std::string>{"0000[cg_Chat]r1\rbob\ra b", "0000[c_Consortia_Chat]t\rx",
                                                    "0000[c_Group_Chat]t\ry", "0000[c_Channel_Chat]t\rz\r5",
                                                    "0000[cg_Qiju_PlayerOut]r1\rme\r1", "0000[cg_Choose_Seat]r1\r2\r3",
                                                    "0000[cg_Qiju_Start]r1\r1"}));
    // The lock callbacks act on the dispatcher's generic lock count, whichever view calls them.
    play.Callbacks.GenericLock();
    EXPECT_EQ(dispatcher->GetGenericLockCount(), 1);
    wait.Callbacks.GenericUnlock();
    EXPECT_EQ(dispatcher->GetGenericLockCount(), 0);

    sent.Texts.clear();
    // A force close is sent only once the game has started, so the first call sends nothing.
    doc->ForceClose();
    data->Started = 1;
    doc->ForceClose();
    EXPECT_EQ(sent.Texts, std::vector<std::string>{"0000[cg_Force_Close]"});
}

TEST_F(TableDocTest, SwapRoomMovesTheOwnPlayerAndSaysSo) {
    ShowViews();
    Push("[sg_Qiju_Join]r1\rann\r0\r1");
    data->QijuId = "g";
    // The swap comes as a message of the room being left, so the room id is set to match it first.
    data->SetRoomId("101");  // a swap is the message of the room it leaves
    calls.clear();
    // The own player moves to room 205, seat 2. The other seated player is dropped and the game id
    // cleared, and the chat line is both shown and stored in the chat list.
    Push("[sg_Swap_Room]101\r205\r2");
    EXPECT_EQ(data->RoomId, "205");
    EXPECT_EQ(data->MySeat(), 2);
    EXPECT_EQ(data->SeatOf("ann"), -1);
    EXPECT_EQ(data->QijuId, "");
    const std::string line =
        "轮回旋转，您的对手更换！  {\\\\style=\\c$98ACA5}您从原来的{\\\\style=\\c$00FFFF}101{//}房间转换到了现在的"
        "{\\\\style=\\c$00FFFF}205{//}房间。{//}";
    EXPECT_EQ(calls, (std::vector<std::string>{"play.ChatLine(||" + line + "|0|false)", "play.Redraw", "wait.Redraw"}));
    ASSERT_EQ(chat.Count(), 1);
    EXPECT_EQ(chat.Items(0).Text, line);

    calls.clear();
    // A swap into the same room gives only the short line.
    Push("[sg_Swap_Room]205\r205\r0");
    EXPECT_EQ(calls.front(), "play.ChatLine(||轮回旋转，您的对手更换！|0|false)");
    EXPECT_EQ(data->MySeat(), 0);
    // Room ids holding markup show as text.
    calls.clear();
    data->SetRoomId("{\\\\x=1}");
    // Markup in room ids must not reach the line as markup, so neither the opening tag nor an
    // extra closing tag may appear.
    Push("[sg_Swap_Room]{\\\\x=1}\r{//}\r0");
    EXPECT_EQ(calls.front().find("{\\\\x"), std::string::npos);
    EXPECT_EQ(calls.front().find("房间。{//}{//}"), std::string::npos);

    // A spectator that is not in the table's seats is not moved.
    data->MyName = "ghost";
    data->SetRoomId("1");
    Push("[sg_Swap_Room]1\r2\r1");
    EXPECT_EQ(data->SeatOf("ghost"), -1);
}

TEST_F(TableDocTest, ChatRouting) {
    Push("[sg_Qiju_Join]r1\rann\r2\r1");
    doc->SetWaitView(&wait);
    calls.clear();
    struct Case {
        const char* text;
        const char* line;  // "" for dropped
    } cases[] = {
        {"[sg_Chat]r1\rtroll\rme\rhi\r1", ""},                              // the blacklist folds letter case
        {"[sg_Chat]r1\rann\rme\ra\r1", "wait.ChatLine(ann|me|a|1|false)"},  // both seated
        {"[sg_Chat]r1\rzed\rme\rb\r2", "wait.ChatLine(zed|me|b|2|true)"},
        {"[sg_Chat]r1\rzed\rzed\rc\r2", "wait.ChatLine(zed|zed|c|2|false)"},
        {"[sg_Chat]r1\r\rme\rd\r1", "wait.ChatLine(|me|d|1|false)"},
        {"[s_Channel_Chat]zed\r\re\r9", "wait.ChatLine(zed||e|9|false)"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        Push(c.text);
        if (*c.line) expected.push_back(c.line);
    }
    EXPECT_EQ(calls, expected);
    // The five lines that were not dropped are stored in the chat list.
    EXPECT_EQ(chat.Count(), 5);
    // Chat names are kept once each, in the order first seen. The empty sender is not added.
    ASSERT_EQ(chatNames.Count(), 3u);
    EXPECT_EQ(chatNames[0], "ann");
    EXPECT_EQ(chatNames[1], "me");
    EXPECT_EQ(chatNames[2], "zed");

    // The play view takes the lines once it is there.
    doc->SetPlayView(&play);
    calls.clear();
    Push("[s_Group_Chat]zed\rme\rf");
    EXPECT_EQ(calls, std::vector<std::string>{"play.ChatLine(zed|me|f|3|true)"});

    // A blacklisted player at the table is pointed out, with the name as text.
    friends.BadMen.push_back("{//}x");
    calls.clear();
    Push("[sg_Qiju_Join]r1\r{//}x\r3\r0");
    // The third call after the join is the chat line naming the blacklisted player, with the
    // name's markup removed.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].find("{//}"), std::string::npos);
    EXPECT_EQ(calls[2].rfind("play.ChatLine(||同桌玩家“", 0), 0u);
    // Oneself is never pointed out.
    friends.BadMen.push_back("ME");
    calls.clear();
    Push("[sg_Qiju_Join]r1\rme\r1\r0");
    EXPECT_EQ(calls, (std::vector<std::string>{"play.Redraw", "wait.Redraw"}));
}

TEST_F(TableDocTest, FriendAndBlacklistBoxes) {
    struct Case {
        const char* operation;
        const char* name;
        bool answer;
        std::vector<std::string> boxes;  // "N:" notice, "Q:" confirmation
        // Adding a blacklisted name, the self check and the manager check all fold case. A friend
        // gets a second question. A command is sent only when every question is answered OK, and a
        // manager cannot be deleted from friends even after confirming.
        std::vector<std::string> sent;
    } cases[] = {
        {"AddBadMan", "", true, {"N:要拉入黑名单中的玩家名称不能为空。"}, {}},
        {"AddBadMan", "<所有人>", true, {"N:要拉入黑名单中的玩家名称不能为空。"}, {}},
        {"AddBadMan", "ME", true, {"N:不能把自己拉入黑名单中！"}, {}},
        {"AddBadMan", "troll", true, {"N:玩家“troll”已经在您的黑名单中！"}, {}},
        {"AddBadMan", "BOSS", true, {"N:不能将管理员拉入到黑名单中。"}, {}},
        {"AddBadMan",
         "zed",
         false,
         {"Q:您确定要将“zed”拉入到黑名单中吗？确定后该玩家发送给你的聊天消息将会被屏蔽！"},
         {}},
        {"AddBadMan",
         "zed",
         true,
         {"Q:您确定要将“zed”拉入到黑名单中吗？确定后该玩家发送给你的聊天消息将会被屏蔽！"},
         {"0000[ch_BadMans_Add]zed"}},
        {"AddBadMan",
         "Pal",
         true,
         {"Q:您确定要将“Pal”拉入到黑名单中吗？确定后该玩家发送给你的聊天消息将会被屏蔽！",
          "Q:玩家“Pal”是您的好友，您确定要将他拉入到黑名单中吗？"},
         {"0000[ch_BadMans_Add]Pal"}},
        {"DeleteBadMan", "", true, {"N:请先选择您想从黑名单中删除的玩家。"}, {}},
        {"DeleteBadMan", "zed", true, {"N:黑名单中没有找到玩家“zed”。"}, {}},
        {"DeleteBadMan", "TROLL", false, {"Q:您确定要将“TROLL”从黑名单中删除吗？"}, {}},
        {"DeleteBadMan", "TROLL", true, {"Q:您确定要将“TROLL”从黑名单中删除吗？"}, {"0000[ch_BadMans_Delete]TROLL"}},
        {"AddFriend", "", true, {"N:好友名称不能为空！"}, {}},
        {"AddFriend", "<所有人>", true, {"N:好友名称不能为空！"}, {}},
        {"AddFriend", "PAL", true, {"N:玩家“PAL”已经是您的好友！"}, {}},
        {"AddFriend", "zed", true, {}, {"0000[ch_Friends_Add]zed"}},
        {"DeleteFriend", "", true, {"N:请先选择您想删除的好友。"}, {}},
        {"DeleteFriend", "pal", false, {"Q:您确定要将“pal”从好友名单中删除吗？"}, {}},
        {"DeleteFriend", "pal", true, {"Q:您确定要将“pal”从好友名单中删除吗？"}, {"0000[ch_Friends_Delete]pal"}},
        {"DeleteFriend", "boss", true, {"Q:您确定要将“boss”从好友名单中删除吗？", "N:不能删除管理员。"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.name);
        display.Boxes.clear();
        display.Answer = c.answer;
        sent.Texts.clear();
        const std::string op = c.operation;
        if (op == "AddBadMan") doc->AddBadMan(c.name);
        if (op == "DeleteBadMan") doc->DeleteBadMan(c.name);
        if (op == "AddFriend") doc->AddFriend(c.name);
        if (op == "DeleteFriend") doc->DeleteFriend(c.name);
        std::vector<std::string> boxes;
        for (const auto& box : display.Boxes) {
            // Notices are timed messages of 5000 ms; questions are timed confirms of 15000 ms
            // whose default is Cancel.
            if (box.Kind == "timed message") {
                EXPECT_EQ(box.Ms, 5000u);
                boxes.push_back("N:" + box.Text);
            } else {
                EXPECT_EQ(box.Kind, "timed confirm");
                EXPECT_EQ(box.Ms, 15000u);
                EXPECT_FALSE(box.DefaultOk);
                boxes.push_back("Q:" + box.Text);
            }
        }
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(sent.Texts, c.sent);
    }

    // Cancel at the second question sends nothing; a time-out is a Cancel.
    sent.Texts.clear();
    display.Boxes.clear();
    display.Answer = true;
    // The hook runs while each box is shown, and it turns the answer to Cancel from the second box
    // on.
    display.During = [&] { display.Answer = display.Boxes.size() < 2; };
    doc->AddBadMan("pal");
    EXPECT_EQ(display.Boxes.size(), 2u);
    display.During = nullptr;
    // A box that times out takes its default, which for confirms is Cancel, so nothing is sent.
    display.AnswerTimedWithDefault = true;
    doc->DeleteFriend("pal");
    EXPECT_TRUE(sent.Texts.empty());

    // A table freed while its box shows sends nothing and touches nothing.
    display.AnswerTimedWithDefault = false;
    // The hook frees the document while its box is shown; the call must then return without
    // touching it or sending anything.
    display.During = [&] { doc.reset(); };
    doc->AddBadMan("pal");
    EXPECT_EQ(doc, nullptr);
    // The hook is still set, so the new document is also freed during its box and the delete sends
    // nothing.
    MakeDoc();
    doc->DeleteFriend("pal");
    EXPECT_TRUE(sent.Texts.empty());
}

TEST_F(TableDocTest, ClosingTheTableKeepsOneLockForTheOwner) {
    // The hall hands the table over under a lock; the table messages wait for it.
    dispatcher->Lock();
    ShowViews();
    Push("[sg_Qiju_Join]r1\rann\r2\r1");
    Push("[sg_Qiju_PlayerOut]r1\r1");
    Push("[sg_Chat]r1\rann\rme\rlate\r1");
    EXPECT_TRUE(calls.empty());
    // UnlockMessages releases the hall's lock. The own player's PlayerOut then closes the table,
    // seeing three locks while it runs.
    doc->UnlockMessages();
    loop.ProcessMessages();
    EXPECT_EQ(doc->LocksInPlayerOut, 3);
    // The late chat waits behind the close's locks; the close itself has run.
    EXPECT_EQ(dispatcher->GetLockCount(), 1);
    EXPECT_EQ(doc->FinishCount, 1);
    EXPECT_EQ(doc->GetPlayView(), nullptr);
    EXPECT_EQ(doc->GetWaitView(), nullptr);
    // A second close changes nothing.
    doc->CloseTable();
    doc->PlayerOut(1);
    loop.ProcessMessages();
    EXPECT_EQ(dispatcher->GetLockCount(), 1);
    EXPECT_EQ(doc->FinishCount, 1);

    doc.reset();
    dispatcher->Unlock();
    loop.ProcessMessages();
    EXPECT_EQ(dispatcher->GetLockCount(), 0);
    EXPECT_EQ(dispatcher->GetQueueLength(), 0u);
    // Once the document is gone the chat finds no handler, which the error log records.
    EXPECT_NE(folder.Read("cError.log").find(" DisposeMessage Error no DisposeProc:[sg_Chat]"), std::string::npos);
}

TEST_F(TableDocTest, ATableFreedBeforeItsCloseGivesItsLockBack) {
    dispatcher->Lock();
    doc->UnlockMessages();
    dispatcher->PushMessage("[sg_Qiju_PlayerOut]r1\r1");
    // The handler runs; the document is freed before its posted close arrives.
    ASSERT_TRUE(loop.RunModal([&] { return doc->LocksInPlayerOut >= 0; }));
    EXPECT_EQ(doc->LocksInPlayerOut, 3);
    EXPECT_EQ(doc->FinishCount, 0);
    doc.reset();
    // Freeing the document before its close still gives back its extra locks, leaving the one for
    // the owner.
    loop.ProcessMessages();
    EXPECT_EQ(dispatcher->GetLockCount(), 1);
    dispatcher->Unlock();
    EXPECT_EQ(dispatcher->GetLockCount(), 0);

    // And with the dispatcher gone first, the document frees quietly.
    MakeDoc();
    doc->CloseTable();
    // The dispatcher is freed before the document, and freeing the document afterwards must work
    // without it.
    dispatcher.reset();
    doc.reset();
}

// Fills the loop's bounded queue from inside a handler, as a busy hall would.
struct QueueFiller {
    platform::HiddenWindow* Window = nullptr;
    void Fill(const std::vector<std::string>&, uint32_t) {
        // Posts until the bounded queue refuses, so the next post from the close fails.
        while (Window->Post(1, 0, 0)) {
        }
    }
};

TEST_F(TableDocTest, ARefusedCloseIsRetriedFromATimerAndTheTableStillCloses) {
    doc.reset();
    dispatcher.reset();
    // A loop holding four messages, so the filler can fill its queue from inside a handler.
    platform::MessageLoop small(clock, 4);
    dispatcher = std::make_unique<TDispatcher>(clock);
    MakeDoc();
    ShowViews();
    int others = 0;
    platform::HiddenWindow window([&](platform::Message&) { ++others; });
    QueueFiller filler{&window};
    dispatcher->RegisterHandler("[fill]", TDisposeProc::Of<&QueueFiller::Fill>(&filler));
    dispatcher->PushMessage("[fill]");
    dispatcher->PushMessage("[sg_Qiju_PlayerOut]r1\r1");
    small.ProcessMessages();
    // The close's post found the queue full; its timer comes after what waited.
    EXPECT_EQ(doc->LocksInPlayerOut, 3);
    EXPECT_GT(others, 0);
    EXPECT_EQ(doc->FinishCount, 0);
    // After one minimum timer interval the retry timer runs the close, leaving one lock and no
    // views.
    clock.Advance(platform::kMinTimerIntervalMs);
    small.ProcessMessages();
    EXPECT_EQ(doc->FinishCount, 1);
    EXPECT_EQ(dispatcher->GetLockCount(), 1);
    EXPECT_EQ(doc->GetPlayView(), nullptr);
    // Once: the timer went with the close.
    clock.Advance(platform::kMinTimerIntervalMs * 10);
    small.ProcessMessages();
    EXPECT_EQ(doc->FinishCount, 1);
    EXPECT_EQ(dispatcher->GetLockCount(), 1);
    doc.reset();
    dispatcher.reset();
}

}  // namespace
}  // namespace morvek

namespace morvek {
namespace {

struct FlagAtSend {
    std::vector<std::string> Texts;
    // Adds the in-game flag as it is at send time, after " @".
    void Send(const std::string& text) { Texts.push_back(text + " @" + std::to_string(GetInGameFlag())); }
};

TEST(TableCommandTest, TheBuildersTexts) {
    SetInGameFlag(0);
    FlagAtSend sink;
    TGameCommand_Base command;
    command.OnSend = TSendEvent::Of<&FlagAtSend::Send>(&sink);
    // QijuStart sets the in-game flag before its text goes out. Since nothing clears it, every
    // later text also shows @1.
    command.QijuStart("r1", 2);
    command.ForceClose();
    command.Chat("r1", "bob", "a\tb");
    command.QijuPlayerOut("r1", "me", 2);
    command.SvrReplace("r1", 3, 1);
    command.ChooseSeat("r1", -1, 4);
    TConsortiaCommand guild;
    guild.OnSend = TSendEvent::Of<&FlagAtSend::Send>(&sink);
    // The boolean is sent as 0 or 1.
    guild.ConsortiaReplyInvite("a", "b", "c", false);
    guild.ConsortiaReplyInvite("a", "b", "c", true);
    // The player is in a game before the start goes out.
    EXPECT_EQ(sink.Texts, (std::vector<std::string>{
                              "0000[cg_Qiju_Start]r1\r2 @1", "0000[cg_Force_Close] @1", "0000[cg_Chat]r1\rbob\ra b @1",
                              "0000[cg_Qiju_PlayerOut]r1\rme\r2 @1", "0000[cg_Svr_Replace]r1\r3\r1 @1",
                              "0000[cg_Choose_Seat]r1\r-1\r4 @1", "0000[c_Consortia_ReplyInvite]a\rb\rc\r0 @1",
                              "0000[c_Consortia_ReplyInvite]a\rb\rc\r1 @1"}));
    // The flag is global and QijuStart left it at 1, so it is cleared for the tests that follow.
    SetInGameFlag(0);
}

}  // namespace
}  // namespace morvek
