/*
 * Exercises TReceivedMsgs, the recorder. Received and sent texts enter through RecordMessage or
 * the global taps. Join, seat and room messages update the own seat, room, name and saved lines.
 * Once a table is linked and its start lines are formatted, the end of the game saves one entry,
 * which the tests read back with TReplayFile. The fixture pins local time through a replaceable
 * source and seats four users at a four-seat table, with alice at seat 2. The checks cover what
 * enters the log, which gates block a save, how other rooms are kept out, and the exact start
 * lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "net/DebugWriteLog.h"
#include "platform/Paths.h"
#include "replay/ReplayFile.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

class FourSeatTable final : public TPaiShiData_Base {
public:
    int32_t SeatCount() const override { return 4; }
};

// Fills every field that the start lines write, so their order can be checked. The sound folder's
// trailing backslash does not appear in the start lines.
TtagUser User(const std::string& name) {
    TtagUser user;
    user.Name = name;
    user.Money = 1000;
    user.Sex = 1;
    user.Avatar.Layers = {1, 2, 3, 4, 5};
    user.Grade.Grade = 7;
    user.Grade.Level = 8;
    user.Grade.Experience = 9;
    user.SoundFolder = "4403\\";
    user.Text = "x";
    return user;
}

class ReplayRecorderTest : public ::testing::Test {
public:
    // Members initialise in declaration order: now_ is set before previousNow_ installs a source
    // returning it, and the recorder comes last.
    ReplayRecorderTest()
        : program_(folder_.Path()), previousNow_(SetLocalNowSource([this] { return now_; })),
          recorder_("MORVEK", folder_.Path() + "MORVEKReplay.rpy", "1.12", [](uint32_t) {}) {
        table_ = MakeTable<FourSeatTable>();
        const char* names[] = {"bob", "carol", "alice", "dave"};
        for (int seat = 0; seat < 4; ++seat) table_->SetSeatUser(seat, User(names[seat]));
        table_->SetMyName("alice");
        table_->SetHallValue(100);
    }
    // Puts back the time source that was in place before the fixture.
    ~ReplayRecorderTest() override { SetLocalNowSource(previousNow_); }

    void Received(const std::string& text) { recorder_.RecordMessage(text, true); }
    void Sent(const std::string& text) { recorder_.RecordMessage(text, false); }

    // The player at 2 joins, the game starts and the table writes the start lines.
    void StartGame(int ownSeat = 2) {
        Received("[sh_UI]alice\r1000");
        Received("[sh_Qiju_Join_Self]E\ralice\r" + std::to_string(ownSeat) + "\r1");
        Received("[sg_QiJu_ID]E\rA_B_C_100_E_6");
        // The game id reaches the recorder before the table is linked, the same order as in the
        // loopback test.
        recorder_.SetTable(table_.get());
        recorder_.FormatStartLines();
    }

    // Returns no entries when the file has no loadable index, which is how tests see that nothing
    // was saved.
    std::vector<TReplayIndexEntry> Stored() {
        TReplayFile file("MORVEK", folder_.Path() + "MORVEKReplay.rpy", 5, 0);
        std::vector<TReplayIndexEntry> entries;
        if (!file.LoadIndex()) return entries;
        for (int i = 0; i < file.EntryCount(); ++i) entries.push_back(file.GetEntry(i));
        return entries;
    }

    std::string StoredData(int i) {
        TReplayFile file("MORVEK", folder_.Path() + "MORVEKReplay.rpy", 5, 0);
        std::string data;
        EXPECT_TRUE(file.LoadIndex());
        EXPECT_TRUE(file.ReadEntryData(i, data));
        return data;
    }

    test::TempFolder folder_;
    platform::Paths::ScopedProgramFolder program_;
    std::tm now_ = MakeLocalTime(2013, 5, 7, 8, 9, 10);
    LocalNowSource previousNow_;
    std::unique_ptr<FourSeatTable> table_;
    TReceivedMsgs recorder_;
};

TEST_F(ReplayRecorderTest, RecordsTheOwnGameThroughTheTapsIntoOneEntry) {
    LocalCfg().IsWriteReplayFile = true;
    // While installed, LogSend and LogReceived feed this recorder; it is removed before the file
    // is read.
    SetMessageRecorder(&recorder_);
    StartGame();
    // Messages after the start carry second 11, so later log lines differ from the start lines.
    now_.tm_sec = 11;
    LogSend("[ch_Living]");
    LogSend("[cg_Da_Pai]3\r4");
    LogReceived("[sg_Chat]E\r");
    LogReceived("[sg_Chat]E\rbob\rhi");
    LogReceived("[sh_Queue]x");
    LogReceived("[sg_Qiju_Join]E\reve\r5\r0");
    LogReceived("[sg_Win_MoneyChange]E\r-10\r20\r30\r-40");
    LogReceived("[sg_Win_Balance]E");
    SetMessageRecorder(nullptr);
    LocalCfg().IsWriteReplayFile = false;

    const auto entries = Stored();
    ASSERT_EQ(entries.size(), 1u);
    const TReplayRecord& r = entries[0].Record;
    EXPECT_EQ(r.GameCode, "MORVEK");
    EXPECT_EQ(r.FormatVersion, "1.12");
    EXPECT_EQ(r.IdPart1, "A");
    EXPECT_EQ(r.IdPart2, "B");
    EXPECT_EQ(r.IdPart3, "C");
    EXPECT_EQ(r.TableValue, 100);
    EXPECT_EQ(r.IdPart5, "E");
    EXPECT_EQ(r.IdPart6, 6);
    EXPECT_EQ(r.Seat, 2);
    EXPECT_EQ(r.SeatCount, 4);
    EXPECT_EQ(r.RecorderName, "alice");
    // The result is the money change at the own seat: among -10, 20, 30 and -40, seat 2 holds 30.
    EXPECT_EQ(r.Result, 30);

    const std::string data = StoredData(0);
    const std::string start = "2013-05-07 08:09:10 Received: 003D";
    // The entry opens with the start lines, seat 0's user line first with prefix 003D. The log
    // proper follows a CRLF and starts at the game id.
    EXPECT_EQ(data.rfind(start + "[sh_UI]bob", 0), 0u);
    const size_t logStart = data.find("2013-05-07 08:09:10 Received: [sg_QiJu_ID]");
    ASSERT_NE(logStart, std::string::npos);
    EXPECT_EQ(data.substr(logStart - 2, 2), "\r\n");
    const std::string log = data.substr(logStart);
    // The living ping, the empty chat, the queue line and eve's join are dropped. The play, bob's
    // chat, the money change and the balance that ended the game are kept.
    EXPECT_EQ(log,
              "2013-05-07 08:09:10 Received: [sg_QiJu_ID]E{/#13/}A_B_C_100_E_6\r\n"
              "2013-05-07 08:09:11 Send    : [cg_Da_Pai]3{/#13/}4\r\n"
              "2013-05-07 08:09:11 Received: [sg_Chat]E{/#13/}bob{/#13/}hi\r\n"
              "2013-05-07 08:09:11 Received: [sg_Win_MoneyChange]E{/#13/}-10{/#13/}20{/#13/}30{/#13/}-40\r\n"
              "2013-05-07 08:09:11 Received: [sg_Win_Balance]E");
    // Saving stops recording and resets the result to 0.
    EXPECT_FALSE(recorder_.Recording());
    EXPECT_EQ(recorder_.OwnResult(), 0);
}

TEST_F(ReplayRecorderTest, StartLinesDescribeEverySeatAndTheOwnJoin) {
    // These changes show up below: seat 0's third field turns to -1, carol gets a guild line with
    // her first two values, and dave gets an associator line.
    table_->Players[0]->User.Sex = 7;
    table_->Players[1]->User.Consortia.Name = "G";
    table_->Players[1]->User.Consortia.Values = {11, 12, 13, 14};
    table_->Players[3]->SetAssociator(1);
    StartGame();
    const std::string t = "2013-05-07 08:09:10 Received: 003D";
    const std::string tail =
        "{/#13/}1{/#13/}2{/#13/}3{/#13/}4{/#13/}5{/#13/}7{/#13/}8{/#13/}9{/#13/}{/#13/}4403{/#13/}x{/#13/}";
    // User lines come in seat order, each followed by any guild or associator line. Then come the
    // own join and one join per seat.
    EXPECT_EQ(recorder_.StartLines(),
              t + "[sh_UI]bob{/#13/}1000{/#13/}-1" + tail + "bob\r\n" +           //
                  t + "[sh_UI]carol{/#13/}1000{/#13/}1" + tail + "carol\r\n" +    //
                  t + "[sh_Consortia_Info]carol{/#13/}G{/#13/}11{/#13/}12\r\n" +  //
                  t + "[sh_UI]alice{/#13/}1000{/#13/}1" + tail + "alice\r\n" +    //
                  t + "[sh_UI]dave{/#13/}1000{/#13/}1" + tail + "dave\r\n" +      //
                  t + "[s_Associator_Info]dave\r\n" +                             //
                  t + "[sh_Qiju_Join_Self]E{/#13/}alice{/#13/}2{/#13/}1\r\n" +    //
                  t + "[sg_Qiju_Join]E{/#13/}bob{/#13/}0{/#13/}1\r\n" +           //
                  t + "[sg_Qiju_Join]E{/#13/}carol{/#13/}1{/#13/}1\r\n" +         //
                  t + "[sg_Qiju_Join]E{/#13/}alice{/#13/}2{/#13/}1\r\n" +         //
                  t + "[sg_Qiju_Join]E{/#13/}dave{/#13/}3{/#13/}1\r\n");
}

TEST_F(ReplayRecorderTest, ChipLineEndsTheStartLinesAtItsOwnPlace) {
    // A chip line received before the game is held and placed last in the start lines.
    Received("[sg_ChouMa_Info]1\r2");
    StartGame();
    const std::string& lines = recorder_.StartLines();
    const std::string chip = "2013-05-07 08:09:10  Received: [sg_ChouMa_Info]1{/#13/}2\r\n";
    ASSERT_GE(lines.size(), chip.size());
    EXPECT_EQ(lines.substr(lines.size() - chip.size()), chip);
}

// Each case sets up one reason not to save, sends the own room's balance, and checks that nothing
// was stored. It then clears the pause and restores the name before the next case.
TEST_F(ReplayRecorderTest, SaveGatesKeepOtherGamesOut) {
    struct Case {
        const char* what;
        std::function<void(ReplayRecorderTest&)> arrange;
    };
    const Case cases[] = {
        {"spectator",
         [](ReplayRecorderTest& t) {
             // zed sits at seat 4, past the table's four seats.
             t.table_->SetSeatUser(4, User("zed"));
             t.table_->SetMyName("zed");
             t.StartGame(4);
         }},
        {"paused recorder",
         [](ReplayRecorderTest& t) {
             t.StartGame();
             t.recorder_.SetPaused(true);
         }},
        {"own seat differs from the table's", [](ReplayRecorderTest& t) { t.StartGame(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplayRecorderTest* self = this;
        c.arrange(*self);
        Received("[sg_Win_Balance]E");
        EXPECT_TRUE(Stored().empty());
        recorder_.SetPaused(false);
        table_->SetMyName("alice");
    }
}

TEST_F(ReplayRecorderTest, LeavingBeforeTheEndSavesOnlyWithAChipLine) {
    StartGame();
    // The own seat leaving without a chip line ends the recording and saves nothing.
    Received("[sg_Qiju_PlayerOut]E\r2");
    EXPECT_TRUE(Stored().empty());
    EXPECT_FALSE(recorder_.Recording());

    // With a chip line held, another seat leaving keeps the game going; only the own seat leaving
    // saves it.
    Received("[sg_ChouMa_Info]E\r5");
    StartGame();
    Received("[sg_Qiju_PlayerOut]E\r1");  // another seat leaves: the game goes on
    EXPECT_TRUE(recorder_.Recording());
    Received("[sg_Qiju_PlayerOut]E\r2");
    EXPECT_EQ(Stored().size(), 1u);
}

// The hall's connection carries the other tables' messages too: those of another room neither end,
// save, move nor rename the own game, nor go into its log.
TEST_F(ReplayRecorderTest, AnotherRoomsMessagesLeaveTheOwnGameAlone) {
    StartGame();
    const std::string log = recorder_.Log();
    for (const char* other :
         {"[sg_Qiju_PlayerOut]F\r2", "[sg_Win_Balance]F\r3\r0", "[sg_Exch_Seat]F\r2\r3", "[sg_Swap_Room]F\rG\r1",
          "[sg_QiJu_ID]F\rP_Q_R_5_F_9", "[sg_ChouMa_Info]F\r5", "[sg_Win_MoneyChange]F\r1\r2\r3\r4"}) {
        SCOPED_TRACE(other);
        // Each message from room F must leave recording, seat, room, game id and log all
        // unchanged.
        Received(other);
        EXPECT_TRUE(recorder_.Recording());
        EXPECT_EQ(recorder_.OwnSeat(), 2);
        EXPECT_EQ(recorder_.OwnRoom(), "E");
        EXPECT_EQ(recorder_.Record().IdPart2, "B");
        EXPECT_EQ(recorder_.Log(), log);
    }
    EXPECT_TRUE(Stored().empty());
    // A message of no room (the replay notice) and the own room's are the game's.
    Received("[sg_Pai_Pu]Start");
    // The own room's balance saves. The stored data holds the roomless notice and nothing from
    // room F.
    Received("[sg_Win_Balance]E\r3\r0");
    ASSERT_EQ(Stored().size(), 1u);
    const std::string data = StoredData(0);
    EXPECT_NE(data.find("[sg_Pai_Pu]Start"), std::string::npos);
    EXPECT_EQ(data.find("F{/#13/}"), std::string::npos);
    // A room swap of the own room moves the game's room with it.
    StartGame();
    // The swap moves the own game from E to G at seat 1, so a later leave in E no longer ends it.
    Received("[sg_Swap_Room]E\rG\r1");
    EXPECT_EQ(recorder_.OwnRoom(), "G");
    EXPECT_EQ(recorder_.OwnSeat(), 1);
    Received("[sg_Qiju_PlayerOut]E\r1");
    EXPECT_TRUE(recorder_.Recording());
}

TEST_F(ReplayRecorderTest, TracksTheOwnSeatAndSavedLines) {
    Received("[sh_UI]alice\r1");
    Received("[sh_UI]bob\r2");
    // alice's newer line replaces her older one, and bob's line in between is not taken.
    Received("[sh_UI]alice\r3");
    EXPECT_EQ(recorder_.OwnName(), "alice");
    EXPECT_EQ(recorder_.OwnUserLine(), "[sh_UI]alice\r3");
    Received("[sh_Consortia_Info]bob\rG");
    // Only the own name's guild line is kept, while the affiche is kept whatever it says.
    Received("[sh_Consortia_Info]alice\rH");
    Received("[sh_Consortia_Affiche]hello");
    EXPECT_EQ(recorder_.OwnConsortiaLine(), "[sh_Consortia_Info]alice\rH");
    EXPECT_EQ(recorder_.ConsortiaAfficheLine(), "[sh_Consortia_Affiche]hello");

    Received("[sh_Qiju_Join_Self]E\ralice\r2");
    // Exchanging seats 1 and 3 leaves seat 2 alone, while exchanging 2 and 3 moves the own seat to
    // 3.
    Received("[sg_Exch_Seat]E\r1\r3");
    EXPECT_EQ(recorder_.OwnSeat(), 2);
    Received("[sg_Exch_Seat]E\r2\r3");
    EXPECT_EQ(recorder_.OwnSeat(), 3);
    Received("[sg_Swap_Room]E\ralice\r1x");  // not an integer: counts 0
    EXPECT_EQ(recorder_.OwnSeat(), 0);

    // Clearing empties the own name and all three saved lines.
    recorder_.ClearSavedLines();
    EXPECT_EQ(recorder_.OwnName(), "");
    EXPECT_EQ(recorder_.OwnUserLine(), "");
    EXPECT_EQ(recorder_.OwnConsortiaLine(), "");
    EXPECT_EQ(recorder_.ConsortiaAfficheLine(), "");
}

TEST_F(ReplayRecorderTest, SpecialMessagesAndTheWrongPlayerKeepTheLogClean) {
    StartGame();
    // Names ending in _hd and the s_Ding_Balance line stay out of the log.
    Received("[sg_X_hd]1");
    Received("[s_Ding_Balance]1");
    // With the table's user matching, the result is the own seat's value: 3 of 1, 2, 3, 4.
    Received("[sg_Win_MoneyChange]E\r1\r2\r3\r4");
    EXPECT_EQ(recorder_.OwnResult(), 3);
    table_->SetMyName("carol");  // the table's user is not the recorder's: no result taken
    Received("[sg_Win_MoneyChange]E\r1\r2\r3\r4");
    EXPECT_EQ(recorder_.OwnResult(), 0);
    EXPECT_EQ(recorder_.Log().find("_hd"), std::string::npos);
    EXPECT_EQ(recorder_.Log().find("Ding"), std::string::npos);
}

}  // namespace
}  // namespace morvek
