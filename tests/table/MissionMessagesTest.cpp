/*
 * Feeds mission messages straight into a dispatcher on a fake-clock loop and checks the calls the
 * mission table makes on a recording document. Push queues one text and runs the loop, so each
 * handler has run before the next check unless a lock holds the message. The tests cover delivery
 * under a generic lock, holding under group lock A with arrival stamps, field fallbacks and flags,
 * and rejection of bad fields with one debug line each. A last test checks the plain text the
 * command sends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "net/Dispatcher.h"
#include "platform/DebugOutput.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "table/ClientCommand_NewPlayerMission.h"
#include "table/Dispose_NewPlayerMission.h"
#include "tests/support/RecordingMissionDoc.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

using test::kMissionRows;
using test::MissionRow;

// The mission table on a dispatcher of a fake-clock loop, in a temporary working folder (the
// dispatcher's error log goes there).
class MissionMessagesTest : public ::testing::Test {
protected:
    // old_ is declared last, so it captures the working folder before the body switches to the
    // temporary one.
    MissionMessagesTest() : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder.Path());
        // Stamps taken on arrival read 1000, as the rows and the Evolve case expect.
        clock.SetTickCount(1000);
    }
    ~MissionMessagesTest() override {
        // The table is dropped while the dispatcher it is registered with still exists, and before
        // the working folder is restored; FreeLocalCfg then releases the local config.
        table.reset();
        std::filesystem::current_path(old_);
        FreeLocalCfg();
    }

    void Push(const std::string& text) {
        dispatcher.PushMessage(text);
        loop.ProcessMessages();
    }

    test::TempFolder folder;
    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    TDispatcher dispatcher{clock};
    test::RecordingMissionDoc doc;
    // Declared after the dispatcher and doc it uses, so it is destroyed before them.
    std::unique_ptr<TNewPlayerMissionDisposer> table = MakeDisposer<TNewPlayerMissionDisposer>(&dispatcher, &doc);

private:
    std::filesystem::path old_;
};

// Each row must have a handler with pass flag 1. Its message must make exactly its own call, both
// normally and while the generic lock is held. No cError.log may appear in the temporary folder.
TEST_F(MissionMessagesTest, EveryMessageMakesItsCallThroughAGenericLock) {
    for (const MissionRow& row : kMissionRows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(dispatcher.HasHandler(row.name));
        EXPECT_EQ(dispatcher.GetPassFlag(row.name), 1);
        doc.Calls.clear();
        Push(std::string(row.name) + row.fields);
        EXPECT_EQ(doc.Calls, std::vector<std::string>{row.call});

        doc.Calls.clear();
        dispatcher.GenericLock();
        Push(std::string(row.name) + row.fields);
        EXPECT_EQ(doc.Calls, std::vector<std::string>{row.call});
        dispatcher.GenericUnlock();
    }
    EXPECT_FALSE(folder.Exists("cError.log"));
}

// With group A locked, every row waits in the queue. After the clock moves 5000 ms and the lock is
// released, the calls come in arrival order. They still carry the stamp from arrival, 1000 and not
// 6000.
TEST_F(MissionMessagesTest, GroupLockAHoldsThemInOrderWithTheirArrivalStamps) {
    dispatcher.LockGroupA();
    for (const MissionRow& row : kMissionRows) Push(std::string(row.name) + row.fields);
    EXPECT_TRUE(doc.Calls.empty());
    EXPECT_EQ(dispatcher.GetQueueLength(), std::size(kMissionRows));
    clock.Advance(5000);
    dispatcher.UnlockGroupA();
    loop.ProcessMessages();
    std::vector<std::string> expected;
    for (const MissionRow& row : kMissionRows) expected.push_back(row.call);
    EXPECT_EQ(doc.Calls, expected);
    EXPECT_EQ(dispatcher.GetQueueLength(), 0u);
}

TEST_F(MissionMessagesTest, FlagsAndTheTimeLimitDefault) {
    // In the Evolve case the last call field is the arrival stamp, 1000 from the fixture clock,
    // after the -5 read from the message.
    const std::pair<const char*, const char*> cases[] = {
        // Only field 4 of the mission falls back, to 0, when it is no number.
        {"[s_New_Player_Mission]k\rd\rc\rp\rx\r1", "MissionData(k|d|c|p|0|true)"},
        {"[s_New_Player_Mission]k\rd\rc\rp\r\r2", "MissionData(k|d|c|p|0|false)"},
        {"[s_New_Player_Mission]k\rd\rc\rp\r-1\r0", "MissionData(k|d|c|p|-1|false)"},
        // Accepted and success are true for the number 1 alone.
        {"[s_New_Player_Mission_Accept]k\r2", "MissionAccepted(k|false)"},
        {"[s_New_Player_Mission_Accept]k\r01", "MissionAccepted(k|true)"},
        {"[s_New_Player_Mission_Complete]k\r1", "MissionCompleted(k|true)"},
        {"[s_New_Player_Mission_Complete]k\r-1", "MissionCompleted(k|false)"},
        {"[s_New_Player_Mission_Evolve]k\rp\r0\r-5", "MissionEvolved(k|p|false|-5|1000)"},
        // The span flag is the text "1" alone.
        {"[s_New_Player_Missiont_Span]k\rt\r01", "MissionSpan(k|t|false)"},
        {"[s_New_Player_Missiont_Span]k\rt\r0", "MissionSpan(k|t|false)"},
        // Extra fields are ignored.
        {"[s_New_Player_Mission_Get_Prize]k\rmore", "MissionGetPrize(k)"},
    };
    for (const auto& [text, call] : cases) {
        doc.Calls.clear();
        Push(text);
        EXPECT_EQ(doc.Calls, std::vector<std::string>{call}) << text;
    }
}

TEST_F(MissionMessagesTest, ABadOrMissingFieldCallsNothing) {
    // The cases cover a missing field, a non-number, a non-decimal form, a value above 32 bits and
    // a missing key.
    const char* bad[] = {
        "[s_New_Player_Mission]k\rd\rc\rp\r5",               // no accepted flag
        "[s_New_Player_Mission]k\rd\rc\rp",                  // no time limit at all
        "[s_New_Player_Mission]k\rd\rc\rp\r5\ryes",          // accepted not a number
        "[s_New_Player_Missiont_Span]k\rt",                  // no flag
        "[s_New_Player_Mission_Accept]k\r1.0",               // not decimal
        "[s_New_Player_Mission_Evolve]k\rp\r1\r2147483648",  // above 32 bits
        "[s_New_Player_Mission_Evolve]k\rp\rx\r5",           // gained not a number
        "[s_New_Player_Mission_Complete]k",                  // no result
        "[s_New_Player_Mission_Prize]k\rd\r01_5",            // no value
        "[s_New_Player_Mission_Get_Prize]",                  // no key
        "[s_Visualize_Effect]bob\rPig_1\r5s",                // duration not decimal
    };
    platform::ScopedDebugOutputCapture capture;
    for (const char* text : bad) Push(text);
    EXPECT_TRUE(doc.Calls.empty());
    // Each bad message writes exactly one debug line.
    EXPECT_EQ(capture.Lines().size(), std::size(bad));
    // A good message right after the failures still makes its call.
    Push("[s_New_Player_Mission_Get_Prize]k");
    EXPECT_EQ(doc.Calls, std::vector<std::string>{"MissionGetPrize(k)"});
    // No dispatcher lock is left held after the failures.
    EXPECT_EQ(dispatcher.GetLockCount(), 0);
}

// Each answer is written as "0000", the message name in brackets, then the key and a flag of 1 or
// 0, with fields separated by a carriage return. The prize reply carries the key alone.
TEST(MissionCommandTest, AnswersGoOutPlainWithTheKey) {
    std::vector<std::string> sent;
    struct Sink {
        std::vector<std::string>* sent;
        void Send(const std::string& text) { sent->push_back(text); }
    } sink{&sent};
    TNewPlayerMissionCommand command;
    command.OnSend = TSendEvent::Of<&Sink::Send>(&sink);
    command.SendMissionAccept("k", true);
    command.SendMissionAccept("k", false);
    command.SendPrizeReply("k");
    EXPECT_EQ(sent, (std::vector<std::string>{"0000[c_New_Player_Mission_Accept]k\r1",
                                              "0000[c_New_Player_Mission_Accept]k\r0",
                                              "0000[c_New_Player_Mission_Prize_Reply]k"}));
}

}  // namespace
}  // namespace morvek
