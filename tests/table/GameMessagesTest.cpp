/*
 * Tests the game's message disposer and command writer without a network. Each message text is
 * pushed straight into a dispatcher on a fake-clock loop, the loop runs once, and the recording
 * document's calls are compared; parse failures are looked for in cError.log, and refused seats
 * and rooms in the day's debug log, both written in a temporary working folder. Further tests
 * parse allowed-play items and card lists directly and check the exact text each command sends.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "net/DebugWriteLog.h"
#include "net/Dispatcher.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "table/ClientCommand_Game.h"
#include "table/Disposer.h"
#include "tests/support/RecordingPaiDoc.h"
#include "tests/support/TempFolder.h"
#include "tests/table/GameMessageRows.h"

namespace morvek {
namespace {

using test::RecordingPaiDoc;
using test::TempFolder;

// One message text and every call it must cause, empty when the message is dropped.
struct Row {
    const char* text;  // name and CR-separated fields
    std::vector<std::string> calls;
};

// A dispatcher on a fake-clock loop in a temporary working folder, with the game's table on it.
class GameMessagesTest : public ::testing::Test {
protected:
    GameMessagesTest() {
        // The logs are written relative to the working folder, so it moves into the temporary
        // folder and is put back on teardown.
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        // Calls that record the queue tick show 77.
        clock.SetTickCount(77);
        doc.RoomId = "r";  // the room the messages below are for
        table = MakeDisposer<TGameDisposer>(dispatcher.get(), &hallUsers, &doc);
    }
    ~GameMessagesTest() override {
        // The table is released before the dispatcher it registered on, and both before the folder
        // they log into is left; FreeLocalCfg drops the configuration some tests create.
        table.reset();
        dispatcher.reset();
        std::filesystem::current_path(old_);
        FreeLocalCfg();
    }

    std::string DebugLog() const {
        // The debug log's name joins the log prefix, "c" and the local date as year_month_day.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char day[16];
        std::strftime(day, sizeof day, "%Y_%m_%d", &local);
        return folder.Read(GetDebugLogPrefix() + "c" + day + ".log");
    }

    std::vector<std::string> Calls(const std::string& text) {
        // Clearing first leaves only the calls this one message caused; running the loop lets the
        // dispatcher hand it over.
        doc.Calls.clear();
        dispatcher->PushMessage(text);
        loop.ProcessMessages();
        return doc.Calls;
    }

    TempFolder folder;
    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    std::unique_ptr<TDispatcher> dispatcher = std::make_unique<TDispatcher>(clock);
    TUserList hallUsers;
    RecordingPaiDoc doc;
    std::unique_ptr<TGameDisposer> table;

private:
    std::filesystem::path old_;
};

TEST_F(GameMessagesTest, EveryMessageMakesItsCall) {
    // The row table must stay in step with the handlers: 22 names, each checked for a handler and
    // a pass flag of 0.
    ASSERT_EQ(std::size(test::kGameRows), 22u);
    for (const test::GameRow& row : test::kGameRows) {
        const std::string text = row.text;
        // The name is the bracketed prefix up to and including "]", the key the dispatcher
        // registers.
        const std::string name = text.substr(0, text.find(']') + 1);
        EXPECT_TRUE(dispatcher->HasHandler(name)) << name;
        EXPECT_EQ(dispatcher->GetPassFlag(name), 0) << name;
        EXPECT_EQ(Calls(text), std::vector<std::string>{row.call}) << text;
    }
    // The common table's names are still there.
    EXPECT_EQ(Calls("[sg_Qiju_Start]r\r3"), std::vector<std::string>{"PlayerStart(3)"});
    EXPECT_FALSE(folder.Exists("cError.log"));
}

TEST_F(GameMessagesTest, FieldsAsTheServerSendsThem) {
    // Worked cases: "0;-100;" gives one pair, seat 0 with -100; in "R03K||B6" the empty middle
    // item becomes count 1, rank 0. The quick question takes 0 but not 10, -1 or a non-number
    // seat, the answer 0 but not 11; these drops make no call and no error entry.
    const Row cases[] = {
        // Money changes: a trailing separator adds no record, 64-bit changes arrive whole.
        {"[sg_Xia_Yu]r\r0;-100;1;100", {"MoneyChanged([0,-100;1,100])"}},
        {"[sg_Xia_Yu]r\r0;-100;", {"MoneyChanged([0,-100])"}},
        {"[sg_Xia_Yu]r\r3;5000000000", {"MoneyChanged([3,5000000000])"}},
        {"[sg_Xia_Yu]r\r", {"MoneyChanged([])"}},
        // Flags: must-play and the play result count any non-zero value, the others only 1.
        {"[sg_Da_Pai_Select]r\r1\r1\rt\r0\r", {"AskToPlay(1|1|t|false|[])"}},
        {"[sg_Da_Pai_Select]r\r1\r1\rt\r-3\rR03K||B6", {"AskToPlay(1|1|t|true|[3,13;1,0;6,0])"}},
        {"[sg_Hand_Pai]r\r0\r2\r", {"HandShown(0|false|[])"}},
        {"[sg_Da_Pai_Result]r\r0\r0\r", {"PlayResult(0|false|[])"}},
        {"[sg_Win_Fan]r\r1\r1\r2\r", {"RoundResult(1|true|false|[])"}},
        // Card lists skip empty items and keep numbers that name no card.
        {"[sg_Da_Pai]r\r0\r;5;;200;\r0", {"CardsPlayed(0|[5;200]|0)"}},
        {"[sg_Fa_Pai]r\r2", {"HandDealt(2|[])"}},
        {"[sg_Fa_Pai]r\r3\r255\r0", {"HandDealt(3|[255;0])"}},
        // The quick question and answer read their number first.
        {"[sg_Pop_Question]r\r1\r10", {}},
        {"[sg_Pop_Question]r\r1\r-1", {}},
        {"[sg_Pop_Question]r\rx\r10", {}},
        {"[sg_Pop_Question]r\r1\r0", {"PopQuestion(1|0)"}},
        {"[sg_Pop_Answer]r\r1\r11", {}},
        {"[sg_Pop_Answer]r\r0\r0", {"PopAnswer(0|0)"}},
        {"[sg_Win_None_SvMoney]-5", {"ServiceFeeCharged(-5)"}},
    };
    for (const Row& row : cases) EXPECT_EQ(Calls(row.text), row.calls) << row.text;
    EXPECT_FALSE(folder.Exists("cError.log"));
}

TEST_F(GameMessagesTest, BadFieldsFailTheWholeMessage) {
    const char* bad[] = {
        "[sg_Xia_Yu]r\r0;-100;1",  // odd count
        "[sg_Xia_Yu]r\r0;;1;5",    // empty item
        "[sg_Xia_Yu]r\r0;0x10",    // no hex
        "[sg_Fan_Pai]r\r256",      // outside a byte
        "[sg_Fan_Pai]r\r-1",
        "[sg_Fan_Pai]r",          // missing field
        "[sg_Fa_Pai]r\r1\r5\rx",  // a bad card after good ones
        "[sg_Dun]r\r1\r2\r3;+4",
        "[sg_Da_Pai_Select]r\r0\r0\rt\r1\rR",
        "[sg_Da_Pai_Select]r\r0\r0\rt\r1\rRX1",
        "[sg_Da_Pai_Select]r\r0\r0\rt\r1\rB5|Bx",
        "[sg_Da_Pai]r\r1\r1;2",            // missing value
        "[sg_Win_Fan]r\r1\r0\r1\r10;;10",  // empty item in an integer list
        "[sg_Win_Fan]r\r1\r0\r1\r10;2147483648",
        "[sg_Liang_Pai_Select]r\r1\r99999999999",
        "[sg_Win_None_SvMoney]9223372036854775808",
        "[sg_Base_Pai]r\r1;2;abc",
    };
    for (const char* text : bad) {
        // The error log grows across iterations, so only the text this message adds is searched.
        const std::string before = folder.Exists("cError.log") ? folder.Read("cError.log") : "";
        EXPECT_EQ(Calls(text), std::vector<std::string>{}) << text;
        const std::string added = folder.Read("cError.log").substr(before.size());
        const std::string name = std::string(text).substr(0, std::string(text).find(']') + 1);
        // A bad field makes no call at all, even after good fields, and adds a "DisposeMessage
        // Error :" line naming the message.
        EXPECT_NE(added.find("DisposeMessage Error :" + name), std::string::npos) << text;
    }
}

TEST_F(GameMessagesTest, EverySeatIsCheckedBeforeTheDocument) {
    // Seat refusals go to the debug log, so the configuration is made and its debug switch turned
    // on first.
    InitLocalCfg();
    LocalCfg().IsWriteDebugLog = true;
    const char* outside[] = {
        "[sg_Fa_Pai]r\r64\r5",
        "[sg_Dun]r\r-1\r1\r2",
        "[sg_Xia_Yu]r\r0;5;64;-5",
        "[sg_Da_Pai_Select]r\r0\r99\rt\r1\r",
        "[sg_Da_Pai]r\r70\r1\r0",
        "[sg_Da_Pai_Result]r\r64\r1\r",
        "[sg_Null_Pai]r\r64",
        "[sg_Achievement]r\r-5\r1",
        "[sg_CardCount_Hint]r\r64\r0\r1",
        "[sg_Liang_Pai_Question]r\r64\r1",
        "[sg_Liang_Pai]r\r64",
        "[sg_Pop_Question]r\r64\r1",
        "[sg_Pop_Answer]r\r64\r1",
        "[sg_Hand_Pai]r\r64\r1\r",
        "[sg_Win_Fan]r\r64\r0\r0\r",
    };
    for (const char* text : outside) {
        const size_t before = DebugLog().size();
        EXPECT_EQ(Calls(text), std::vector<std::string>{}) << text;
        const std::string name = std::string(text).substr(0, std::string(text).find(']') + 1);
        // Seats 64, 70, 99 and negative ones are refused with "<name> ignored: seat" before the
        // document is called, wherever the seat sits, even inside the money list.
        EXPECT_NE(DebugLog().find(name + " ignored: seat", before), std::string::npos) << text;
    }
    // A refused seat is not a parse error.
    EXPECT_FALSE(folder.Exists("cError.log"));
    // The highest seat a table can have still passes.
    EXPECT_EQ(Calls("[sg_Null_Pai]r\r63"), std::vector<std::string>{"PlayerPassed(63)"});
}

// The hall's connection carries other tables' messages too: every game message whose field 0 is
// a room id is ignored for another room with one debug line. The fee carries no room id.
TEST_F(GameMessagesTest, AnotherRoomsMessagesMakeNoCall) {
    LocalCfg().IsWriteDebugLog = true;
    for (const test::GameRow& row : test::kGameRows) {
        const std::string text = row.text;
        const size_t close = text.find(']') + 1;
        const std::string name = text.substr(0, close);
        if (name == "[sg_Win_None_SvMoney]") continue;
        SCOPED_TRACE(text);
        const size_t room = text.find('\r', close);
        // Field 0 becomes r2 and the rest is kept, so "[sg_Fan_Pai]r\r13" turns into
        // "[sg_Fan_Pai]r2\r13" and "[sg_Win_None]r" into "[sg_Win_None]r2".
        const std::string other = name + "r2" + (room == std::string::npos ? "" : text.substr(room));
        const size_t before = DebugLog().size();
        EXPECT_EQ(Calls(other), std::vector<std::string>{});
        const std::string added = DebugLog().substr(before);
        const std::string refusal = name + " ignored: room r2 is not this table's room r";
        const size_t line = added.find(refusal);
        EXPECT_NE(line, std::string::npos) << added;
        // Finding no further " ignored: " after the refusal shows a single line was written.
        EXPECT_EQ(added.find(" ignored: ", line + refusal.size()), std::string::npos) << "one line: " << added;
    }
    EXPECT_EQ(Calls("[sg_Win_None_SvMoney]7"), std::vector<std::string>{"ServiceFeeCharged(7)"});
    // A message without a field 0 names no room.
    EXPECT_EQ(Calls("[sg_Win_None]"), std::vector<std::string>{"NoWinner()"});
    EXPECT_FALSE(folder.Exists("cError.log"));
}

TEST_F(GameMessagesTest, TheGameNamesItsBarriers) {
    for (const char* barrier :
         {"[sg_Dun]r\r0\r1\r", "[sg_Xia_Yu]r\r", "[sg_Da_Pai_Result]r\r0\r0\r", "[sg_Win_Balance]r\r1\r2"}) {
        SCOPED_TRACE(barrier);
        // With the generic lock held, each barrier stays queued and the chat after it waits too,
        // so both remain until the unlock.
        dispatcher->GenericLock();
        dispatcher->PushMessage(barrier);
        dispatcher->PushMessage("[sg_Chat]r\ra\rb\rhi\r1");
        loop.ProcessMessages();
        EXPECT_EQ(dispatcher->GetQueueLength(), 2u);
        dispatcher->GenericUnlock();
        loop.ProcessMessages();
        EXPECT_EQ(dispatcher->GetQueueLength(), 0u);
    }
    // A plain name of the game holds nothing back.
    dispatcher->GenericLock();
    dispatcher->PushMessage("[sg_Null_Pai]r\r1");
    dispatcher->PushMessage("[sg_Chat]r\ra\rb\rhi\r1");
    loop.ProcessMessages();
    // Only one message is left queued, where a barrier would have left two.
    EXPECT_EQ(dispatcher->GetQueueLength(), 1u);
    dispatcher->GenericUnlock();
    loop.ProcessMessages();
}

TEST(GameParseTest, AllowedPlays) {
    struct Case {
        const char* item;
        uint8_t count;
        int32_t rank;
    };
    const Case cases[] = {
        {"R02", 2, 0},   {"B5", 5, 0},    {"YYYZ", 0, 0},   {"R01A", 1, 1},  {"R13", 1, 0},
        {"B4", 4, 0},    {"B20", 4, 0},   {"R027", 2, 7},   {"R027X", 2, 0}, {"B", 1, 0},
        {"X", 1, 0},     {"", 1, 0},      {"R12K", 12, 13}, {"R03T", 3, 10}, {"R02J", 2, 11},
        {"R02Q", 2, 12}, {"R02Y", 2, 53}, {"R02Z", 2, 54},  {"R02x", 2, 0},  {"R2", 2, 0},
        {"B12", 12, 0},  {"B13", 4, 0},   {"YYY", 1, 0},    {"yyyz", 1, 0},  {"R-1", 1, 0},
    };
    for (const Case& c : cases) {
        // "R12K" gives count 12 and rank 13, "R03T" 3 and 10, "R02Y" and "R02Z" the joker numbers
        // 53 and 54; an unknown rank letter gives rank 0, and an empty or unknown item falls back
        // to count 1, rank 0.
        const TJustHitSet set = TGameDisposer::ParseJustHitSet(c.item);
        EXPECT_EQ(set.Count, c.count) << c.item;
        EXPECT_EQ(set.Rank, c.rank) << c.item;
    }
    for (const char* item : {"R", "RX1", "Bx", "B5x", "R 2"})
        EXPECT_THROW(TGameDisposer::ParseJustHitSet(item), EConvertError) << item;
    EXPECT_EQ(TGameDisposer::ParseJustHitSetList(""), TJustHitSetArray{});
    EXPECT_EQ(TGameDisposer::ParseJustHitSetList("B5|"), (TJustHitSetArray{{5, 0}}));
    // A trailing empty item is dropped, but the empty item before "|" still counts as a default
    // set of count 1, rank 0.
    EXPECT_EQ(TGameDisposer::ParseJustHitSetList("|"), (TJustHitSetArray{{1, 0}}));
    EXPECT_EQ(TGameDisposer::ParseIntegerList("1,2", ","), (TIntegerArray{1, 2}));
    // Card fields are read from the given index on, skipping empty ones; a start past the end
    // gives an empty array.
    EXPECT_EQ(TGameDisposer::ParseCardNoFields({"r", "1", "", "2"}, 1), (TCardNoArray{1, 2}));
    EXPECT_EQ(TGameDisposer::ParseCardNoFields({"r"}, 5), TCardNoArray{});
}

TEST(GameCommandTest, TheSixCommands) {
    std::vector<std::string> sent;
    struct Sink {
        std::vector<std::string>* sent;
        void Send(const std::string& text) { sent->push_back(text); }
    } sink{&sent};
    TGameCommand command;
    command.OnSend = TSendEvent::Of<&Sink::Send>(&sink);
    command.DaPai("r", 0, 2, "t", {40, 1, 53});
    command.DaPai("r", 1, 1, "t", {});
    command.NullPai("r", 3, 1, "round 7");
    command.LiangPaiQuestionSelect("r", 2, 3);
    command.LiangPaiSelect("r", 2, 1);
    command.PopQuestionSelect("r", 0, 9);
    command.PopAnswerSelect("r", 0, 255);
    // Each command writes "0000", its bracketed cg_ name and CR-separated fields; cards are joined
    // with ";", and an empty list still leaves its field, so the text ends with CR.
    const std::vector<std::string> expected = {
        "0000[cg_Da_Pai]r\r0\r2\rt\r40;1;53",  "0000[cg_Da_Pai]r\r1\r1\rt\r",
        "0000[cg_Null_Pai]r\r3\r1\rround 7",   "0000[cg_Liang_Pai_Question_Select]r\r2\r3",
        "0000[cg_Liang_Pai_Select]r\r2\r1",    "0000[cg_Pop_Question_Select]r\r0\r9",
        "0000[cg_Pop_Answer_Select]r\r0\r255",
    };
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(TGameCommand::CardListText({}), "");
    EXPECT_EQ(TGameCommand::CardListText({0, 54}), "0;54");
}

}  // namespace
}  // namespace morvek
