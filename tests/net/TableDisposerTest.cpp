/*
 * Drives the table and guild disposers through a real TDispatcher on a fake-clock message loop and
 * checks the calls they make on recording documents. The tests cover the lock rules that decide
 * whether each message name is delivered, held or passed, and the order barriers that keep later
 * messages behind a held one. They also cover how fields are parsed and rejected, how a seat out
 * of range is logged, and how a derived table overrides three handlers. The fixture sets the
 * working folder to a temporary one so the debug and error logs land there. It fixes the tick
 * count at 77, which shows up in the countdown calls, and puts "ann" with money 500 and sex 1 in
 * the hall list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "net/DebugWriteLog.h"
#include "net/Dispatcher.h"
#include "net/Disporse_Consortia.h"
#include "net/Disposer_Game_Base.h"
#include "net/ExceptionReport.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "tests/net/TableMessageRows.h"
#include "tests/support/RecordingTableDocs.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

using morvek::test::kGuildRows;
using morvek::test::kTableRows;
using morvek::test::Mode;
using morvek::test::RecordingConsortiaDoc;
using morvek::test::RecordingGameDoc;
using morvek::test::Row;
using morvek::test::TempFolder;

// The current game id as the crash report carries it.
bool ReportHasGameKey(const std::string& key) {
    // The report is built from an exception holding the int 42, and the key is looked for between
    // "|K=" and "|".
    return BuildExceptionReport(std::make_exception_ptr(42)).find("|K=" + key + "|") != std::string::npos;
}

std::vector<std::string> One(const char* call) {
    // An empty call text in a row means the message makes no document call, so the expected list
    // is empty.
    return *call ? std::vector<std::string>{call} : std::vector<std::string>{};
}

// A dispatcher on a fake-clock loop in a temporary working folder.
class TableDisposerTest : public ::testing::Test {
protected:
    TableDisposerTest() {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        // The tick count is passed on in the countdown calls, which is why 77 appears in their
        // expected texts.
        clock.SetTickCount(77);
        TtagUser ann;
        ann.Name = "ann";
        ann.Money = 500;
        ann.Sex = 1;
        // Only ann is in the hall list, so a join or return for ann takes her money and sex from
        // it, and any other name gets zeros.
        hallUsers.AddOrUpdate(ann, false);
    }
    // The disposers are freed before the dispatcher they registered their names on; freeing a
    // disposer also removes its names. The working folder is put back and the local config freed,
    // because one test turns on the debug log.
    ~TableDisposerTest() override {
        table.reset();
        guild.reset();
        dispatcher.reset();
        std::filesystem::current_path(old_);
        FreeLocalCfg();
    }

    // Delivery goes through the loop, so a pushed message reaches its handler only once the loop
    // runs.
    void Push(const std::string& text) {
        dispatcher->PushMessage(text);
        loop.ProcessMessages();
    }

    // The debug log name is the prefix, "c" and today's local date as year_month_day with
    // underscores, read from the temporary folder.
    std::string DebugLog() const { return folder.Read(GetDebugLogPrefix() + "c" + LogDay() + ".log"); }
    static std::string LogDay();

    TempFolder folder;
    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    // Declared after the clock and loop it runs on, so those are built first and freed last.
    std::unique_ptr<TDispatcher> dispatcher = std::make_unique<TDispatcher>(clock);
    TUserList hallUsers;
    RecordingGameDoc doc;
    RecordingConsortiaDoc guildDoc;
    std::unique_ptr<TGameDisposer_Base> table;
    std::unique_ptr<TConsortiaDisposer> guild;

private:
    std::filesystem::path old_;
};

std::string TableDisposerTest::LogDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y_%m_%d", &local);
    return day;
}

TEST_F(TableDisposerTest, EveryNameMakesItsCallUnderItsLockRules) {
    // These counts check that the row tables are complete before their rows drive the rest of the
    // test.
    ASSERT_EQ(std::size(kTableRows), 31u);
    ASSERT_EQ(std::size(kGuildRows), 13u);
    table = MakeDisposer<TGameDisposer_Base>(dispatcher.get(), &doc, &hallUsers, nullptr);
    guild = MakeDisposer<TConsortiaDisposer>(dispatcher.get(), &guildDoc);
    for (const bool isGuild : {false, true}) {
        const Row* rows = isGuild ? std::begin(kGuildRows) : std::begin(kTableRows);
        const Row* end = isGuild ? std::end(kGuildRows) : std::end(kTableRows);
        std::vector<std::string>& calls = isGuild ? guildDoc.Calls : doc.Calls;
        for (const Row* row = rows; row != end; ++row) {
            SCOPED_TRACE(row->name);
            const std::string text = std::string(row->name) + row->fields;
            EXPECT_TRUE(dispatcher->HasHandler(row->name));
            // The pass flag is 0 only for Plain names; passing and group-A names both have 1.
            EXPECT_EQ(dispatcher->GetPassFlag(row->name), row->mode == Mode::Plain ? 0 : 1);

            calls.clear();
            Push(text);
            EXPECT_EQ(calls, One(row->call));

            // Under the generic lock only the passing and group-A names get through.
            calls.clear();
            dispatcher->GenericLock();
            Push(text);
            // Held messages are only handed on by the loop run that follows the unlock, so the
            // calls are checked again after it.
            EXPECT_EQ(calls, row->mode == Mode::Plain ? std::vector<std::string>{} : One(row->call));
            dispatcher->GenericUnlock();
            loop.ProcessMessages();
            EXPECT_EQ(calls, One(row->call));

            // Group lock A holds back exactly the group-A names.
            calls.clear();
            dispatcher->LockGroupA();
            Push(text);
            EXPECT_EQ(calls, row->mode == Mode::GroupA ? std::vector<std::string>{} : One(row->call));
            // A held group-A message stays in the queue, so the queue length is 1 exactly for
            // those rows.
            EXPECT_EQ(dispatcher->GetQueueLength(), row->mode == Mode::GroupA ? 1u : 0u);
            dispatcher->UnlockGroupA();
            loop.ProcessMessages();
            EXPECT_EQ(calls, One(row->call));
        }
    }
    // The pet names are taken without any error line.
    EXPECT_FALSE(folder.Exists("cError.log"));
}

TEST_F(TableDisposerTest, TheTableNamesTheBarriersOfItsOrder) {
    // A barrier behind a held message waits with everything after it; a plain name does not.
    table = MakeDisposer<TGameDisposer_Base>(dispatcher.get(), &doc, &hallUsers, nullptr);
    // Each of these names is a barrier except [s_Pet_Info], which passes the generic lock and lets
    // the chat after it through, leaving 0 queued. The others are held together with the chat,
    // leaving 2.
    for (const char* barrier : {"[sg_Exch_Seat]r1\r0\r1", "[sg_Qiju_PlayerOut]r1\r1", "[sg_Swap_Room]r1\rb\r1",
                                "[sg_Win_Balance]r1\r1\r2", "[s_Pet_Info]x", "[sh_UI]x"}) {
        SCOPED_TRACE(barrier);
        dispatcher->GenericLock();
        dispatcher->PushMessage(barrier);
        dispatcher->PushMessage("[sg_Chat]r1\ra\rb\rhi\r1");
        loop.ProcessMessages();
        // The chat is a passing name, but it may not overtake the barrier.
        EXPECT_EQ(dispatcher->GetQueueLength(), std::string(barrier).rfind("[s_Pet_Info]", 0) == 0 ? 0u : 2u);
        dispatcher->GenericUnlock();
        loop.ProcessMessages();
        EXPECT_EQ(dispatcher->GetQueueLength(), 0u);
    }
}

TEST_F(TableDisposerTest, CountdownLayoutsAndKinds) {
    table = MakeDisposer<TGameDisposer_Base>(dispatcher.get(), &doc, &hallUsers, nullptr);
    struct Case {
        const char* text;
        std::vector<std::string> calls;
    } cases[] = {
        {"[sg_CountDown]r1\r2\r1\r10\r1\r3\r20\r0", {"CountDown(1|10|77|true)", "CountDown(3|20|77|false)"}},
        {"[sg_CountDown]r1\r0\r15", {"CountDown(0|15|77|false)"}},
        {"[sg_CountDown]r1\r0\r15\r1", {"CountDown(0|15|77|true)"}},
        {"[sg_CountDown]r1\r0\r15\r2\r30", {"CountDown(0|15|77|false)", "CountDown(2|30|77|false)"}},
        {"[sg_CountDown]r1\r-2\r1\r10\r1", {}},        // a count below 1 has no entries
        {"[sg_CountDown]r1\r3\r1\r10\r1\r2\r20", {}},  // too few fields for the count: raises
        {"[sg_CountDown]r1\r2147483647\r1\r10\r1", {}},
        {"[sg_CountDown]r1\r2\r1\r10\r1\r2\rx\r1", {}},  // the second entry's time is bad
        {"[sg_Chat]r1\ra\rb\rt\r1", {"ReceiveChat(a|b|t|1)"}},
        {"[sg_Chat]r1\ra\rb\rt\r2", {"ReceiveChat(a|b|t|2)"}},
        {"[sg_Chat]r1\ra\rb\rt\r3", {"ReceiveChat(a|b|t|0)"}},
        {"[sg_Pai_Pu]start", {"PaiPuEnd()"}},
        {"[sg_Pai_Pu]Start ", {"PaiPuEnd()"}},
        {"[sg_Qiju_Join]r1\rnobody\r1\r0", {"PlayerJoin(nobody,0,0|1|false)"}},
        {"[sg_Return]r1\rann\r3", {"PlayerReturn(ann,500,1|3|true)"}},
        {"[sg_GradeChange]r1\rbob\r1\r2\r3\r1;x", {}},
        {"[sg_Win_MoneyChange]r1\r1\r2\rx", {}},
        {"[sg_IsCanShareReplay]r1\r1\r2", {"SetShareReplay(1|false)"}},
    };
    for (const Case& c : cases) {
        doc.Calls.clear();
        Push(c.text);
        EXPECT_EQ(doc.Calls, c.calls) << c.text;
    }
    // Messages that raised are not left behind in the queue.
    EXPECT_EQ(dispatcher->GetQueueLength(), 0u);
}

TEST_F(TableDisposerTest, ASeatOutOfRangeCallsNothingAndLogsOneLine) {
    // The debug log must be on for the ignored-seat lines to be written.
    LocalCfg().IsWriteDebugLog = true;
    table = MakeDisposer<TGameDisposer_Base>(dispatcher.get(), &doc, &hallUsers, nullptr);
    // Each message with the seat field marked "@".
    const char* messages[] = {
        "[sg_Qiju_Join]r1\rann\r@\r1",   "[sg_Qiju_Start]r1\r@",         "[sg_Exch_Seat]r1\r@\r1",
        "[sg_Exch_Seat]r1\r1\r@",        "[sg_Hit_ActivePlayer]r1\r@",   "[sg_Runaway]r1\r@\r0",
        "[sg_Return]r1\rann\r@",         "[sg_Swap_Room]r1\rb\r@",       "[sg_Qiju_PlayerOut]r1\r@",
        "[sg_IsCanShareReplay]r1\r@\r1", "[sg_CountDown]r1\r1\r@\r5\r1", "[sg_CountDown]r1\r0\r5\r@\r6",
    };
    // -1, 64 and the largest int32 are all rejected as seats.
    for (const char* seat : {"-1", "64", "2147483647"}) {
        for (const char* message : messages) {
            std::string text = message;
            text.replace(text.find('@'), 1, seat);
            // The name runs to the first ']' and includes it, for example "[sg_Exch_Seat]".
            const std::string name = text.substr(0, text.find(']') + 1);
            const size_t before = DebugLog().size();
            Push(text);
            const std::string added = DebugLog().substr(before);
            EXPECT_NE(added.find(name + " ignored: seat " + seat + " out of range\r\n"), std::string::npos) << text;
            // If the first and last " ignored: " are at the same place, each message added exactly
            // one such line.
            EXPECT_EQ(added.find(" ignored: "), added.rfind(" ignored: ")) << text;
        }
    }
    EXPECT_TRUE(doc.Calls.empty());
    EXPECT_FALSE(folder.Exists("cError.log"));
}

TEST_F(TableDisposerTest, ABadFieldRaisesThroughTheDispatcherAndCallsNothing) {
    table = MakeDisposer<TGameDisposer_Base>(dispatcher.get(), &doc, &hallUsers, nullptr);
    guild = MakeDisposer<TConsortiaDisposer>(dispatcher.get(), &guildDoc);
    // Each text has a missing field, a number that does not parse, or a value past int32 such as
    // 2147483648, so each raises inside its handler.
    for (const char* text : {"[sg_Player_Money]r1\rbob\r1x", "[sg_Qiju_Join]r1\rann", "[sg_Begin_Play]r1\r1\r2\r3",
                             "[sg_Win_Balance]r1\r1", "[sg_Consortia_MatchScoreTable]A,1,2\rA,1",
                             "[sg_Consortia_MatchScoreTable]A", "[sg_Consortia_MatchCupTag]a\rb\rc",
                             "[sg_Consortia_MatchInfo]m\r1\r2\r2147483648", "[s_Consortia_AutoReplyInvite]a\rb\rc"}) {
        Push(text);
        EXPECT_EQ(dispatcher->GetQueueLength(), 0u) << text;
    }
    EXPECT_TRUE(doc.Calls.empty());
    EXPECT_TRUE(guildDoc.Calls.empty());
    // The error log records the first failing message under its name.
    EXPECT_NE(folder.Read("cError.log").find("DisposeMessage Error :[sg_Player_Money]"), std::string::npos);
}

TEST_F(TableDisposerTest, GuildArraysAndTheMissingDocument) {
    // Each score row has three comma-separated fields. The name may be empty and the numbers may
    // be negative, but a missing or extra field or an empty number raises.
    const auto scores = TConsortiaDisposer::ParseScoreTable({"A,1,2", "B,-3,4", ",0,0"});
    EXPECT_EQ(scores, (TArrayConsortiaMatchScore{{"A", 1, 2}, {"B", -3, 4}, {"", 0, 0}}));
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"A,1"}, {"A"}, {"A,1,2,3"}, {"A,,2"}})
        EXPECT_THROW(TConsortiaDisposer::ParseScoreTable(bad), Exception) << bad[0];

    guild = MakeDisposer<TConsortiaDisposer>(dispatcher.get(), &guildDoc);
    Push("[sg_Consortia_MatchTag]");
    Push("[sg_Consortia_MatchCupTag]a\rb");
    // Tag messages with no entries still reach the document, with empty arrays.
    EXPECT_EQ(guildDoc.Calls, (std::vector<std::string>{"MatchTag([])", "MatchCupTag([])"}));

    // Without a document every guild message is taken and dropped, the auto reply too.
    guild->SetDoc(nullptr);
    guildDoc.Calls.clear();
    for (const Row& row : kGuildRows) Push(std::string(row.name) + row.fields);
    EXPECT_TRUE(guildDoc.Calls.empty());
    EXPECT_FALSE(folder.Exists("cError.log"));
}

// A derived table replaces the three virtual handlers.
class SettlingTable : public TGameDisposer_Base {
public:
    using TGameDisposer_Base::TGameDisposer_Base;
    // Records the second field (index 1) of each message that reaches the three overrides.
    std::vector<std::string> Seen;
    void DisposeBeginPlay(const std::vector<std::string>& f, uint32_t) override { Seen.push_back("begin " + f[1]); }
    void DisposeWinMoneyChange(const std::vector<std::string>& f, uint32_t) override {
        Seen.push_back("money " + f[1]);
    }
    void DisposeWinBalance(const std::vector<std::string>& f, uint32_t) override { Seen.push_back("balance " + f[1]); }
};

TEST_F(TableDisposerTest, DerivedHandlersAndTheCurrentGameId) {
    // A key left from before must be cleared when the table is built.
    SetCrashGameKey("stale");
    auto derived = MakeDisposer<SettlingTable>(dispatcher.get(), &doc, nullptr, nullptr);
    EXPECT_TRUE(ReportHasGameKey(""));
    Push("[sg_Begin_Play]r1\r1");
    Push("[sg_Win_MoneyChange]r1\r2");
    Push("[sg_Win_Balance]r1\r3");
    EXPECT_EQ(derived->Seen, (std::vector<std::string>{"begin 1", "money 2", "balance 3"}));
    EXPECT_TRUE(doc.Calls.empty());

    Push("[sg_QiJu_ID]r1\rgame7");
    EXPECT_TRUE(ReportHasGameKey("game7"));
    // Without the hall's list a join holds only the name.
    Push("[sg_Qiju_Join]r1\rann\r0\r0");
    EXPECT_EQ(doc.Calls.back(), "PlayerJoin(ann,0,0|0|false)");
    derived.reset();
    // Freeing the table clears the crash key again and removes its names from the dispatcher.
    EXPECT_TRUE(ReportHasGameKey(""));
    // The names ended with the table: a late message finds no handler.
    EXPECT_FALSE(dispatcher->HasHandler("[sg_Chat]"));
}

}  // namespace
}  // namespace morvek
