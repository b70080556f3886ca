/*
 * Checks the static field helpers of TDisposerBase and the decimal integer converters, then how
 * disposers register message handlers on a TDispatcher. TestTable is a disposer that registers one
 * name, either plainly or as a pass, plus that name with ":proxy" appended, and logs "label:first
 * field" for each message it handles. The DisposerTest fixture makes a temporary folder the
 * working directory for each test, so error logs land there. It delivers messages by pushing them
 * to the dispatcher and draining a message loop driven by a fake clock. The tests cover the
 * default barriers, a table taking a name over from the hall, and freeing tables or the dispatcher
 * in either order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Convert.h"
#include "net/Dispatcher.h"
#include "net/Disposer_Hall.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

using morvek::test::TempFolder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Fields = std::vector<std::string>;

TEST(DisposerFieldsTest, JoinAndArrayHelpers) {
    // An empty list and a list whose only field is empty both give the same fixed fallback text,
    // not an empty string. Any other list is joined with CRLF between fields.
    EXPECT_EQ(TDisposerBase::JoinAllFields({}), "未知的错误！");
    EXPECT_EQ(TDisposerBase::JoinAllFields({""}), "未知的错误！");
    EXPECT_EQ(TDisposerBase::JoinAllFields({"a", "b"}), "a\r\nb");
    // JoinFieldsFrom starts at the given index. A start at or past the end, such as 1 of one field
    // or 5, gives an empty string rather than the fallback text.
    EXPECT_EQ(TDisposerBase::JoinFieldsFrom({"a"}, 1), "");
    EXPECT_EQ(TDisposerBase::JoinFieldsFrom({"a", "b", "c"}, 1), "b\r\nc");
    EXPECT_EQ(TDisposerBase::JoinFieldsFrom({"a"}, 5), "");
    // FieldsToArray copies from the index on, so starting at 1 of {"a","b","c"} gives {"b","c"}.
    // Starting at 3 in a one-field list gives an empty array without an error.
    EXPECT_EQ(TDisposerBase::FieldsToArray({"a", "b", "c"}, 1), (TStringArray{"b", "c"}));
    EXPECT_THAT(TDisposerBase::FieldsToArray({"a"}, 3), IsEmpty());
}

TEST(DisposerFieldsTest, DiamondLists) {
    EXPECT_EQ(TDisposerBase::ParseDiamondList("3;5;8"), (TDiamondType{3, 5, 8}));
    EXPECT_THAT(TDisposerBase::ParseDiamondList(""), IsEmpty());
    // Parsing stops at the first empty entry, so "3;;5" yields only {3}, and a trailing ';' as in
    // "-3;4;" ends the list quietly. Negative entries are accepted.
    EXPECT_EQ(TDisposerBase::ParseDiamondList("3;;5"), (TDiamondType{3}));
    EXPECT_EQ(TDisposerBase::ParseDiamondList("-3;4;"), (TDiamondType{-3, 4}));
    // An entry that is not plain decimal, whether it holds a letter, a '$' prefix or a "0x"
    // prefix, throws EConvertError instead of being skipped.
    for (const char* bad : {"3;x", "$3", "0x3"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TDisposerBase::ParseDiamondList(bad), EConvertError);
    }
}

TEST(DisposerFieldsTest, IntegersAreDecimalAndInRange) {
    struct Case {
        const char* text;
        bool valid32;
        bool valid64;
        int64_t value;
    };
    // valid32 and valid64 mark which converter accepts each text, and value is compared only where
    // it is accepted. 2147483647 fits both converters, 2147483648 fits only the 64-bit one, and
    // 9223372036854775808 fits neither. A sign '+', surrounding spaces, a '$' or "0x" prefix and
    // an exponent are refused by both.
    const Case cases[] = {
        {"0", true, true, 0},
        {"-17", true, true, -17},
        {"2147483647", true, true, 2147483647},
        {"-2147483648", true, true, -2147483648LL},
        {"2147483648", false, true, 2147483648LL},
        {"9000000000", false, true, 9000000000LL},
        {"9223372036854775807", false, true, 9223372036854775807LL},
        {"9223372036854775808", false, false, 0},
        {"", false, false, 0},
        {"-", false, false, 0},
        {"+1", false, false, 0},
        {" 1", false, false, 0},
        {"1 ", false, false, 0},
        {"$10", false, false, 0},
        {"0x10", false, false, 0},
        {"1e3", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.valid32) {
            EXPECT_EQ(DecimalToInt(c.text), c.value);
        } else {
            try {
                DecimalToInt(c.text);
                ADD_FAILURE() << "no error";
            } catch (const EConvertError& e) {
                // The 32-bit error quotes the whole input, so an empty text reads as "'' is not a
                // valid integer value".
                EXPECT_EQ(e.Message(), "'" + std::string(c.text) + "' is not a valid integer value");
            }
        }
        if (c.valid64)
            EXPECT_EQ(DecimalToInt64(c.text), c.value);
        else
            EXPECT_THROW(DecimalToInt64(c.text), EConvertError);
    }
}

TEST(DisposerFieldsTest, FieldReaders) {
    const Fields fields = {"7", "1", "2", "x"};
    EXPECT_EQ(TDisposerBase::FieldInt(fields, 0), 7);
    EXPECT_EQ(TDisposerBase::FieldInt64(fields, 0), 7);
    EXPECT_TRUE(TDisposerBase::FieldIsOne(fields, 1));
    EXPECT_FALSE(TDisposerBase::FieldIsOne(fields, 2));
    // FieldFlag takes "2" as true where FieldIsOne does not, and it throws EConvertError on the
    // non-numeric "x" instead of returning false.
    EXPECT_TRUE(TDisposerBase::FieldFlag(fields, 2));
    EXPECT_THROW(TDisposerBase::FieldFlag(fields, 3), EConvertError);
    try {
        // Index 4 is one past the end of four fields. The missing index is named in the
        // EMissingField message.
        TDisposerBase::Field(fields, 4);
        ADD_FAILURE() << "no error";
    } catch (const EMissingField& e) {
        EXPECT_EQ(e.Message(), "Message field 4 is missing");
    }
    // FieldInt checks that the field exists before it converts, so index 9 raises EMissingField
    // rather than EConvertError.
    EXPECT_THROW(TDisposerBase::FieldInt(fields, 9), EMissingField);
}

// A table with one name in a given mode; it records "<table>:<first field>".
class TestTable : public TDisposerBase {
public:
    // The log is held by reference, so the caller's vector must outlive the table.
    TestTable(IMsgRegister* dispatcher, std::string label, std::string name, bool pass, std::vector<std::string>& log)
        : TDisposerBase(dispatcher), label_(std::move(label)), name_(std::move(name)), pass_(pass), log_(log) {}

    void RegisterHandlers() override {
        // In pass mode the main name goes through RegisterPass, otherwise through Register. The
        // ":proxy" name is always registered plainly.
        const TDisposeProc handler = TDisposeProc::Of<&TestTable::Handle>(this);
        if (pass_)
            RegisterPass(name_, handler);
        else
            Register(name_, handler);
        Register(name_ + ":proxy", TDisposeProc::Of<&TestTable::Proxy>(this));
        // The label is set only by the most-derived constructor: reached here, it was built.
        EXPECT_FALSE(label_.empty());
    }

private:
    void Handle(const Fields& fields, uint32_t) { log_.push_back(label_ + ":" + Field(fields, 0)); }
    // Proxy drops the first field and handles the rest, so a proxy message with fields {"a","b"}
    // logs "label:b".
    void Proxy(const Fields& fields, uint32_t tick) {
        Fields rest(fields.begin() + 1, fields.end());
        Handle(rest, tick);
    }

    std::string label_;
    std::string name_;
    bool pass_;
    std::vector<std::string>& log_;
};

class DisposerTest : public ::testing::Test {
protected:
    // The working directory changes in the constructor body, after folder has been built. The
    // destructor restores it before the members, and so the folder, are destroyed.
    DisposerTest() {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
    }
    ~DisposerTest() override { std::filesystem::current_path(old_); }
    // Each pushed message is processed at once, so a test can check the log right after one Push.
    void Push(const std::string& text) {
        dispatcher->PushMessage(text);
        loop.ProcessMessages();
    }

    TempFolder folder;
    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    // The dispatcher is held through a unique_ptr so that a test can free it while disposers still
    // live.
    std::unique_ptr<TDispatcher> dispatcher = std::make_unique<TDispatcher>(clock);
    std::vector<std::string> log;

private:
    std::filesystem::path old_;
};

TEST_F(DisposerTest, RegistersDefaultBarriersAfterConstruction) {
    auto table = MakeDisposer<TestTable>(dispatcher.get(), "hall", "[sh_UI]", false, log);
    dispatcher->Lock();
    dispatcher->PushMessage("[sh_UI]a");
    dispatcher->PushMessage("[sh_Consortia_Info]");
    dispatcher->PushMessage("[s_Associator_Info]");
    dispatcher->PushMessage("[sh_User_Leave]");
    dispatcher->PushMessage("[sh_Qiju_Join_Self]");
    dispatcher->PushMessage("[s_Other]");
    // Five of the six messages pushed while the dispatcher was locked count as pending barriers.
    // After unlocking, only "[sh_UI]a" reaches the table's handler, so the log holds just
    // "hall:a".
    EXPECT_EQ(dispatcher->GetPendingBarriers(), 5);
    dispatcher->Unlock();
    loop.ProcessMessages();
    EXPECT_THAT(log, ElementsAre("hall:a"));
}

TEST_F(DisposerTest, ATableTakesANameOverAndTheHallTakesItBack) {
    auto hall = MakeDisposer<TestTable>(dispatcher.get(), "hall", "[s_Group_Chat]", false, log);
    auto table = MakeDisposer<TestTable>(dispatcher.get(), "table", "[s_Group_Chat]", true, log);
    hall->GenericLock();
    // The table registered the same name as a pass after the hall did. Message 1 reaches the table
    // even though the hall is generically locked.
    Push("[s_Group_Chat]1");
    EXPECT_THAT(log, ElementsAre("table:1"));
    // Reregistering the hall makes its plain registration current again, so the name's pass flag
    // drops to 0.
    hall->Reregister();
    EXPECT_EQ(dispatcher->GetPassFlag("[s_Group_Chat]"), 0);
    // Message 2 now belongs to the hall, which is still locked, so it is held and the log does not
    // change.
    Push("[s_Group_Chat]2");
    EXPECT_THAT(log, ElementsAre("table:1"));
    // Unlocking alone does not deliver the held message; the loop must run for "hall:2" to appear.
    hall->GenericUnlock();
    loop.ProcessMessages();
    EXPECT_THAT(log, ElementsAre("table:1", "hall:2"));
    // The hall registered over the table's names: freeing the table leaves them to the hall.
    table.reset();
    Push("[s_Group_Chat]3");
    EXPECT_THAT(log, ElementsAre("table:1", "hall:2", "hall:3"));
}

TEST_F(DisposerTest, AFreedTablesNamesAreUnhandledInEitherFreeingOrder) {
    auto hall = MakeDisposer<TestTable>(dispatcher.get(), "hall", "[s_Group_Chat]", false, log);
    auto table = MakeDisposer<TestTable>(dispatcher.get(), "table", "[s_Group_Chat]", true, log);
    // Freeing the table removes both of its names even though the hall had registered the main
    // name first. That leaves "[s_Group_Chat]" with no handler at all.
    table.reset();
    EXPECT_FALSE(dispatcher->HasHandler("[s_Group_Chat]"));
    EXPECT_FALSE(dispatcher->HasHandler("[s_Group_Chat]:proxy"));
    Push("[s_Group_Chat]late");
    EXPECT_THAT(log, IsEmpty());
    // An unhandled message logs nothing through the table; it is written to cError.log in the
    // temporary working folder.
    EXPECT_NE(folder.Read("cError.log").find(" DisposeMessage Error no DisposeProc:[s_Group_Chat]"), std::string::npos);
    // Reregistering restores the hall's handler for the name the freed table had cleared.
    hall->Reregister();
    Push("[s_Group_Chat]back");
    EXPECT_THAT(log, ElementsAre("hall:back"));

    // The dispatcher goes first: the table forgets it and its later calls do nothing.
    dispatcher.reset();
    EXPECT_EQ(hall->GetDispatcher(), nullptr);
    // These calls come after the dispatcher is freed, and freeing the hall afterwards must not
    // reach the dispatcher either.
    hall->LockDispatch();
    hall->Reregister();
    hall.reset();
}

}  // namespace
}  // namespace morvek
