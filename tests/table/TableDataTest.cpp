/*
 * Checks the table data types through their public calls: how seats map to view positions for
 * players and spectators, how played cards leave a hand, range checks on indexed lists, and what a
 * player's NewRound and Clear and the table's ResetTable keep or drop. Every timed case runs on a
 * FakeClock, with start stamps written as the tick count minus an age, so elapsed times are exact
 * and the unsigned wrap of the tick can be tested. TableWithOwnSeat builds the shared setup: a
 * table whose own name matches the user placed at the given seat.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/Exception.h"
#include "platform/FakeClock.h"
#include "table/InRoomType.h"

namespace morvek {
namespace {

// A table whose own player sits at the seat.
std::unique_ptr<TPaiShiData> TableWithOwnSeat(const platform::Clock& clock, int32_t seat) {
    auto table = MakeTable<TPaiShiData>(clock);
    // The own seat is found by name, so SetMyName and the seated user's Name must agree;
    // IndexesOutsideTheListsRaise later renames the table to break this match.
    table->SetMyName("me");
    TtagUser me;
    me.Name = "me";
    table->SetSeatUser(seat, me);
    return table;
}

TEST(TableDataTest, ViewPositionsCountFromTheOwnSeat) {
    platform::FakeClock clock;
    auto table = TableWithOwnSeat(clock, 1);
    EXPECT_EQ(table->PlayerCount(), 4);
    const int32_t positions[] = {3, 0, 1, 2};
    // Positions count round from the own seat: with seat 1 as own, seat 0 gives (0 - 1 + 4) % 4 =
    // 3 and seat 3 gives 2.
    for (int32_t seat = 0; seat < 4; ++seat) EXPECT_EQ(table->ViewPosition(seat), positions[seat]) << seat;
    EXPECT_EQ(table->SeatAtPosition(2), 3);
    EXPECT_EQ(table->SeatAtPosition(0), 1);
    // 256 cut to a byte is 0, so this is the same lookup as position 0, which is the own seat 1.
    EXPECT_EQ(table->SeatAtPosition(256), 1);  // compared as bytes
    // Position 4 lies past the four seats and maps to no seat, so the result is -1.
    EXPECT_EQ(table->SeatAtPosition(4), -1);

    // A spectator sits beyond the four seats and still sees positions 0 to 3.
    auto spectator = TableWithOwnSeat(clock, 6);
    EXPECT_TRUE(spectator->IsSpectator());
    // For the spectator, seat 6 counts as own: seat 2 gives (2 - 6) mod 4 = 0 and seat 0 gives 2.
    EXPECT_EQ(spectator->ViewPosition(2), 0);
    EXPECT_EQ(spectator->ViewPosition(0), 2);
    // Seats far outside stay inside 0 to 3 rather than overflowing.
    EXPECT_EQ(spectator->ViewPosition(INT32_MAX), (int64_t{INT32_MAX} + 40000 - 6) % 4);
    // INT32_MIN must also land in 0 to 3; only the lower bound is checked here.
    EXPECT_GE(spectator->ViewPosition(INT32_MIN), 0);
}

TEST(TableDataTest, RemoveCardTakesTheCardElseAHiddenOne) {
    struct Case {
        TCardNoArray hand;
        TCardNoArray played;
        TCardNoArray left;
    };
    // Zeros act as hidden cards: a played card missing from the hand takes one zero instead. Ten
    // zeros less {5, 9} leave eight, and {0, 9, 0} less {9, 9} loses the 9 and then one zero. A
    // hand with neither the card nor a zero ({6, 7} less 5, or an empty hand) is left as it is.
    // Equal cards go one copy per card played.
    const Case cases[] = {
        {{5, 5, 7}, {5}, {5, 7}}, {{6, 7}, {5}, {6, 7}}, {TCardNoArray(10, 0), {5, 9}, TCardNoArray(8, 0)},
        {{0, 9, 0}, {9, 9}, {0}}, {{}, {1}, {}},         {{3, 4}, {}, {3, 4}},
    };
    for (const Case& c : cases) {
        TPaiInfo info;
        info.SetCards(c.hand);
        RemoveCards(info, c.played);
        EXPECT_EQ(info.Cards, c.left);
    }
}

TEST(TableDataTest, IndexesOutsideTheListsRaise) {
    platform::FakeClock clock;
    auto table = TableWithOwnSeat(clock, 0);
    TPaiInfo info;
    info.SetCards({7, 8});
    // Card(i) checks its index: 1 is the last of two cards, while 2 and -1 throw EListError.
    EXPECT_EQ(info.Card(1), 8);
    EXPECT_THROW(info.Card(2), EListError);
    EXPECT_THROW(info.Card(-1), EListError);
    // Players(i) returns a reference to the same object that Player(i) points at.
    EXPECT_EQ(&table->Players(3), table->Player(3));
    EXPECT_THROW(table->Players(4), EListError);
    EXPECT_THROW(table->Players(-1), EListError);
    EXPECT_THROW(table->SetPositionFlag(4, 1), EListError);
    table->SetPositionFlag(3, 1);
    EXPECT_EQ(table->GetPositionFlag(3), 1);
    table->SetMyName("nobody");
    // With no seated user named "nobody", MyPlayer has no seat to return and throws.
    EXPECT_THROW(table->MyPlayer(), EListError);
}

TEST(TableDataTest, NewRoundKeepsOnlyARunningEffectAndFreesTheCards) {
    platform::FakeClock clock;
    auto table = TableWithOwnSeat(clock, 0);
    TPlayer& p = table->Players(1);
    struct Case {
        int32_t duration;
        uint32_t startedAgo;
        bool kept;
    };
    // An effect survives NewRound only while its elapsed time is below a positive duration. 1000
    // or 4999 ms of 5000 keep it, exactly 5000 drops it, and durations -1 and 0 are never kept.
    const Case cases[] = {{-1, 0, false}, {5000, 1000, true}, {5000, 5000, false}, {5000, 4999, true}, {0, 0, false}};
    for (const Case& c : cases) {
        p.SetVisualizeEffect({"fx", c.duration, clock.TickCount() - c.startedAgo});
        p.PaiInfo().SetCards({1, 2});
        p.SetMoney(10);
        p.SetRoundMoney(5);
        p.NewRound();
        EXPECT_EQ(p.VisualizeEffect.Duration, c.kept ? c.duration : 0) << c.duration << " " << c.startedAgo;
        EXPECT_EQ(p.VisualizeEffect.EffectCode, c.kept ? "fx" : "");
        EXPECT_FALSE(p.HasPaiInfo());
        // Money 10 plus round money 5 gives 15 in every case.
        EXPECT_EQ(p.GetMoney(), 15);  // the base's round still ends
    }
    // Across the tick's wrap the elapsed time is still right.
    clock.SetTickCount(100);
    // The start 0xFFFFFF00 is 256 ticks before the wrap, so with the clock at 100 the unsigned
    // difference is 356 ms. That is under 5000, and the effect stays.
    p.SetVisualizeEffect({"fx", 5000, 0xFFFFFF00u});
    p.NewRound();
    EXPECT_EQ(p.VisualizeEffect.Duration, 5000);

    // Calling PaiInfo() makes sure a card list exists, so the check shows that Clear drops it.
    p.PaiInfo();
    p.Clear();
    EXPECT_FALSE(p.HasPaiInfo());
    // Unlike NewRound, Clear empties the effect whatever its time and resets the sex.
    EXPECT_EQ(p.VisualizeEffect, TVisualizeEffectData{});
    EXPECT_EQ(p.GetSex(), kSexNotGiven);
}

TEST(TableDataTest, ResetTableClearsTheRoundAndExpiredMissionItems) {
    platform::FakeClock clock;
    auto table = TableWithOwnSeat(clock, 2);
    table->SetMarkedCard(9);
    table->SetRoundText("t");
    table->SetPositionFlag(1, 1);
    table->SetResultSeat(3);
    table->SetResultFlag(1);
    table->SetOwnTeamWins(1);
    table->SetOwnTeamScore(30);
    table->SetOtherTeamScore(20);
    table->AddSeat(2);
    // AddSeat ignores a seat already listed and keeps the order of first adding: 2, 2, 0 gives {2,
    // 0}.
    table->AddSeat(2);
    table->AddSeat(0);
    EXPECT_EQ(table->SeatList, (TIntegerArray{2, 0}));
    table->SetBaseCards({1, 2, 3});
    table->ContinueTimeout = 1;
    table->MyPlayer().PaiInfo().SetCards({4});
    table->ResetTable();
    EXPECT_EQ(table->MarkedCard, 0);
    EXPECT_EQ(table->RoundText, "");
    EXPECT_EQ(table->PositionFlags, (std::array<uint8_t, 4>{}));
    EXPECT_EQ(table->ResultSeat, -1);
    EXPECT_EQ(table->ResultFlag + table->OwnTeamWins + table->OwnTeamScore + table->OtherTeamScore, 0);
    EXPECT_TRUE(table->SeatList.empty());
    EXPECT_TRUE(table->BaseCards.empty());
    // ResetTable sets ContinueTimeout back to 8000, and sets ResultSeat and PlayValue1 to -1
    // rather than zero.
    EXPECT_EQ(table->ContinueTimeout, 8000);
    EXPECT_EQ(table->PlayValue1, -1);
    EXPECT_FALSE(table->MyPlayer().HasPaiInfo());

    struct Case {
        int32_t effectDuration;
        uint32_t effectAgo;
        int32_t timeLimit;
        int32_t remaining;
        uint32_t stampAgo;
        bool effectKept;
        bool missionKept;
    };
    // The own effect follows the NewRound rule: 100 ms started now is kept, 100 of 100 is not. The
    // task is dropped once its elapsed time passes Remaining (6000 against 5000) or when Remaining
    // is -1, while 99 against 100 is kept. A TimeLimit of -1 keeps the task even 99999 ms later. A
    // dropped task also sets State to 0, and Prize is kept in every case.
    const Case cases[] = {
        {5000, 1000, 60000, 5000, 1000, true, true}, {5000, 6000, 60000, 5000, 6000, false, false},
        {-1, 0, -1, 0, 99999, false, true},          {100, 0, 60000, -1, 0, true, false},
        {100, 100, 60000, 100, 99, false, true},
    };
    for (const Case& c : cases) {
        TNewPlayerMissionData mission;
        mission.OwnEffect = {"own", c.effectDuration, clock.TickCount() - c.effectAgo};
        mission.CurrentTask.Key = "k";
        mission.CurrentTask.TimeLimit = c.timeLimit;
        mission.CurrentTask.Remaining = c.remaining;
        mission.CurrentTask.Stamp = clock.TickCount() - c.stampAgo;
        mission.Prize.Key = "prize";
        mission.State = TNewPlayerMissionData::StateAccepted;
        table->SetMissionData(&mission);
        table->ResetTable();
        EXPECT_EQ(mission.OwnEffect.EffectCode, c.effectKept ? "own" : "") << c.effectDuration;
        EXPECT_EQ(mission.CurrentTask.Key, c.missionKept ? "k" : "") << c.remaining;
        EXPECT_EQ(mission.State, c.missionKept ? TNewPlayerMissionData::StateAccepted : 0);
        EXPECT_EQ(mission.Prize.Key, "prize");
        // The table holds only a pointer to the loop-local mission, so it is cleared before that
        // object goes out of scope.
        table->SetMissionData(nullptr);
    }
}

}  // namespace
}  // namespace morvek
