/*
 * Drives the main-server and hall handler tables through a dispatcher on a fake-clock message
 * loop, and checks the recorded document call each message makes. The fixture makes a temporary
 * folder the working folder, so cError.log and the dated debug log land where the test can read
 * them. Push queues a message and runs the loop. The tests cover registration and lock behaviour
 * for every row, the region message, how user and server records read a varying number of fields,
 * chat kind mapping, refused seats, and bad fields that call nothing while later messages still
 * get through.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "net/DebugWriteLog.h"
#include "net/Dispatcher.h"
#include "net/Disposer_Hall.h"
#include "platform/DebugOutput.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "tests/net/HallMessageRows.h"
#include "tests/support/RecordingHallDocs.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

using morvek::test::kHallRows;
using morvek::test::kMainRows;
using morvek::test::Mode;
using morvek::test::RecordingHallDoc;
using morvek::test::RecordingServerDoc;
using morvek::test::Row;
using morvek::test::TempFolder;

// A dispatcher on a fake-clock loop in a temporary working folder, with both tables on it.
class HallDisposerTest : public ::testing::Test {
protected:
    // Members, including folder, are built before this body runs, so the temporary folder exists
    // when it becomes the working folder.
    HallDisposerTest() {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
    }
    // The tables were given the dispatcher's raw pointer, so they are released before the
    // dispatcher. The old folder becomes current again before the TempFolder member is destroyed.
    // FreeLocalCfg drops settings, such as IsWriteDebugLog, that a test may have set.
    ~HallDisposerTest() override {
        hall.reset();
        main.reset();
        dispatcher.reset();
        std::filesystem::current_path(old_);
        FreeLocalCfg();
    }

    // Picks the recording that the table under test writes to.
    std::vector<std::string>& Calls(bool isHall) { return isHall ? hallDoc.Calls : mainDoc.Calls; }

    // The name goes directly in front of its fields, as in a received message. Running the loop
    // after the push makes the handler run before Push returns, unless a lock holds the message in
    // the queue.
    void Push(const std::string& name, const std::string& fields) {
        dispatcher->PushMessage(name + fields);
        loop.ProcessMessages();
    }

    // Builds one table on the current dispatcher and hands it the recording document it reports
    // to.
    void MakeTables(bool withHall) {
        if (withHall)
            hall = MakeDisposer<THallDisposer>(dispatcher.get(), &hallDoc);
        else
            main = MakeDisposer<TMainServerDisposer>(dispatcher.get(), &mainDoc);
    }

    TempFolder folder;
    // Pins the local time that names the dated debug log read by the seat test.
    ScopedLocalNow now{MakeLocalTime(2013, 5, 7, 8, 9, 10)};
    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    // Shares the loop's fake clock, so the dispatcher and the loop see the same time.
    std::unique_ptr<TDispatcher> dispatcher = std::make_unique<TDispatcher>(clock);
    RecordingServerDoc mainDoc;
    RecordingHallDoc hallDoc;
    std::unique_ptr<TMainServerDisposer> main;
    std::unique_ptr<THallDisposer> hall;

private:
    std::filesystem::path old_;
};

TEST_F(HallDisposerTest, EveryMessageMakesItsCallInEveryLockState) {
    // The hall table registers 54 names: its 53 rows plus the region message. The region message
    // has no row because it makes no hall call.
    EXPECT_EQ(std::size(kMainRows), 18u);
    EXPECT_EQ(std::size(kHallRows) + 1, 54u);  // and the region message
    for (const bool isHall : {false, true}) {
        // A new dispatcher for each table, so names registered by the first table do not remain
        // while the second is checked.
        dispatcher = std::make_unique<TDispatcher>(clock);
        MakeTables(isHall);
        const auto* rows = isHall ? std::begin(kHallRows) : std::begin(kMainRows);
        const auto* end = isHall ? std::end(kHallRows) : std::end(kMainRows);
        for (const Row* row = rows; row != end; ++row) {
            SCOPED_TRACE(row->name);
            std::vector<std::string>& calls = Calls(isHall);
            EXPECT_TRUE(dispatcher->HasHandler(row->name));
            // Adding a group name also sets its pass flag.
            EXPECT_EQ(dispatcher->GetPassFlag(row->name), row->mode == Mode::Plain ? 0 : 1);

            calls.clear();
            Push(row->name, row->fields);
            EXPECT_EQ(calls, std::vector<std::string>{row->call});

            // Under the generic lock only the passing and the group-A names get through.
            calls.clear();
            // Under the generic lock a Plain row stays queued and makes no call. After the unlock,
            // the next loop pass delivers it, so every row ends with exactly one call.
            dispatcher->GenericLock();
            Push(row->name, row->fields);
            EXPECT_EQ(calls.size(), row->mode == Mode::Plain ? 0u : 1u);
            dispatcher->GenericUnlock();
            loop.ProcessMessages();
            EXPECT_EQ(calls, std::vector<std::string>{row->call});

            // Group lock A holds back exactly the guild names.
            calls.clear();
            dispatcher->LockGroupA();
            Push(row->name, row->fields);
            EXPECT_EQ(calls.size(), row->mode == Mode::GroupA ? 0u : 1u);
            dispatcher->UnlockGroupA();
            loop.ProcessMessages();
            EXPECT_EQ(calls, std::vector<std::string>{row->call});
            // Every held message has been delivered, so nothing is left queued when the next row
            // starts.
            EXPECT_EQ(dispatcher->GetQueueLength(), 0u);
        }
        if (isHall)
            hall.reset();
        else
            main.reset();
    }
    // No row in any lock state may write an error line.
    EXPECT_FALSE(folder.Exists("cError.log"));
}

// The hall table handles the region message without a document call and without the error line
// that an unhandled name writes. The main table turns the same fields into one call.
TEST_F(HallDisposerTest, TheRegionMessageCallsOnlyTheMainServer) {
    MakeTables(true);
    Push("[sh_Player_Region]", "r\rt");
    EXPECT_TRUE(hallDoc.Calls.empty());
    EXPECT_FALSE(folder.Exists("cError.log"));  // handled: no "no DisposeProc" line
    hall.reset();
    MakeTables(false);
    Push("[sh_Player_Region]", "r\rt");
    EXPECT_EQ(mainDoc.Calls, std::vector<std::string>{"MsgPlayerRegion(r|t)"});
}

TEST_F(HallDisposerTest, UserRecordsGrowWithTheirFieldCount) {
    // Sound/00 and Sound/12 are created before the table is built, so the folder fields below name
    // real folders.
    std::filesystem::create_directories(folder.Path() + "Sound/00");
    std::filesystem::create_directories(folder.Path() + "Sound/12");
    MakeTables(true);
    // Money of 9000000000 is kept whole, so it is held wider than 32 bits. A second field of 256
    // prints 0 and -1 prints 255, which is a byte wrap. An empty diamond field gives "<>", a
    // folder field of ".." gives the "00\" default, and a fifteenth field is ignored.
    const std::pair<const char*, const char*> cases[] = {
        // 8 fields: no grade (Level 1), no diamonds, the default folder, no text.
        {"bob\r1\r1\r1\r2\r3\r4\r5", "bob,1,1,1,2,3,4,5,0,1,0,<>,00\\,"},
        // 12: the grade, still the default folder.
        {"bob\r1\r0\r1\r2\r3\r4\r5\r7\r8\r9\r3;5\r12", "bob,1,0,1,2,3,4,5,7,8,9,<3;5>,00\\,"},
        // 14: everything.
        {"bob\r1\r0\r1\r2\r3\r4\r5\r7\r8\r9\r3;5\r12\rhi", "bob,1,0,1,2,3,4,5,7,8,9,<3;5>,12\\,hi"},
        {"bob\r1\r0\r1\r2\r3\r4\r5\r7\r8\r9\r\r..\rhi\rextra", "bob,1,0,1,2,3,4,5,7,8,9,<>,00\\,hi"},
        {"bob\r9000000000\r256\r0\r0\r0\r0\r0", "bob,9000000000,0,0,0,0,0,0,0,1,0,<>,00\\,"},
        {"bob\r0\r-1\r0\r0\r0\r0\r0", "bob,0,255,0,0,0,0,0,0,1,0,<>,00\\,"},
        // 9 to 11 fields read no grade.
        {"bob\r0\r1\r0\r0\r0\r0\r0\rx\ry", "bob,0,1,0,0,0,0,0,0,1,0,<>,00\\,"},
    };
    for (const auto& [fields, record] : cases) {
        hallDoc.Calls.clear();
        Push("[sh_UI]", fields);
        EXPECT_EQ(hallDoc.Calls, std::vector<std::string>{std::string("MsgUI(") + record + ")"}) << fields;
    }
}

// The record reorders fields. For n,h,1,2,3,4,5 it prints fields 1, 2, 3, 6, 5, 7, 4, giving
// n,h,1,4,3,5,2, followed by the eighth field, or 0 when there is none. A ninth field is dropped,
// and 9000000000 in the sixth field survives whole.
TEST_F(HallDisposerTest, ServerRecordsTakeTheLastCountOnlyWhenSent) {
    MakeTables(false);
    Push("[sh_SI]", "n\rh\r1\r2\r3\r4\r5");
    Push("[sh_SI]", "n\rh\r1\r2\r3\r4\r5\r6");
    Push("[sh_SI]", "n\rh\r1\r2\r3\r9000000000\r5\r6\rmore");
    EXPECT_EQ(mainDoc.Calls, (std::vector<std::string>{"MsgSI(n,h,1,4,3,5,2,0,direct)", "MsgSI(n,h,1,4,3,5,2,6,direct)",
                                                       "MsgSI(n,h,1,9000000000,3,5,2,6,direct)"}));
}

// sh_Chat keeps kind 1 but turns 3 and -1 into 0, while channel chat passes any code, even -4. A
// presentation flag of "01" reads false, and a CanInvite field of 1 reads true.
TEST_F(HallDisposerTest, ChatKindsAndFlags) {
    MakeTables(true);
    const std::pair<const char*, const char*> cases[] = {
        {"[sh_Chat]a\rb\rt\r1", "MsgChat(a|b|t|1)"},
        {"[sh_Chat]a\rb\rt\r3", "MsgChat(a|b|t|0)"},
        {"[sh_Chat]a\rb\rt\r-1", "MsgChat(a|b|t|0)"},
        {"[s_Channel_Chat]a\rb\rt\r-4", "MsgChat(a|b|t|-4)"},
        {"[sh_Qiju_Join_Self]r\rbob\r0\r0", "MsgQijuJoinSelf(r|bob|0|false)"},
        {"[s_presentation_qualification]a\rb\r01", "MsgPresentationQualification(a|b|false)"},
        {"[sh_Consortia_CanInvite]a\r1\r0", "MsgConsortiaCanInvite(a|true|0)"},
    };
    for (const auto& [text, call] : cases) {
        hallDoc.Calls.clear();
        dispatcher->PushMessage(text);
        loop.ProcessMessages();
        EXPECT_EQ(hallDoc.Calls, std::vector<std::string>{call}) << text;
    }
}

// Seats 64, -1 and 2147483647 are refused, while the row table shows seat 63 accepted. Each
// refusal writes one line to the dated debug log, which needs IsWriteDebugLog switched on, and
// nothing to cError.log.
TEST_F(HallDisposerTest, AJoinToASeatNoTableHasIsIgnoredWithOneLogLine) {
    LocalCfg().IsWriteDebugLog = true;
    MakeTables(true);
    for (const char* seat : {"64", "-1", "2147483647"})
        Push("[sh_Qiju_Join_Self]", std::string("r\rbob\r") + seat + "\r1");
    EXPECT_TRUE(hallDoc.Calls.empty());
    // The debug log's name joins the prefix with the local time fixed in the fixture.
    const std::string log = folder.Read(GetDebugLogPrefix() + "c2013_05_07.log");
    for (const char* seat : {"64", "-1", "2147483647"})
        EXPECT_NE(log.find(std::string("[sh_Qiju_Join_Self] ignored: seat ") + seat + " out of range\r\n"),
                  std::string::npos)
            << seat;
    EXPECT_FALSE(folder.Exists("cError.log"));
}

// Each bad text raises inside its handler, and the loop reports the raise and goes on with the
// queue.
TEST_F(HallDisposerTest, ABadOrMissingFieldCallsNothingAndTheQueueGoesOn) {
    MakeTables(true);
    // Each text fails one parse: a field is missing, a value is not a decimal number, a number is
    // above the signed 32-bit range, or a value starts with a currency sign.
    const char* bad[] = {
        "[sh_UI]bob\r1\r1\r1\r2\r3\r4",                   // a missing avatar value
        "[sh_UI]bob\r1\r0\r1\r2\r3\r4\r5\r7\r8\r9\r3;x",  // "3;x" as diamonds
        "[sh_UI]bob\r1e3\r1\r1\r2\r3\r4\r5",              // money not decimal
        "[sh_DI]room\r1\r0\r3",                           // no f4
        "[sh_Chat]a\rb\rt",                               // no kind code
        "[sh_Qiju_Join_Self]r\rbob\rx\r1",                // seat not a number
        "[sh_Qiju_Join_Self]r\rbob\r1",                   // no started flag
        "[sh_Room_Page]2147483648\r1\r1",                 // above 32 bits
        "[sg_TimeBank_Cur]5",                             // f1 missing
        "[sh_Jackpot_Money]$10",
        "[sh_Consortia_SucceedSendInvite]a\rb\rc",
    };
    platform::ScopedDebugOutputCapture capture;  // the loop reports each raise
    for (const char* text : bad) {
        dispatcher->PushMessage(text);
        loop.ProcessMessages();
    }
    EXPECT_TRUE(hallDoc.Calls.empty());
    // One captured debug-output line per bad message shows each one raised exactly once.
    EXPECT_EQ(capture.Lines().size(), std::size(bad));
    // A good message afterwards still gets through, and a lock count of zero shows no raise left
    // the dispatcher locked.
    Push("[sh_Queue_Ok]", "");
    EXPECT_EQ(hallDoc.Calls, std::vector<std::string>{"MsgQueueOk()"});
    EXPECT_EQ(dispatcher->GetLockCount(), 0);
    const std::string log = folder.Read("cError.log");
    // The error log repeats the failing text with its CR separators written as CRLF.
    EXPECT_NE(log.find("DisposeMessage Error :[sh_UI]bob\r\n1\r\n"), std::string::npos);
}

}  // namespace
}  // namespace morvek
