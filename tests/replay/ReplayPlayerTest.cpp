/*
 * Exercises TReplayReadFile, the playback side. Each test writes an entry with TReplayWriteFile,
 * loads it back by id or by record, and ticks a hand-driven timer while a sink collects every
 * emitted text and the tick it came on. Helpers build the record, timestamped lines joined by
 * CRLF, and filler that does not compress. The tests cover timing and speed, turning stored marks
 * back into breaks, the names never replayed, how another viewer sits 40 seats past the recorder,
 * pause, damaged data, share-text export and import, the GUX result text, and how the replay
 * server pauses its recorder while playing.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "net/DebugWriteLog.h"
#include "platform/Paths.h"
#include "replay/ReplayServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TickTimer.h"

namespace morvek {
namespace {

// A timer the test ticks by hand.
TReplayRecord Record(const std::string& recorder = "alice", uint8_t seat = 1) {
    // The tests load by the id "B", which is IdPart2. Room "E" is IdPart5, the room that the join
    // lines in the logs name.
    TReplayRecord r;
    r.GameCode = "MORVEK";
    r.FormatVersion = "1.12";
    r.IdPart1 = "A";
    r.IdPart2 = "B";
    r.IdPart3 = "C";
    r.IdPart5 = "E";
    r.IdPart6 = 6;
    r.TableValue = 100;
    r.RecorderName = recorder;
    r.Seat = seat;
    r.SeatCount = 4;
    return r;
}

std::string Line(int second, const std::string& text, const char* marker = " Received: ") {
    char time[32];
    // Builds "2013-05-07 08:MM:SS" with minutes starting at 9. Second 0 gives 08:09:00, second 75
    // gives 08:10:15, and second 500 gives 08:17:20.
    std::snprintf(time, sizeof time, "2013-05-07 08:%02d:%02d", 9 + second / 60, second % 60);
    // The default marker makes a received line; passing " Send    : " makes a sent one.
    return time + std::string(marker) + text;
}

std::string Log(const std::vector<std::string>& lines) {
    std::string log;
    // Puts CRLF between lines and none after the last, so a single line is returned unchanged.
    for (const auto& line : lines) log += (log.empty() ? "" : "\r\n") + line;
    return log;
}

// Text that does not compress.
std::string Noise(int length) {
    std::string text;
    // A linear congruential step with a fixed seed, so a given length always yields the same
    // letters. Taking bits 16 and up avoids the short cycles of the low bits.
    unsigned state = 12345u;
    for (int i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        text.push_back(static_cast<char>('a' + (state >> 16) % 26));
    }
    return text;
}

class ReplayPlayerTest : public ::testing::Test {
protected:
    // The player takes ownership of the timer, so a raw pointer is kept for ticking it.
    ReplayPlayerTest() : program_(folder_.Path()) {
        auto timer = std::make_unique<test::TickTimer>();
        timer_ = timer.get();
        player_ = std::make_unique<TReplayReadFile>("MORVEK", File(), 5, 0, std::move(timer), [](uint32_t) {});
        // Each emitted text is stored with the tick count at that moment, so tests can check when
        // it played.
        player_->SetMessageSink([this](const std::string& text) {
            sent_.push_back(text);
            ticksOf_.push_back(ticks_);
        });
        // Counts each stop notification, whether playback ran to its end or was stopped.
        player_->SetOnStopped([this] { ++stopped_; });
    }

    std::string File() const { return folder_.Path() + "MORVEKReplay.rpy"; }

    // Each call opens a fresh writer and appends another entry to the same file.
    void Store(const std::string& log, const TReplayRecord& record = Record()) {
        TReplayWriteFile file("MORVEK", File(), 5, 0, [](uint32_t) {});
        ASSERT_TRUE(file.AddEntry(log, record));
    }

    // ticks_ is raised before the timer fires, so the sink sees the number of the tick that
    // delivered the text.
    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            ++ticks_;
            timer_->Tick();
        }
    }

    // Ticks until the playback stops (bounded).
    void PlayToEnd() {
        player_->Play();
        // The 1000-tick cap keeps a player that never leaves kPlaying from hanging the test.
        for (int i = 0; i < 1000 && player_->GetState() == TReplayReadFile::kPlaying; ++i) Tick();
    }

    test::TempFolder folder_;
    platform::Paths::ScopedProgramFolder program_;
    test::TickTimer* timer_ = nullptr;
    std::unique_ptr<TReplayReadFile> player_;
    std::vector<std::string> sent_;
    std::vector<int> ticksOf_;
    int ticks_ = 0;
    int stopped_ = 0;
};

TEST_F(ReplayPlayerTest, MessagesPlayOnTheTicksTheirTimesFall) {
    Store(Log({Line(0, "[sg_A]1"), Line(0, "[sg_B]2"), Line(1, "[sg_C]3"), Line(3, "[sg_D]4")}));
    ASSERT_TRUE(player_->LoadById("B"));
    ASSERT_TRUE(player_->HasMessages());
    PlayToEnd();
    EXPECT_EQ(sent_[0], "[sg_A]1");
    // At speed 1 each tick moves the clock a quarter second, and a message at second s plays on
    // tick 4s+1. Both second-0 messages come on tick 1, second 1 on tick 5, and second 3 on tick
    // 13. Only four entries are checked because the end lines follow.
    EXPECT_EQ(std::vector<int>(ticksOf_.begin(), ticksOf_.begin() + 4), (std::vector<int>{1, 1, 5, 13}));
    EXPECT_EQ(stopped_, 1);
}

TEST_F(ReplayPlayerTest, EachSpeedStepsTheClockItsShareAndStaysWithinOneAndEight) {
    Store(Log({Line(0, "[sg_A]1"), Line(500, "[sg_B]2")}));
    ASSERT_TRUE(player_->LoadById("B"));
    player_->Play();
    // The step per tick is 0.25 + (speed − 1)/32: speed 1 gives 0.25, 2 gives 0.28125, 4 gives
    // 0.34375 and 8 gives 0.46875.
    const double steps[] = {0.25, 0.28125, 0.34375, 0.46875};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(player_->GetSpeed(), 1 << i);
        const double before = player_->Clock();
        Tick();
        EXPECT_DOUBLE_EQ(player_->Clock() - before, steps[i]);
        // Faster doubles the speed. The call made at 8 leaves it at 8, as the check after the loop
        // shows.
        player_->Faster();
    }
    EXPECT_EQ(player_->GetSpeed(), 8);
    // Slower halves the speed and stops at 1, so the fourth call from 8 stays at 1.
    for (int expected : {4, 2, 1, 1}) {
        player_->Slower();
        EXPECT_EQ(player_->GetSpeed(), expected);
    }
    // The timer interval stays at 200 whatever the speed; speed changes only the clock step.
    EXPECT_EQ(player_->Interval(), 200u);
}

TEST_F(ReplayPlayerTest, SentTextsTurnMarksBackIntoBreaksAndBrackets) {
    // Mixes angle and square brackets, {/#13/} marks, a denied logon, and a sent line whose text
    // embeds the received marker.
    Store(Log({Line(0, "<sg_X>a{/#13/}b"), Line(0, "[sg_Da_Pai]1{/#13/}2"), Line(0, "[sh_Logon]x"),
               Line(0, "[cg_Da_Pai] Received: [x]", " Send    : ")}));
    ASSERT_TRUE(player_->LoadById("B"));
    // The logon still counts as a message here; it is held back only when texts are emitted.
    EXPECT_EQ(player_->Messages().size(), 3u);  // the sent line holding the marker is no message
    PlayToEnd();
    ASSERT_GE(sent_.size(), 2u);
    // Angle brackets come out as square ones, and each {/#13/} becomes a carriage return.
    EXPECT_EQ(sent_[0], "[sg_X]a\rb");
    EXPECT_EQ(sent_[1], "[sg_Da_Pai]1\r2");
    // The third emitted text is already the end's leaving line with its length prefix.
    EXPECT_EQ(sent_[2].rfind("003D[sg_Qiju_PlayerOut]", 0), 0u);  // the denied logon never arrives
}

TEST(ReplayFilter, DeniedNamesNeverReplay) {
    // The path does not exist; Replayable works without a loaded entry.
    TReplayReadFile player("MORVEK", "/nonexistent/x.rpy", 5, 0, std::make_unique<test::TickTimer>());
    // Names match inside either kind of bracket, and fragments such as Consortia match anywhere in
    // the name. "[A_SPEEDMODE_B]" is denied as well as the mixed case, but "[a_photo_b]" passes
    // while "[a_Photo_b]" is denied.
    const std::pair<const char*, bool> cases[] = {
        {"[sh_Logon]", false},      {"[s_Delay]", false},
        {"[sg_Pai_Pu]", false},     {"[sg_IsCanShareReplay]", false},
        {"[xConsortiaY]", false},   {"[sh_PetA]", false},
        {"[sh_Mission_x]", false},  {"[a_Res_b]", false},
        {"[a_Photo_b]", false},     {"[a_speedmode_b]", false},
        {"[A_SPEEDMODE_B]", false}, {"<sh_SI>1", false},
        {"[a_photo_b]", true},      {"[sg_Da_Pai]1", true},
        {"<sg_Da_Pai>1", true},
    };
    for (const auto& [text, replayable] : cases) EXPECT_EQ(player.Replayable(text), replayable) << text;
}

TEST_F(ReplayPlayerTest, AnotherViewerSitsFortyOnAndTheGameEndsOnce) {
    // The recording has bob at seat 0 and alice at seat 1, with bob leaving and rejoining. The
    // viewer is also named bob.
    Store(Log({Line(0, "[sh_UI]bob{/#13/}5"), Line(0, "[sh_Qiju_Join_Self]E{/#13/}alice{/#13/}1{/#13/}1"),
               Line(0, "[sg_Qiju_Join]E{/#13/}bob{/#13/}0{/#13/}1"), Line(0, "[sg_QiJu_ID]x{/#13/}A_B_C_100_E_6"),
               Line(0, "[sg_Qiju_PlayerOut]E{/#13/}0"), Line(0, "[sg_Qiju_Join]E{/#13/}bob{/#13/}0{/#13/}1"),
               Line(0, "[sh_Consortia_Info]bob"), Line(0, "[sg_Da_Pai]1")}));
    ASSERT_TRUE(player_->LoadById("B"));
    // The owner line gives the viewer's name; it is also sent again once playback ends.
    player_->SetOwnerUserLine("[sh_UI]bob\r9");
    EXPECT_EQ(player_->OwnerName(), "bob");
    player_->SetConsortiaInfoLine("[sh_Consortia_Info]bob\rG");
    player_->SetConsortiaAfficheLine("[sh_Consortia_Affiche]N");
    PlayToEnd();
    // The recorded bob becomes "@bob" and the recorder's join is rewritten for the viewer at 1 +
    // 40 = 41. The recorded leave, rejoin and guild line are absent. At the end the viewer leaves
    // 41 and the three saved lines restore its own state.
    const std::vector<std::string> expected = {
        "[sh_UI]@bob\r5",
        "[sh_Consortia_Info]bob\rG",  // the viewer's guild lines come before the join
        "[sh_Consortia_Affiche]N",
        " Received: 003D[sh_Qiju_Join_Self]E\rbob\r41\r1",
        " Received: 003D[sg_Qiju_Join]E\rbob\r41\r1",
        "[sg_Qiju_Join]E\r@bob\r0\r1",
        "[sg_QiJu_ID]x\rA_B_C_100_E_6",
        "[sg_Da_Pai]1",
        "003D[sg_Qiju_PlayerOut]E\r41",
        "[sh_UI]bob\r9",
        "[sh_Consortia_Info]bob\rG",
        "[sh_Consortia_Affiche]N",
    };
    EXPECT_EQ(sent_, expected);
    EXPECT_EQ(stopped_, 1);
    EXPECT_EQ(player_->GetState(), TReplayReadFile::kStopped);

    sent_.clear();
    // Stop(false) on a stopped player emits nothing and gives no notification. Stop(true) sends
    // the leave and the three saved lines again and notifies once more.
    player_->Stop(false);
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(stopped_, 1);
    player_->Stop(true);
    EXPECT_EQ(sent_.size(), 4u);
    EXPECT_EQ(stopped_, 2);
}

TEST_F(ReplayPlayerTest, TheRecorderWatchingKeepsItsSeatAndName) {
    Store(Log({Line(0, "[sh_UI]alice"), Line(0, "[sh_Qiju_Join_Self]E{/#13/}alice{/#13/}1{/#13/}1")}));
    ASSERT_TRUE(player_->LoadById("B"));
    // The name differs only in case, yet the viewer counts as the recorder: it keeps seat 1 and
    // its lines are not renamed.
    player_->SetOwnerName("ALICE");
    player_->SetEmitEnd(false);
    PlayToEnd();
    EXPECT_EQ(sent_, (std::vector<std::string>{"[sh_UI]alice", "[sh_Qiju_Join_Self]E\ralice\r1\r1"}));
    EXPECT_EQ(player_->ViewerSeat(), 1);
}

TEST_F(ReplayPlayerTest, PauseHoldsTheClockAndPlayGoesOn) {
    Store(Log({Line(0, "[sg_A]1"), Line(2, "[sg_B]2")}));
    ASSERT_TRUE(player_->LoadById("B"));
    int started = 0;
    player_->SetOnStarted([&] { ++started; });
    player_->Play();
    Tick();
    // Pause disables the timer so the clock holds. Play enables it again without firing the start
    // hook a second time.
    player_->Pause();
    EXPECT_EQ(player_->GetState(), TReplayReadFile::kPaused);
    EXPECT_FALSE(timer_->GetEnabled());
    player_->Play();
    EXPECT_TRUE(timer_->GetEnabled());
    EXPECT_EQ(player_->GetState(), TReplayReadFile::kPlaying);
    EXPECT_EQ(started, 1);
    // One tick ran before the pause, so the clock stands a quarter second past the first message.
    EXPECT_DOUBLE_EQ(player_->Clock() - static_cast<double>(player_->Messages().front().Time), 0.25);
}

TEST_F(ReplayPlayerTest, ADamagedEntryPlaysNothing) {
    Store(Log({Line(0, "[sg_A]1")}));
    {
        std::fstream file(File(), std::ios::in | std::ios::out | std::ios::binary);
        // Overwriting the file's last byte damages the stored entry, so loading it fails.
        file.seekp(-1, std::ios::end);
        file.put('\x7f');
    }
    EXPECT_FALSE(player_->LoadById("B"));
    EXPECT_FALSE(player_->HasMessages());
    // Play with nothing loaded ends in kStopped, and ticks produce no output.
    player_->Play();
    Tick(10);
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(player_->GetState(), TReplayReadFile::kStopped);
    EXPECT_FALSE(player_->LoadById("nothing"));
}

TEST_F(ReplayPlayerTest, LoadsByRecordBadDatesAndExports) {
    // The first entry carries another id, so LoadByRecord must pick the second one.
    TReplayRecord other = Record();
    other.IdPart2 = "Z";
    Store(Log({Line(0, "[sg_A]1")}), other);
    // Long enough that the share text passes the record line's window.
    Store(Log({"2013-99-07 08:09:10 Received: [sg_B]2", "no marker here", Line(1, "[sg_C]" + Noise(400))}));
    ASSERT_TRUE(player_->LoadByRecord(Record()));
    ASSERT_EQ(player_->Messages().size(), 2u);
    EXPECT_EQ(player_->Messages()[0].Time, 1000);
    EXPECT_EQ(player_->Messages()[0].Text, "[sg_B]2");
    // Exporting the share text clears the PaiPu flag.
    player_->SetPaiPuFlag(true);
    const std::string share = player_->ExportShareText();
    EXPECT_FALSE(player_->PaiPuFlag());
    // The share text brings the entry back into an empty file.
    test::TempFolder other2;
    TReplayFile copy("MORVEK", other2.Path() + "x.rpy", 5, 0, [](uint32_t) {});
    // Importing into a file in another folder creates it holding that one entry.
    ASSERT_TRUE(copy.ImportShareText(share, true));
    ASSERT_TRUE(copy.LoadIndex());
    EXPECT_EQ(copy.EntryCount(), 1);
}

TEST_F(ReplayPlayerTest, GuxResultTextNamesTheHands) {
    TReplayRecord gux = Record();
    gux.GameCode = "GUX";
    gux.Result = 5;
    TReplayWriteFile file("GUX", File(), 5, 0, [](uint32_t) {});
    ASSERT_TRUE(file.AddEntry(Log({Line(0,
                                        "[sg_Win_HuaYang]1{/#13/}2{/#13/}3{/#13/}4{/#13/}5{/#13/}DaZi{/#13/}"
                                        "a;b;c{/#13/}{/#13/}QiDui{/#13/}9")}),
                              gux));
    TReplayReadFile player("GUX", File(), 5, 0, std::make_unique<test::TickTimer>(), [](uint32_t) {});
    ASSERT_TRUE(player.LoadById("B"));
    // The text is built from the fields of the sg_Win_HuaYang line.
    EXPECT_EQ(player.ResultText(), "DaZi#b$QiDui");

    TReplayWriteFile plain("GUX", folder_.Path() + "p.rpy", 5, 0, [](uint32_t) {});
    // This entry has no sg_Win_HuaYang line, so the result text falls back to "PingHu".
    ASSERT_TRUE(plain.AddEntry(Log({Line(0, "[sg_A]1")}), gux));
    TReplayReadFile pingHu("GUX", folder_.Path() + "p.rpy", 5, 0, std::make_unique<test::TickTimer>(), [](uint32_t) {});
    ASSERT_TRUE(pingHu.LoadById("B"));
    EXPECT_EQ(pingHu.ResultText(), "PingHu");
}

TEST_F(ReplayPlayerTest, TheServerPausesTheRecorderWhilePlayingAndCallsTheRoomHook) {
    Store(Log({Line(0, "[sg_A]1")}));
    LocalCfg().IsWriteReplayFile = true;
    // A server is created only while the switch is on. Turning it off afterwards keeps the
    // existing one.
    InitReplayServer(std::make_unique<test::TickTimer>(), [](uint32_t) {});
    LocalCfg().IsWriteReplayFile = false;
    TReplayServer* server = GetReplayServer();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(GetReplayLink(), server);
    EXPECT_EQ(server->FileName(), folder_.Path() + "MORVEKReplay.rpy");
    std::vector<int> hook;
    server->SetRoomHook([&](int value) { hook.push_back(value); });
    // The recorder saves the received user line. PassSavedLines hands it to the player, which
    // takes the owner name from it.
    server->Recorder().RecordMessage("[sh_UI]alice\r1", true);
    server->PassSavedLines();
    EXPECT_EQ(server->Player().OwnerName(), "alice");

    std::vector<std::string> played;
    // While playing, the sink feeds a game id back into the recorder; this must not start a
    // recording.
    server->Player().SetMessageSink([&](const std::string& text) {
        played.push_back(text);
        server->Recorder().RecordMessage("[sg_QiJu_ID]x\rA_B_C_1_E_6", true);
    });
    ASSERT_TRUE(server->Player().LoadById("B"));
    server->Player().Play();
    // Play pauses the recorder. The one message plays on the first tick and ends playback, which
    // unpauses the recorder and calls the room hook with 0.
    EXPECT_TRUE(server->PlayerActive());
    EXPECT_TRUE(server->Recorder().Paused());
    static_cast<test::TickTimer&>(server->Player().Timer()).Tick();
    EXPECT_FALSE(server->Recorder().Recording());  // what the player sent was not recorded
    EXPECT_FALSE(server->PlayerActive());
    EXPECT_FALSE(server->Recorder().Paused());
    EXPECT_EQ(hook, std::vector<int>{0});
    EXPECT_EQ(played.front(), "[sg_A]1");

    // Freeing clears the server and the link together.
    FreeReplayServer();
    EXPECT_EQ(GetReplayServer(), nullptr);
    EXPECT_EQ(GetReplayLink(), nullptr);
    InitReplayServer();  // recording off: none
    EXPECT_EQ(GetReplayServer(), nullptr);
}

}  // namespace
}  // namespace morvek

namespace morvek {
namespace {

// Each name arrives in a received frame with a length prefix. With the end lines off, the sink
// must stay empty, and front() is read only on failure.
TEST_F(ReplayPlayerTest, NoDeniedNameOfAPastedGameReachesTheSink) {
    std::vector<std::string> lines;
    for (const char* name : {"sh_Logon",
                             "sh_Player_Info",
                             "sh_Friend_List",
                             "sh_BadMan_List",
                             "sh_Manager_List",
                             "sh_SI",
                             "sh_Player_Region",
                             "sh_ServerTransferIP",
                             "s_BankMoney",
                             "sh_Server_Finish",
                             "s_Delay",
                             "sg_Pai_Pu",
                             "sg_Svr_Replace",
                             "s_Error",
                             "s_Visualize_Effect",
                             "sg_IsCanShareReplay",
                             "sh_Consortia_X",
                             "sh_PetA",
                             "sh_Mission_x",
                             "a_Res_b",
                             "a_Photo_b",
                             "a_SpeedMode_b"}) {
        lines.push_back(Line(0, std::string("003D[") + name + "]1"));
    }
    Store(Log(lines));
    ASSERT_TRUE(player_->LoadById("B"));
    player_->SetEmitEnd(false);
    PlayToEnd();
    EXPECT_TRUE(sent_.empty()) << sent_.front();
}

}  // namespace
}  // namespace morvek
