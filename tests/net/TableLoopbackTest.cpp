#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "net/DebugWriteLog.h"
#include "net/Disporse_Consortia.h"
#include "net/Disposer_Hall.h"
#include "net/InRoomDoc_Base.h"
#include "tests/net/CommTestSupport.h"
#include "tests/support/RecordingHallDocs.h"
#include "tests/support/RecordingTableDocs.h"
#include "tests/support/RecordingTableViews.h"
#include "tests/support/StandInDocument.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRoomDoc.h"
#include "tools/GameServer.h"

namespace morvek {
namespace {

// Reads the named script in binary from the MORVEK_NET_SCRIPTS directory; a file that cannot be
// opened gives an empty string.
std::string TableProtocolScript(const std::string& name) {
    std::ifstream in(std::string(MORVEK_NET_SCRIPTS) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The hall's hand-over: on its own join it locks the dispatcher, as the hall does while the main
// form builds the table, and makes the table document with its guild table.
class HandOver : public TDisposerBase {
public:
    HandOver(IMsgRegister* dispatcher, TGameCommand_Base* command, const TtagJoinSelf& join)
        : TDisposerBase(dispatcher), command_(command), join_(join) {}

    // Only the join-self message is handled here, through a handler bound to this object, so
    // HandOver must outlive dispatching.
    void RegisterHandlers() override { Register("[sh_Qiju_Join_Self]", TDisposeProc::Of<&HandOver::DoJoinSelf>(this)); }

    // Data, Doc and Guild stay null until the join-self message arrives, which is what the tests
    // poll for.
    std::unique_ptr<test::FourSeatTable> Data;
    // The document gets the raw pointer Data.get(), so Data must stay alive as long as Doc.
    std::unique_ptr<test::TestRoomDoc> Doc;
    std::unique_ptr<TConsortiaDisposer> Guild;
    test::RecordingConsortiaDoc GuildDoc;

private:
    // The lock comes first so every frame after this one queues until the table releases it,
    // instead of reaching handlers that do not exist yet. Fields 0 to 2 are the room id, user name
    // and seat, copied into join_ before the document receives it.
    void DoJoinSelf(const std::vector<std::string>& f, uint32_t) {
        LockDispatch();
        join_.RoomId = Field(f, 0);
        join_.User.Name = Field(f, 1);
        join_.Seat = FieldInt(f, 2);
        Data = MakeTable<test::FourSeatTable>();
        Doc = std::make_unique<test::TestRoomDoc>(command_, join_, Dispatcher, nullptr, Data.get());
        Guild = MakeDisposer<TConsortiaDisposer>(Dispatcher, &GuildDoc);
    }

    TGameCommand_Base* command_;
    TtagJoinSelf join_;
};

class TableLoopbackTest : public test::CommTest {
protected:
    // Changing into the temp folder makes the error and debug logs written during the test land
    // where folder can read them.
    TableLoopbackTest() : old_(std::filesystem::current_path()) { std::filesystem::current_path(folder.Path()); }
    // Freeing the local config keeps a setting such as IsWriteDebugLog from carrying into the next
    // test.
    ~TableLoopbackTest() override {
        FreeLocalCfg();
        std::filesystem::current_path(old_);
    }

    // Builds today's debug log name as prefix, "c", the local date as year_month_day, then ".log".
    // Returns an empty string when no such file was written.
    std::string DebugLog() const {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char day[16];
        std::strftime(day, sizeof day, "%Y_%m_%d", &local);
        const std::string name = GetDebugLogPrefix() + "c" + day + ".log";
        return folder.Exists(name) ? folder.Read(name) : "";
    }

    test::TempFolder folder;

private:
    std::filesystem::path old_;
};

TEST_F(TableLoopbackTest, TheTableWaitsForItsStartAndLeavesOneLockForTheHall) {
    tools::GameServer server(TableProtocolScript("table.script"));
    test::StandInDocument document("127.0.0.1", server.Port());
    TDispatcher& dispatcher = document.Dispatcher;
    test::RecordingHallDoc hallDoc;
    auto hall = MakeDisposer<THallDisposer>(&dispatcher, &hallDoc);
    TFriendList friends;
    TChatList chat;
    TtagJoinSelf join;
    join.FriendList = &friends;
    join.ChatList = &chat;
    TGameCommand_Base command;
    command.OnSend = TSendEvent::Of<&test::StandInDocument::Send>(&document);
    auto handOver = MakeDisposer<HandOver>(&dispatcher, &command, join);
    document.Start();

    // The dispatcher reads frames from the server until the hand-over has built the table
    // document.
    ASSERT_TRUE(PumpUntil([&] { return handOver->Doc != nullptr; }));
    test::TestRoomDoc& doc = *handOver->Doc;
    std::vector<std::string> calls;
    test::RecordingPlayView play(calls);
    doc.SetPlayView(&play);
    // Both sends go out while dispatch is still locked, so their replies queue behind the lock.
    doc.QijuStart("r1", doc.GetMySeat());
    doc.SendChat("r1", "ann", "a\tb");

    // Everything after the hand-over waits for the table's start, the guild names too.
    ASSERT_TRUE(PumpUntil([&] { return document.Frames >= 6; }));
    // Five queued frames under a single lock show that only the join was delivered. The four-seat
    // table already exists even though nothing has started.
    EXPECT_EQ(dispatcher.GetQueueLength(), 5u);
    EXPECT_EQ(dispatcher.GetLockCount(), 1);
    EXPECT_TRUE(handOver->GuildDoc.Calls.empty());
    EXPECT_EQ(handOver->Data->PlayerCount(), 4);

    // Clearing the list means the check below sees only calls made after the unlock.
    calls.clear();
    // Releasing the table's lock lets the queued frames run until the document reports a finish.
    doc.UnlockMessages();
    ASSERT_TRUE(PumpUntil([&] { return doc.FinishCount > 0; }));
    EXPECT_EQ(doc.LocksInPlayerOut, 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"play.Redraw", "play.ChatLine(ann|me|hi|1|false)"}));
    EXPECT_EQ(handOver->GuildDoc.Calls, std::vector<std::string>{"MatchStart(m)"});
    // The late chat waits behind the lock the hall gives back.
    EXPECT_EQ(dispatcher.GetLockCount(), 1);
    EXPECT_EQ(dispatcher.GetQueueLength(), 1u);
    EXPECT_EQ(doc.FinishCount, 1);

    // The owner frees the table, the hall takes its names back and unlocks.
    handOver->Guild.reset();
    handOver->Doc.reset();
    hall->Reregister();
    EXPECT_TRUE(dispatcher.HasHandler("[s_Consortia_Invite]"));
    EXPECT_TRUE(dispatcher.HasHandler("[s_Consortia_Chat]"));
    // This releases the lock the hall still holds, so the late chat finally drains.
    dispatcher.Unlock();
    ASSERT_TRUE(PumpUntil([&] { return dispatcher.GetQueueLength() == 0; }));
    EXPECT_EQ(dispatcher.GetLockCount(), 0);
    EXPECT_EQ(dispatcher.GetGenericLockCount(), 0);
    EXPECT_EQ(dispatcher.GetGroupALockCount(), 0);
    // No hall call was made. The late chat found no handler, and find equal to rfind proves
    // exactly one "no DisposeProc" line was logged.
    EXPECT_TRUE(hallDoc.Calls.empty());
    const std::string errors = folder.Read("cError.log");
    EXPECT_NE(errors.find(" DisposeMessage Error no DisposeProc:[sg_Chat]"), std::string::npos);
    EXPECT_EQ(errors.find("DisposeMessage Error no DisposeProc:"),
              errors.rfind("DisposeMessage Error no DisposeProc:"));

    document.Manager.Disconnect();
    server.Wait();
    // front() is streamed only when the check fails, so it is never reached on an empty list.
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
}

// While the player sits at r1, messages for table r2 arrive on the same connection: a join for
// seats 1 and 0, a chat, a money change, a swap and two leavings. Each is ignored with one debug
// line, so r1 keeps its players, its room and its player.
TEST_F(TableLoopbackTest, AnotherTablesMessagesChangeNothingAtThisTable) {
    // Refusals are written as debug lines, and only with this on, into the dated log that DebugLog
    // reads.
    LocalCfg().IsWriteDebugLog = true;
    tools::GameServer server(TableProtocolScript("other-table.script"));
    test::StandInDocument document("127.0.0.1", server.Port());
    TFriendList friends;
    TChatList chat;
    TtagJoinSelf join;
    join.FriendList = &friends;
    join.ChatList = &chat;
    TGameCommand_Base command;
    command.OnSend = TSendEvent::Of<&test::StandInDocument::Send>(&document);
    auto handOver = MakeDisposer<HandOver>(&document.Dispatcher, &command, join);
    document.Start();
    ASSERT_TRUE(PumpUntil([&] { return handOver->Doc != nullptr; }));
    test::TestRoomDoc& doc = *handOver->Doc;
    std::vector<std::string> calls;
    test::RecordingPlayView play(calls);
    doc.SetPlayView(&play);
    // No start is awaited here, so the table unlocks at once and every queued frame runs.
    doc.UnlockMessages();
    ASSERT_TRUE(PumpUntil([&] { return !calls.empty() && calls.back() == "play.ChatLine(bob||done|0|false)"; }));

    const test::FourSeatTable& table = *handOver->Data;
    EXPECT_EQ(table.RoomId, "r1");
    EXPECT_EQ(table.MySeat(), 0);
    EXPECT_EQ(table.Player(1)->GetName(), "ann");
    EXPECT_EQ(table.Player(1)->GetMoney(), 0);
    EXPECT_EQ(table.Player(2)->GetName(), "bob");
    EXPECT_EQ(table.SeatOf("zed"), -1);
    EXPECT_EQ(table.SeatOf("yan"), -1);
    EXPECT_EQ(doc.FinishCount, 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "play.ChatLine(zed||hi|0|false)"), 0);
    // Only the r1 chat reached the chat list.
    EXPECT_EQ(chat.Count(), 1);

    const std::string log = DebugLog();
    // The join and leaving counts are 2 because each names two players at r2.
    const struct {
        const char* name;
        size_t lines;
    } refused[] = {{"[sg_Qiju_Join]", 2},
                   {"[sg_Chat]", 1},
                   {"[sg_Player_Money]", 1},
                   {"[sg_Swap_Room]", 1},
                   {"[sg_Qiju_PlayerOut]", 2}};
    for (const auto& message : refused) {
        const std::string refusal = std::string(message.name) + " ignored: room r2 is not this table's room r1";
        size_t found = 0;
        // The search resumes one past each hit and counts every occurrence of the refusal line.
        for (size_t at = log.find(refusal); at != std::string::npos; at = log.find(refusal, at + 1)) ++found;
        EXPECT_EQ(found, message.lines) << refusal;
    }
    // Refusals are debug lines only, so the error log is never created.
    EXPECT_FALSE(folder.Exists("cError.log"));

    document.Manager.Disconnect();
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
    // The document holds the local play view, which is destroyed before handOver, so the document
    // is freed first.
    handOver->Doc.reset();
}

}  // namespace
}  // namespace morvek
