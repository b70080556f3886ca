#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "net/DebugWriteLog.h"
#include "net/Disposer_Game_Base.h"
#include "platform/FakeClock.h"
#include "platform/Paths.h"
#include "replay/ReplayServer.h"
#include "tests/net/CommTestSupport.h"
#include "tests/support/RecordingTableDocs.h"
#include "tests/support/StandInDocument.h"
#include "tests/support/TempFolder.h"
#include "tools/GameServer.h"

namespace morvek {
namespace {

// Reads a script from the folder fixed at build time by MORVEK_REPLAY_SCRIPTS. A file that cannot
// be opened gives an empty string instead of failing here.
std::string Script(const std::string& name) {
    std::ifstream in(std::string(MORVEK_REPLAY_SCRIPTS) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Overrides only the seat count, so the recorder sees a four-seat table.
class LoopbackFourSeatTable final : public TPaiShiData_Base {
public:
    int32_t SeatCount() const override { return 4; }
};

// A timer with no behaviour of its own; the loopback test drives playback by calling DoTimer
// directly.
class ManualTimer final : public TAbstractTimer {};

class ReplayLoopbackTest : public test::CommTest {
protected:
    // folder is declared before program_, so the temporary folder exists before it becomes both
    // the program folder and the working directory.
    ReplayLoopbackTest() : old_(std::filesystem::current_path()), program_(folder.Path()) {
        std::filesystem::current_path(folder.Path());
    }
    // The replay server and debug log go first. The global recording switch is then turned off so
    // later tests start without recording, and the old working directory is restored last.
    ~ReplayLoopbackTest() override {
        FreeReplayServer();
        RemoveDebugWriteLog();
        LocalCfg().IsWriteReplayFile = false;
        std::filesystem::current_path(old_);
    }

    test::TempFolder folder;

private:
    std::filesystem::path old_;
    platform::Paths::ScopedProgramFolder program_;
};

TEST_F(ReplayLoopbackTest, AGameOverTheWireBecomesOneEntry) {
    ScopedLocalNow now(MakeLocalTime(2013, 5, 7, 8, 9, 10));
    LocalCfg().IsWriteReplayFile = true;
    InstallDebugWriteLog();
    InitReplayServer(std::make_unique<ManualTimer>(), [](uint32_t) {});
    ASSERT_NE(GetReplayServer(), nullptr);

    auto table = MakeTable<LoopbackFourSeatTable>();
    TtagUser user;
    const char* names[] = {"bob", "carol", "alice", "dave"};
    for (int32_t seat = 0; seat < 4; ++seat) {
        user.Name = names[seat];
        table->SetSeatUser(seat, user);
    }
    table->SetMyName("alice");
    table->SetHallValue(100);

    tools::GameServer server(Script("record-game.script"));
    platform::FakeClock clock;
    test::StandInDocument document("127.0.0.1", server.Port(), clock);
    document.Start();
    // Waits for three frames before the table is linked; the frame counts follow the script's
    // exchange.
    ASSERT_TRUE(PumpUntil([&] { return document.Frames >= 3; }));
    // The table learns the game id after the recorder: it links itself and writes the start lines.
    GetReplayLink()->SetTable(table.get());
    GetReplayLink()->FormatStartLines();
    // The first send is a name the recorded log drops. The second carries a carriage return, which
    // the log stores as {/#13/}.
    document.Send("0000[ch_Living]");
    document.Send("0000[cg_Da_Pai]3\r4");
    ASSERT_TRUE(PumpUntil([&] { return document.Frames >= 7; }));
    document.Manager.Disconnect();
    server.Wait();
    // A raised flag means the conversation left the script. front() is reached only when the check
    // fails, because gtest streams the message only on failure.
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();

    TReplayFile file("MORVEK", folder.Path() + "MORVEKReplay.rpy", 5, 0);
    ASSERT_TRUE(file.LoadIndex());
    ASSERT_EQ(file.EntryCount(), 1);
    const TReplayRecord& r = file.GetEntry(0).Record;
    // Seat 2 is alice's index in names, and TableValue equals the hall value set on the table.
    EXPECT_EQ(r.IdPart1 + r.IdPart2 + r.IdPart3 + r.IdPart5, "ABCE");
    EXPECT_EQ(r.TableValue, 100);
    EXPECT_EQ(r.IdPart6, 6);
    EXPECT_EQ(r.Seat, 2);
    EXPECT_EQ(r.SeatCount, 4);
    EXPECT_EQ(r.RecorderName, "alice");
    EXPECT_EQ(r.Result, 30);
    std::string data;
    ASSERT_TRUE(file.ReadEntryData(0, data));
    size_t lines = 0;
    // Splits the entry on CRLF. For the last line find returns npos, min clamps end to the size,
    // and at jumps past the size, which closes the loop.
    for (size_t at = 0; at < data.size(); ++lines) {
        const size_t end = std::min(data.find("\r\n", at), data.size());
        const std::string line = data.substr(at, end - at);
        // Because the clock is pinned, every line starts with the same 19-character timestamp.
        EXPECT_EQ(line.substr(0, 19), "2013-05-07 08:09:10") << line;
        at = end + 2;
    }
    EXPECT_GT(lines, 8u);
    EXPECT_NE(data.find(" Send    : 0000[cg_Da_Pai]3{/#13/}4"), std::string::npos);
    for (const char* left : {"ch_Living", "sh_Queue", "[sg_Chat]"})
        EXPECT_EQ(data.find(left), std::string::npos) << left;
    // A received frame keeps its length text in front.
    EXPECT_NE(data.find(" Received: 00150000[sg_Win_Balance]E"), std::string::npos) << data;
}

}  // namespace
}  // namespace morvek

namespace morvek {
namespace {

TEST_F(ReplayLoopbackTest, APlayedGameReachesTheTableHandlersAndIsNotRecorded) {
    ScopedLocalNow now(MakeLocalTime(2013, 5, 7, 8, 9, 10));
    // Builds the record by hand. IdPart2 "B" is the id loaded below, and seat 1 is the recorder's
    // seat, which puts the viewer at 41.
    TReplayRecord record;
    record.GameCode = "MORVEK";
    record.FormatVersion = "1.12";
    record.IdPart2 = "B";
    record.IdPart5 = "E";
    record.RecorderName = "alice";
    record.Seat = 1;
    record.SeatCount = 4;
    const std::string t = "2013-05-07 08:09:10 Received: ";
    // The three lines are joined by CRLF with none after the last. The final line carries the room
    // and the two settlement values.
    TReplayWriteFile stored("MORVEK", folder.Path() + "MORVEKReplay.rpy", 5, 0, [](uint32_t) {});
    ASSERT_TRUE(stored.AddEntry(t + "003D[sh_Qiju_Join_Self]E{/#13/}alice{/#13/}1{/#13/}1\r\n" + t +
                                    "00270000[sg_QiJu_ID]E{/#13/}A_B_C_100_E_6\r\n" + t +
                                    "00150000[sg_Win_Balance]E{/#13/}1{/#13/}2",  // the room, then both values
                                record));

    // The switch must be on when InitReplayServer runs, or no server is created.
    LocalCfg().IsWriteReplayFile = true;
    InitReplayServer(std::make_unique<ManualTimer>(), [](uint32_t) {});
    TReplayServer& server = *GetReplayServer();
    platform::FakeClock clock;
    TDispatcher dispatcher(clock);
    TUserList users;
    test::RecordingGameDoc doc;
    doc.RoomId = "E";  // the room of the replay's join: its id part 5
    auto table = MakeDisposer<TGameDisposer_Base>(&dispatcher, &doc, &users, nullptr);
    std::vector<bool> pausedWhilePlaying;
    // Each delivered text first notes whether the recorder is paused at that moment. It is then
    // queued on the dispatcher, so the table handlers get replayed frames the same way as received
    // ones.
    server.Player().SetMessageSink([&](const std::string& text) {
        pausedWhilePlaying.push_back(server.Recorder().Paused());
        dispatcher.PushMessage(text);
    });
    server.Player().SetOwnerName("bob");
    ASSERT_TRUE(server.Player().LoadById("B"));
    server.Player().Play();
    // Ten manual ticks bound the loop; playback ends by itself once the last message and the
    // viewer's leaving are out.
    for (int i = 0; i < 10 && server.PlayerActive(); ++i) server.Player().Timer().DoTimer();
    // Drains the dispatcher so every queued message reaches the game doc before its calls are
    // checked.
    PumpUntil([&] { return !loop.AnyMessageWaiting(); });

    EXPECT_FALSE(server.PlayerActive());
    EXPECT_FALSE(server.Recorder().Paused());
    EXPECT_FALSE(server.Recorder().Recording());  // the played game id started no recording
    EXPECT_EQ(pausedWhilePlaying, std::vector<bool>(pausedWhilePlaying.size(), true));
    std::string calls;
    for (const auto& call : doc.Calls) calls += call + "\n";
    EXPECT_NE(calls.find("PlayerJoin(bob,0,0|41|true)"), std::string::npos) << calls;  // the viewer at 1 + 40
    EXPECT_NE(calls.find("SetQijuId(A_B_C_100_E_6)"), std::string::npos) << calls;
    // The settlement is a barrier: it reaches the table before the viewer's leaving that ends the playback.
    const size_t balance = calls.find("WinBalance(1|2)");
    ASSERT_NE(balance, std::string::npos) << calls;
    // Searching from the balance's position proves the leaving came after the settlement.
    EXPECT_NE(calls.find("PlayerOut(41)", balance), std::string::npos) << calls;
}

}  // namespace
}  // namespace morvek
