/*
 * Tests drive one TRoomDoc through text frames pushed into its dispatcher and check what it does
 * to the table data, the lock counts, the recorded screen calls and the frames it sends. The
 * fixture works in a temp folder with a fake clock at tick 77. Make seats the document and three
 * named users, then starts it and gives back the hall's lock. Push, Screen and Take then feed one
 * frame and collect the screen calls it caused. The parameterised end tests follow a game end:
 * messages held, the screen rebuilt, held messages replayed.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "net/DebugWriteLog.h"
#include "net/Dispatcher.h"
#include "platform/DebugOutput.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "table/InRoomDoc.h"
#include "tests/support/RecordingPaiRoomScreen.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

using Calls = std::vector<std::string>;

// One table document on a fake-clock loop and a dispatcher that the hall has locked while it
// hands the table over; every frame the document sends is kept, every screen call recorded.
class RoomDocTest : public ::testing::Test {
protected:
    // The working folder is switched to the temp folder because the debug log and cError.log are
    // written to, and read back from, the current folder.
    RoomDocTest() {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        // Tick 77 turns up in every value the document stamps from the clock, such as
        // ShowLiangPaiQuestionSelect(2|77|15000) and the mission Stamp.
        clock.SetTickCount(77);
    }
    // The document gets the dispatcher as a raw pointer, so it must go first. Its destruction also
    // writes LocalCfg (see the last test), so the config is freed only after it.
    ~RoomDocTest() override {
        doc.reset();
        dispatcher.reset();
        std::filesystem::current_path(old_);
        FreeLocalCfg();
    }

    // The document at seat mySeat, three others seated, the hand-over lock given back after Start.
    void Make(int32_t mySeat = 0, bool start = true) {
        // Room "101" matches the room field of every frame the tests push.
        join.RoomId = "101";
        join.Seat = mySeat;
        join.User.Name = "me";
        join.Mission = &mission;
        // Stands in for the hall's hand-over lock. Start leaves it held, and only UnlockMessages
        // drops the count back to 0.
        dispatcher->Lock();
        doc = std::make_unique<TRoomDoc>(nullptr, nullptr, dispatcher.get(), TSendEvent::Of<&RoomDocTest::Sent>(this),
                                         nullptr, join, factory.Factory(), clock);
        // The three names fill the other seats in seat order. With mySeat 0 they are ann at 1, bob
        // at 2 and cid at 3. With mySeat 1 they are ann at 0, bob at 2 and cid at 3.
        const char* names[] = {"ann", "bob", "cid"};
        int32_t next = 0;
        for (int32_t seat = 0; seat < 4; ++seat) {
            if (seat == mySeat) continue;
            TtagUser user;
            user.Name = names[next++];
            doc->Table().SetSeatUser(seat, user);
        }
        // With start false the document exists but has built no screen, and the lock count is
        // still 1.
        if (!start) return;
        doc->Start();
        doc->UnlockMessages();
        // Clearing here leaves the build sequence out, so tests see only calls caused by later
        // messages.
        calls.clear();
    }

    // The "0000" prefix is the same one the document puts on the frames it sends. Running the loop
    // handles every queued message that no lock holds back.
    void Push(const std::string& text) {
        dispatcher->PushMessage("0000" + text);
        loop.ProcessMessages();
    }
    Calls Take() {
        Calls taken = calls;
        calls.clear();
        return taken;
    }
    // Clearing first means the result holds only the calls caused by this one message.
    Calls Screen(const std::string& text) {
        calls.clear();
        Push(text);
        return Take();
    }
    int32_t Locks() const { return dispatcher->GetLockCount(); }
    TPaiShiData& Table() { return doc->Table(); }
    // This is the listener held by the screen built last, so after a rebuild it refers to the new
    // screen.
    IPaiRoomListener& Commands() { return *factory.Last->Listener; }
    void Sent(const std::string& frame) { frames.push_back(frame); }

    // The file name is built from the debug-log prefix, "c" and today's local date as
    // year_month_day. An empty string means no debug line was written today.
    std::string DebugLog() const {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char day[16];
        std::strftime(day, sizeof day, "%Y_%m_%d", &local);
        const std::string name = GetDebugLogPrefix() + "c" + day + ".log";
        return folder.Exists(name) ? folder.Read(name) : "";
    }

    // Members start in declaration order. The clock therefore exists before the loop and
    // dispatcher that take it, and calls exists before the factory that records into it.
    test::TempFolder folder;
    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    std::unique_ptr<TDispatcher> dispatcher = std::make_unique<TDispatcher>(clock);
    TNewPlayerMissionData mission;
    TtagJoinSelf join;
    Calls calls;
    test::RecordingScreenFactory factory{calls};
    Calls frames;
    std::unique_ptr<TRoomDoc> doc;

private:
    std::filesystem::path old_;
};

// The exact call order of one build. play.SetActive(true) and play.SetCallbacks occur twice, once
// before and once after screen.Start. The rebuild after a game end repeats the whole list.
const Calls kBuild = {"factory.Build", "play.SetActive(true)", "play.SetCallbacks", "wait.SetCallbacks",
                      "screen.Start",  "play.SetActive(true)", "play.SetCallbacks", "screen.SetDocInterface",
                      "play.Redraw",   "wait.Redraw"};

// Start alone does not release the hand-over lock. The views the document reports are the ones on
// the screen the factory just built.
TEST_F(RoomDocTest, StartBuildsTheScreenAndAttachesThePlayViewTwice) {
    Make(0, false);
    EXPECT_EQ(Locks(), 1);  // the hall's hand-over lock
    doc->Start();
    EXPECT_EQ(calls, kBuild);
    EXPECT_EQ(Locks(), 1);
    doc->UnlockMessages();
    EXPECT_EQ(Locks(), 0);
    EXPECT_EQ(doc->GetPlayView(), &factory.Last->Play);
    EXPECT_EQ(doc->GetWaitView(), &factory.Last->Wait);
}

// The factory's exception passes out of Start unchanged. The hall's lock stays at 1, and no table
// process is left behind.
TEST_F(RoomDocTest, AFactoryThatRaisesLeavesTheLockCountAsItWas) {
    Make(0, false);
    factory.Raise = true;
    EXPECT_THROW(doc->Start(), std::runtime_error);
    EXPECT_EQ(Locks(), 1);
    EXPECT_EQ(doc->GetTableProcess(), nullptr);
    doc->UnlockMessages();
    EXPECT_EQ(Locks(), 0);
}

// Each of the first three hands sets state 4, zeroes the counter and stores the cards without any
// screen call. The fourth hand (seat 3) shows the deal, resets the dealt count and clears SeatList
// and BaseCards.
TEST_F(RoomDocTest, TheDealStartsWithTheFourthHandOnly) {
    LocalCfg().IsWriteDebugLog = true;
    Make();
    Table().SetBaseCards({1, 2});
    // SeatList is given an entry here so that its clearing by the fourth hand can be seen.
    Table().AddSeat(2);
    for (int32_t seat = 0; seat < 3; ++seat) {
        Table().Players(seat).SetCounter(9);
        EXPECT_EQ(Screen("[sg_Fa_Pai]101\r" + std::to_string(seat) + "\r5\r54"), Calls{});
        EXPECT_EQ(Table().Players(seat).State, 4);
        EXPECT_EQ(Table().Players(seat).Counter, 0);
        EXPECT_EQ(Table().Players(seat).PaiInfo().Cards, (TCardNoArray{5, 54}));
    }
    EXPECT_EQ(doc->GetDealtCount(), 3);

    // A seat the handlers let through but this four-seat table does not have.
    EXPECT_EQ(Screen("[sg_Fa_Pai]101\r7\r5"), Calls{});
    EXPECT_EQ(doc->GetDealtCount(), 3);
    EXPECT_NE(DebugLog().find("HandDealt ignored: seat 7"), std::string::npos);

    EXPECT_EQ(Screen("[sg_Fa_Pai]101\r3\r1"), Calls{"screen.ShowDeal"});
    EXPECT_EQ(doc->GetDealtCount(), 0);
    EXPECT_TRUE(Table().SeatList.empty());
    EXPECT_TRUE(Table().BaseCards.empty());
    EXPECT_EQ(Locks(), 0);
}

// A spectator's record makes the table's player list longer, but seats of play stay 0 to 3: a deal,
// a play, a money change or a score for seat 4 or 63 is refused with one debug line each.
TEST_F(RoomDocTest, ASeatedSpectatorGetsNoHandMoneyPlayOrScore) {
    LocalCfg().IsWriteDebugLog = true;
    Make();
    for (int32_t seat : {4, 63}) {
        TtagUser spectator;
        spectator.Name = "spec" + std::to_string(seat);
        Table().SetSeatUser(seat, spectator);
    }
    // Seating a user at 63 grows the player list to 64 records, so a player record exists for seat
    // 4 and seat 63 even though play uses seats 0 to 3.
    ASSERT_EQ(Table().PlayerCount(), 64);
    Table().Players(4).SetMoney(50);
    Table().Players(0).PaiInfo().SetCards({5, 6, 7});
    const struct {
        std::string text;
        const char* refusal;
    } rows[] = {
        {"[sg_Fa_Pai]101\r4\r9", "HandDealt ignored: seat 4"},
        {"[sg_Fa_Pai]101\r63\r9", "HandDealt ignored: seat 63"},
        {"[sg_Xia_Yu]101\r4;-20", "MoneyChanged ignored: seat 4"},
        {"[sg_Xia_Yu]101\r0;5;63;7", "MoneyChanged ignored: seat 63"},
        {"[sg_Da_Pai]101\r4\r5;6\r0", "CardsPlayed ignored: seat 4"},
        {"[sg_Da_Pai_Select]101\r4\r0\rr\r1\rR02", "AskToPlay ignored: seat 4"},
        {"[sg_Null_Pai]101\r63", "PlayerPassed ignored: seat 63"},
        {"[sg_Achievement]101\r4\r3", "AchievementChanged ignored: seat 4"},
        {"[sg_Win_Fan]101\r4\r1\r1\r1;0;1;0", "RoundResult ignored: seat 4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Only the part of the log added by this frame is searched. The second check then finds no
        // other refusal after the expected one, so each frame logs exactly one line.
        const size_t before = DebugLog().size();
        EXPECT_EQ(Screen(row.text), Calls{});
        const std::string added = DebugLog().substr(before);
        const size_t line = added.find(row.refusal);
        EXPECT_NE(line, std::string::npos) << added;
        EXPECT_EQ(added.find(" ignored: ", line + std::string(row.refusal).size()), std::string::npos)
            << "one line: " << added;
    }
    EXPECT_EQ(doc->GetDealtCount(), 0);
    EXPECT_EQ(Table().Players(4).GetMoney(), 50);
    // The refused "0;5;63;7" also carried +5 for seat 0, so one bad seat drops the whole money
    // change, not just its own pair.
    EXPECT_EQ(Table().Players(0).GetMoney(), 0);
    EXPECT_EQ(Table().Players(0).PaiInfo().Cards, (TCardNoArray{5, 6, 7}));
    EXPECT_EQ(Table().Players(4).Counter, 0);
    // ResultSeat still at -1 shows the refused sg_Win_Fan left the round result untouched.
    EXPECT_EQ(Table().ResultSeat, -1);
    EXPECT_EQ(Table().OwnTeamWins, 0);
    // The four real hands still start the deal, with the fourth and not before.
    for (int32_t seat = 0; seat < 3; ++seat)
        EXPECT_EQ(Screen("[sg_Fa_Pai]101\r" + std::to_string(seat) + "\r1"), Calls{});
    EXPECT_EQ(Screen("[sg_Fa_Pai]101\r3\r1"), Calls{"screen.ShowDeal"});
    EXPECT_EQ(Locks(), 0);
}

// The ask for seat 1 is not this document's seat, so it neither shows a turn nor stores its round
// text. Only the ask for seat 0 enables the turn and stores "round".
TEST_F(RoomDocTest, OnlyTheOwnDecidingSeatGetsTheTurn) {
    Make();
    Table().SetRoundText("old");
    EXPECT_EQ(Screen("[sg_Da_Pai_Select]101\r1\r2\rround\r2\rR02|B5|YYYZ|R01A"), Calls{});
    EXPECT_EQ(Table().RoundText, "old");
    EXPECT_EQ(Screen("[sg_Da_Pai_Select]101\r0\r2\rround\r2\rR02|B5|YYYZ|R01A"),
              Calls{"screen.EnableTurn(0|2|true|4) round=round"});
}

// Each value belongs to one seat, and a team is a seat plus the seat two along. At mySeat 0,
// "30;0;20;0" gives own 30+20=50 and other 0. At mySeat 1 the same values give own 0 and other 50.
// In the fourth case own 0 and other 18 still give a win, and in the sixth, with the third field
// 0, 50 to 0 gives none. So OwnTeamWins does not follow the higher total alone.
TEST_F(RoomDocTest, RoundResultAddsTheTeamsAndDecidesTheWinner) {
    struct Case {
        int32_t mySeat;
        const char* fields;  // seat, kind, final, values
        int32_t own, other;
        uint8_t wins;
    };
    const Case cases[] = {
        {0, "2\r0\r1\r30;0;20;0", 50, 0, 1},
        {1, "2\r0\r1\r30;0;20;0", 0, 50, 0},
        {0, "2\r0\r1\r10;10;10;10", 20, 20, 0},
        {0, "2\r1\r1\r0;9;0;9", 0, 18, 1},
        {0, "1\r1\r1\r9;0;9;0", 18, 0, 0},
        {0, "2\r0\r0\r30;0;20;0", 50, 0, 0},
        // One value per seat: values past the four seats count for no team.
        {0, "2\r0\r1\r30;0;20;0;100", 50, 0, 1},
        {0, "2\r0\r1\r0;10;0;0;20", 0, 10, 0},
        {1, "2\r0\r1\r0;5;0;5;-9;9;100;-100", 10, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // Each case needs a new document on a new dispatcher, because Make takes a lock and the
        // old document must be freed before its dispatcher.
        doc.reset();
        dispatcher = std::make_unique<TDispatcher>(clock);
        Make(c.mySeat);
        // Both are set so the check below can show that a round result clears the marked card and
        // all four position flags.
        Table().SetMarkedCard(13);
        Table().SetPositionFlag(1, 1);
        const Calls shown = Screen(std::string("[sg_Win_Fan]101\r") + c.fields);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind("screen.ShowRoundResult(", 0), 0u);
        EXPECT_EQ(Table().OwnTeamScore, c.own);
        EXPECT_EQ(Table().OtherTeamScore, c.other);
        EXPECT_EQ(Table().OwnTeamWins, c.wins);
        EXPECT_EQ(Table().MarkedCard, 0);
        EXPECT_EQ(Table().PositionFlags, (std::array<uint8_t, 4>{}));
    }
}

// While base cards are on the table an achievement only updates the counter. Without them it is
// also shown, with the third value true for 50 and false for -40.
TEST_F(RoomDocTest, AchievementAnimatesOnlyWithoutBaseCards) {
    Make();
    Table().SetBaseCards({1});
    EXPECT_EQ(Screen("[sg_Achievement]101\r3\r40"), Calls{});
    EXPECT_EQ(Table().Players(3).Counter, 40);
    Table().ClearBaseCards();
    EXPECT_EQ(Screen("[sg_Achievement]101\r3\r50"), Calls{"screen.ShowAchievement(3|50|true)"});
    EXPECT_EQ(Screen("[sg_Achievement]101\r3\r-40"), Calls{"screen.ShowAchievement(3|-40|false)"});
    EXPECT_EQ(Table().Players(3).Counter, -40);
}

// With the second field 0 the hand is stored silently, and its seat enters SeatList once even when
// the frame repeats. With 1 the hand is shown and stored, and SeatList does not change.
TEST_F(RoomDocTest, AShownHandIsStoredEitherWay) {
    Make();
    EXPECT_EQ(Screen("[sg_Hand_Pai]101\r1\r0\r0;0;5"), Calls{});
    EXPECT_EQ(Screen("[sg_Hand_Pai]101\r1\r0\r0;0;5"), Calls{});
    EXPECT_EQ(Table().SeatList, TIntegerArray{1});
    EXPECT_EQ(Table().Players(1).PaiInfo().Cards, (TCardNoArray{0, 0, 5}));
    EXPECT_EQ(Screen("[sg_Hand_Pai]101\r2\r1\r7;8"), Calls{"screen.ShowHandCards(2|true|[7;8])"});
    EXPECT_EQ(Table().Players(2).PaiInfo().Cards, (TCardNoArray{7, 8}));
    EXPECT_EQ(Table().SeatList, TIntegerArray{1});
}

// Worked trace: seat 0 has 100 + 5000000000 = 5000000100 and seat 1 has 0 - 5 = -5, a value past
// the 32-bit range. ShowMoneyChanges sees the old money and RefreshSeats the new. The fee of 7
// then comes off every seat: 5000000093, -12, -7, -7.
TEST_F(RoomDocTest, MoneyIsShownThenChangedThenRefreshed) {
    LocalCfg().IsWriteDebugLog = true;
    Make();
    Table().Players(0).SetMoney(100);
    EXPECT_EQ(Screen("[sg_Xia_Yu]101\r0;5000000000;1;-5"),
              (Calls{"screen.ShowMoneyChanges([0,5000000000;1,-5]) money=100,0,0,0",
                     "screen.RefreshSeats money=5000000100,-5,0,0"}));
    EXPECT_EQ(Screen("[sg_Win_None_SvMoney]7"), (Calls{"screen.ShowServiceFee(7) money=5000000100,-5,0,0",
                                                       "screen.RefreshSeats money=5000000093,-12,-7,-7"}));

    // Past the 64-bit range, or a seat the table does not have: nothing shows, nothing changes.
    Table().Players(2).SetMoney(std::numeric_limits<int64_t>::max() - 1);
    // Seat 2 at max-1 plus 5 would overflow, so the whole message is dropped and seat 0's +1 is
    // lost with it.
    EXPECT_EQ(Screen("[sg_Xia_Yu]101\r0;1;2;5"), Calls{});
    EXPECT_EQ(Table().Players(0).GetMoney(), 5000000093);
    EXPECT_EQ(Screen("[sg_Xia_Yu]101\r0;1;5;1"), Calls{});
    Table().Players(2).SetMoney(std::numeric_limits<int64_t>::min() + 1);
    // A fee of 2 from seat 2 at min+1 would overflow, so no seat pays, seat 0 included.
    EXPECT_EQ(Screen("[sg_Win_None_SvMoney]2"), Calls{});
    EXPECT_EQ(Table().Players(0).GetMoney(), 5000000093);
    EXPECT_NE(DebugLog().find("MoneyChanged ignored: seat 2 would overflow"), std::string::npos);
    EXPECT_NE(DebugLog().find("MoneyChanged ignored: seat 5 not at this table"), std::string::npos);
    EXPECT_NE(DebugLog().find("ServiceFeeCharged ignored: seat 2 would overflow"), std::string::npos);
    EXPECT_EQ(Locks(), 0);
}

// Each row is one frame and the screen calls it must cause. The checks after the loop show the
// table data the rows changed without a screen call, such as the sg_Fan_Pai marked card and the
// sg_Base_Pai base cards.
TEST_F(RoomDocTest, TheOtherGameMessagesReachTheScreen) {
    Make();
    struct Row {
        const char* text;
        Calls calls;
    };
    const Row rows[] = {
        {"[sg_Fan_Pai]101\r13", {}},
        {"[sg_Dun]101\r2\r8\r1;2;3", {"screen.ShowDun(2|8|[1;2;3])"}},
        {"[sg_Da_Pai]101\r3\r40;1\r-9", {"screen.ShowPlayedCards(3|[40;1])"}},
        {"[sg_Da_Pai_Result]101\r9\r5\r7;7", {"screen.ClearPlayedCards"}},
        {"[sg_Null_Pai]101\r2", {"screen.ShowPass(2)"}},
        {"[sg_CardCount_Hint]101\r1\r0\r6", {"screen.ShowCardCountHint(1|0|6)"}},
        {"[sg_CardCount_Hint]101\r1\r1\r9", {"screen.ShowCardCountHint(1|1|9)"}},
        {"[sg_Pai_Fen]101\r25", {"screen.ShowPoints(25)"}},
        {"[sg_Liang_Pai_Question_Select]101\r2\r15000", {"screen.ShowLiangPaiQuestionSelect(2|77|15000)"}},
        {"[sg_Liang_Pai_Question]101\r0\r3", {"screen.ShowLiangPaiQuestion(0|3)"}},
        {"[sg_Liang_Pai_Select]101\r1\r-1", {"screen.ShowLiangPaiSelect(1|77|-1)"}},
        {"[sg_Liang_Pai]101\r3", {"screen.ShowLiangPaiAnswer(3)", "play.Redraw", "wait.Redraw"}},
        {"[sg_Pop_Question]101\r1\r9", {"screen.ShowPopQuestion(1|9)"}},
        {"[sg_Pop_Answer]101\r2\r10", {"screen.ShowPopAnswer(2|10)"}},
        {"[sg_Base_Pai]101\r9;10;11", {}},
        {"[s_Consortia_Invite]<b>a</b>\rg\rc\rd", {"screen.ShowConsortiaInvite(<b>a</b>|g|c|d)"}},
        // Seats this table does not have.
        {"[sg_Dun]101\r4\r8\r1", {}},
        {"[sg_Da_Pai]101\r5\r1\r0", {}},
        {"[sg_Null_Pai]101\r6", {}},
        {"[sg_Pop_Answer]101\r7\r1", {}},
        {"[sg_Liang_Pai]101\r4", {}},
    };
    // Seat 3 gets three hidden cards so that sg_Da_Pai for seat 3 has cards to remove.
    Table().Players(3).PaiInfo().SetCards({0, 0, 0});
    for (const Row& row : rows) EXPECT_EQ(Screen(row.text), row.calls) << row.text;
    EXPECT_EQ(Table().MarkedCard, 13);
    EXPECT_EQ(Table().Players(3).PaiInfo().CardCount(), 1);  // two hidden cards played
    EXPECT_EQ(Table().Players(1).State, 6);
    // Only the sg_Liang_Pai for seat 3 sets a flag. The later one for seat 4 is ignored.
    EXPECT_EQ(Table().PositionFlags, (std::array<uint8_t, 4>{0, 0, 0, 1}));
    EXPECT_EQ(Table().BaseCards, (TCardNoArray{9, 10, 11}));
    EXPECT_EQ(Locks(), 0);
}

// The flag index is 2 here, while the same frame set index 3 when this document sat at seat 0.
TEST_F(RoomDocTest, AShownCardMarksTheSeatsViewPositionNotItsNumber) {
    Make(1);
    EXPECT_EQ(Screen("[sg_Liang_Pai]101\r3"), (Calls{"screen.ShowLiangPaiAnswer(3)", "play.Redraw", "wait.Redraw"}));
    EXPECT_EQ(Table().PositionFlags, (std::array<uint8_t, 4>{0, 0, 1, 0}));  // seat 3 sits opposite seat 1
}

// With MakeNone the factory builds nothing. Every message still updates the table, and no end lock
// is taken for the two game ends.
TEST_F(RoomDocTest, WithoutAScreenOnlyTheTableDataChanges) {
    Make(0, false);
    factory.MakeNone = true;
    doc->Start();
    doc->UnlockMessages();
    calls.clear();
    for (int32_t seat = 0; seat < 4; ++seat) Push("[sg_Fa_Pai]101\r" + std::to_string(seat) + "\r1");
    Push("[sg_Hand_Pai]101\r2\r1\r7;8");
    Push("[sg_Xia_Yu]101\r1;9");
    Push("[sg_Win_Balance]101\r3\r0");
    Push("[sg_Win_None]101");
    EXPECT_EQ(calls, Calls{});
    EXPECT_EQ(Table().Players(2).PaiInfo().Cards, (TCardNoArray{7, 8}));
    EXPECT_EQ(Table().Players(1).GetMoney(), 9);
    EXPECT_EQ(Locks(), 0);
    EXPECT_FALSE(doc->EndLockHeld());
}

// The last call is wait.GameBegun, and by the time the test reads them all four seats are flagged
// ready.
TEST_F(RoomDocTest, BeginningAGameSetsEveryReadyFlagFirst) {
    Make();
    Push("[sg_Begin_Play]101\r1\r2\r3\r4");
    for (int32_t seat = 0; seat < 4; ++seat) EXPECT_EQ(Table().Player(seat)->Ready, 1) << seat;
    const Calls shown = Take();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "wait.GameBegun");
}

// The end of a game: both ends hold the dispatcher until the finished screen has been rebuilt.
class RoomDocEndTest : public RoomDocTest, public ::testing::WithParamInterface<const char*> {};

// The end message takes one lock, so the next two game messages stay queued. Finish posts one
// rebuild, and a repeat posts nothing. Running the loop rebuilds the screen, gives the lock back
// and then replays the held messages in arrival order.
TEST_P(RoomDocEndTest, TheEndHoldsMessagesUntilTheNextScreenIsBuilt) {
    Make();
    const std::string ending = GetParam();
    Push(ending);
    EXPECT_EQ(Locks(), 1);
    EXPECT_TRUE(doc->EndLockHeld());
    const Calls shown = Take();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), ending.find("Balance") != std::string::npos ? "screen.FinishGame" : "screen.ShowNoWinner");

    Push("[sg_Da_Pai]101\r1\r5\r0");
    Push("[sg_Null_Pai]101\r2");
    EXPECT_EQ(Take(), Calls{});
    // Both held frames are still in the dispatcher's queue rather than dropped.
    EXPECT_EQ(dispatcher->GetQueueCount(), 2);

    test::RecordingPaiRoomScreen* first = factory.Last;
    first->Finish();
    first->Finish();  // a second finish before the rebuild posts nothing
    EXPECT_EQ(Take(), Calls{});
    loop.ProcessMessages();
    Calls expected = kBuild;
    expected.push_back("screen.ShowPlayedCards(1|[5])");
    expected.push_back("screen.ShowPass(2)");
    EXPECT_EQ(Take(), expected);
    EXPECT_EQ(factory.Built, 2);
    EXPECT_EQ(Locks(), 0);
    EXPECT_FALSE(doc->EndLockHeld());
    EXPECT_EQ(dispatcher->GetQueueCount(), 0);
}

// One run ends with a winner (Balance, last call FinishGame) and one without (last call
// ShowNoWinner).
INSTANTIATE_TEST_SUITE_P(Ends, RoomDocEndTest, ::testing::Values("[sg_Win_Balance]101\r3\r0", "[sg_Win_None]101"));

// A second end while the first one's lock is held adds no lock, so one Finish and one loop pass
// bring the count to 0.
TEST_F(RoomDocTest, BothEndsOfOneGameTakeOneLock) {
    Make();
    // The second end comes while the first one's lock is held.
    doc->NoWinner();
    doc->GameOver();
    EXPECT_EQ(Locks(), 1);
    EXPECT_EQ(Take(), (Calls{"screen.ShowNoWinner", "screen.FinishGame"}));
    factory.Last->Finish();
    loop.ProcessMessages();
    EXPECT_EQ(Locks(), 0);
}

// The predicate runs once with Built == 1, then returns true to close the box. The rebuild posted
// inside the box and its 10-tick retry both wait. After the box closes the next retry builds the
// screen. The extra 100 ticks show no retry fires again.
TEST_F(RoomDocTest, AFinishInsideAModalBoxWaitsForTheBoxToClose) {
    Make();
    Push("[sg_Win_Balance]101\r3\r0");
    calls.clear();
    bool closed = false;
    loop.RunModal([&] {
        if (factory.Built == 1 && !closed) {
            factory.Last->Finish();
            loop.ProcessMessages();  // the rebuild arrives inside the box and waits
            clock.Advance(10);
            loop.ProcessMessages();  // its retry finds the box still open
            closed = true;
        }
        return closed;
    });
    EXPECT_EQ(factory.Built, 1);
    EXPECT_EQ(Locks(), 1);
    clock.Advance(10);
    loop.ProcessMessages();
    EXPECT_EQ(factory.Built, 2);
    EXPECT_EQ(Locks(), 0);
    clock.Advance(100);
    loop.ProcessMessages();
    EXPECT_EQ(factory.Built, 2);  // the retry timer is gone
}

// The factory throws during the rebuild; the capture holds the debug output it produces. The end
// lock is still released and no table process remains.
TEST_F(RoomDocTest, AFailedRebuildStillGivesTheEndLockBack) {
    Make();
    Push("[sg_Win_Balance]101\r3\r0");
    factory.Raise = true;
    platform::ScopedDebugOutputCapture capture;
    factory.Last->Finish();
    loop.ProcessMessages();
    EXPECT_EQ(Locks(), 0);
    EXPECT_EQ(doc->GetTableProcess(), nullptr);
}

// Freeing the document releases its end lock itself, and the rebuild message that arrives
// afterwards changes no count.
TEST_F(RoomDocTest, FreeingTheDocumentDuringASettlementReleasesItsLock) {
    Make();
    Push("[sg_Win_Balance]101\r3\r0");
    factory.Last->Finish();  // 0xA051 is posted but the document goes first
    EXPECT_EQ(Locks(), 1);
    doc.reset();
    EXPECT_EQ(Locks(), 0);
    loop.ProcessMessages();
    EXPECT_EQ(Locks(), 0);
}

// The unmatched second UnlockDispatch leaves the count at 0, not below. The generic lock holds
// back sg_Da_Pai but lets sg_Chat through, and the held play is shown after GenericUnlock.
TEST_F(RoomDocTest, TheScreensGenericLockHoldsGameMessagesAndLetsChatPass) {
    Make();
    Commands().LockDispatch();
    Commands().UnlockDispatch();
    Commands().UnlockDispatch();
    EXPECT_EQ(Locks(), 0);
    Commands().GenericLock();
    EXPECT_EQ(dispatcher->GetGenericLockCount(), 1);
    Push("[sg_Da_Pai]101\r1\r5\r0");
    Push("[sg_Chat]101\rann\r\rhello\r0");
    EXPECT_EQ(Take(), Calls{"play.ChatLine(ann||hello|0|false)"});
    Commands().GenericUnlock();
    loop.ProcessMessages();
    EXPECT_EQ(Take(), Calls{"screen.ShowPlayedCards(1|[5])"});
    EXPECT_EQ(dispatcher->GetGenericLockCount(), 0);
}

// Every frame carries the "0000" prefix and \r between fields. Cards are joined with ';' and the
// true reply flag is written as 1.
TEST_F(RoomDocTest, TheScreensCommandsSendTheirFrames) {
    Make();
    IPaiRoomListener& commands = Commands();
    commands.SendPass("101", 0, 0, "rt");
    commands.SendPlayCards("101", 0, 2, "rt", {40, 1, 53});
    commands.SendServerReplace("101", 0, 0);
    commands.SendConsortiaReplyInvite("boss", "guild", "me", true);
    commands.SendLiangPaiQuestionSelect("101", 0, 3);
    commands.SendLiangPaiSelect("101", 0, 1);
    commands.SendPopQuestionSelect("101", 0, 9);
    commands.SendPopAnswerSelect("101", 0, 10);
    EXPECT_EQ(frames, (Calls{
                          "0000[cg_Null_Pai]101\r0\r0\rrt",
                          "0000[cg_Da_Pai]101\r0\r2\rrt\r40;1;53",
                          "0000[cg_Svr_Replace]101\r0\r0",
                          "0000[c_Consortia_ReplyInvite]boss\rguild\rme\r1",
                          "0000[cg_Liang_Pai_Question_Select]101\r0\r3",
                          "0000[cg_Liang_Pai_Select]101\r0\r1",
                          "0000[cg_Pop_Question_Select]101\r0\r9",
                          "0000[cg_Pop_Answer_Select]101\r0\r10",
                      }));
}

// Before a handler is set, ChangeCursor does nothing. Afterwards each kind reaches the handler in
// call order.
TEST_F(RoomDocTest, ChangeCursorCallsTheMainFormsHandler) {
    Make();
    Commands().ChangeCursor(1);  // no handler: nothing
    struct Form {
        std::vector<int32_t> kinds;
        void Cursor(int32_t kind) { kinds.push_back(kind); }
    } form;
    doc->SetCursorHandler(TCursorHandler::Of<&Form::Cursor>(&form));
    Commands().ChangeCursor(1);
    Commands().ChangeCursor(0);
    EXPECT_EQ(form.kinds, (std::vector<int32_t>{1, 0}));
}

// The last field of s_New_Player_Mission decides the state: 1 gives StateAccepted and 0 gives
// StateNone. The task record keeps an empty fourth field.
TEST_F(RoomDocTest, MissionMessagesFillTheRecordAndShow) {
    Make();
    EXPECT_EQ(Screen("[s_New_Player_Mission]k\rd\rc\rp\r60000\r1"), Calls{"screen.ShowMissionPanel"});
    EXPECT_EQ(mission.CurrentTask, (TNPMTaskData{"k", "d", "c", "", "p", 60000, 0, 0, 1}));
    EXPECT_EQ(mission.State, TNewPlayerMissionData::StateAccepted);
    EXPECT_EQ(Screen("[s_New_Player_Mission]k\rd\rc\rp\r60000\r0"), Calls{"screen.ShowMissionPanel"});
    EXPECT_EQ(mission.State, TNewPlayerMissionData::StateNone);

    // Progress and remaining time are stored with the clock's tick 77 as Stamp, and the same three
    // values are passed to the screen.
    EXPECT_EQ(Screen("[s_New_Player_Mission_Evolve]k\r2/5\r1\r30000"),
              Calls{"screen.ShowMissionEvolve(77|30000|true)"});
    EXPECT_EQ(mission.CurrentTask.Progress, "2/5");
    EXPECT_EQ(mission.CurrentTask.Remaining, 30000);
    EXPECT_EQ(mission.CurrentTask.Stamp, 77u);

    mission.State = TNewPlayerMissionData::StateAccepted;
    // A result of 1 keeps the task and -1 clears it. Either way the state returns to StateNone.
    EXPECT_EQ(Screen("[s_New_Player_Mission_Complete]k\r1"), Calls{"screen.ShowMissionResult(true)"});
    EXPECT_EQ(mission.CurrentTask.Key, "k");
    EXPECT_EQ(mission.State, TNewPlayerMissionData::StateNone);
    mission.State = TNewPlayerMissionData::StateAccepted;
    EXPECT_EQ(Screen("[s_New_Player_Mission_Complete]k\r-1"), Calls{"screen.ShowMissionResult(false)"});
    EXPECT_EQ(mission.CurrentTask, TNPMTaskData{});
    EXPECT_EQ(mission.State, TNewPlayerMissionData::StateNone);

    // The five messages without an effect at a table.
    EXPECT_EQ(Screen("[s_New_Player_Mission_Accept]k\r1"), Calls{});
    EXPECT_EQ(Screen("[s_New_Player_Mission_Get_Prize]k"), Calls{});

    // The own name "me" goes to the mission record and shows at seat 0. A seated name goes to that
    // seat's record, and an unknown name is ignored without touching the own effect.
    EXPECT_EQ(Screen("[s_Visualize_Effect]me\rglow\r3000"), Calls{"screen.ShowVisualizeEffect(0)"});
    EXPECT_EQ(mission.OwnEffect, (TVisualizeEffectData{"glow", 3000, 77}));
    EXPECT_EQ(Screen("[s_Visualize_Effect]bob\rrain\r500"), Calls{"screen.ShowVisualizeEffect(2)"});
    EXPECT_EQ(Table().Players(2).VisualizeEffect, (TVisualizeEffectData{"rain", 500, 77}));
    EXPECT_EQ(Screen("[s_Visualize_Effect]zed\rrain\r500"), Calls{});
    EXPECT_EQ(mission.OwnEffect.EffectCode, "glow");
}

// Freeing the document stamps LastLeaveServerDateTime. A later frame finds no handler and is
// logged to cError.log in the temp folder, with no lock left behind.
TEST_F(RoomDocTest, AfterTheDocumentIsFreedItsMessagesFindNoHandler) {
    Make();
    LocalCfg().LastLeaveServerDateTime = "before";
    doc.reset();
    EXPECT_NE(LocalCfg().LastLeaveServerDateTime, "before");
    Push("[sg_Da_Pai]101\r1\r5\r0");
    EXPECT_NE(folder.Read("cError.log").find(" DisposeMessage Error no DisposeProc:[sg_Da_Pai]"), std::string::npos);
    EXPECT_EQ(Locks(), 0);
}

}  // namespace
}  // namespace morvek
