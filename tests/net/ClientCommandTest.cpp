/*
 * Tests the client command builder. Each command goes out through the OnSend event as a
 * four-character flag, a bracketed name, then fields joined by CR. A CR inside an ordinary field
 * sends nothing and writes one line to cError.log. Chat text has its runs of blanks collapsed, and
 * the logon also sets the debug log prefix.
 */
#include "net/ClientCommandBase.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/CommonTool.h"
#include "foundation/Convert.h"
#include "net/DebugWriteLog.h"
#include "net/UnitDisposeSpaceChar.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

// Records every sent text in order, so a test can compare the whole sequence at once.
class CommandSink {
public:
    std::vector<std::string> sent;
    void Send(const std::string& text) { sent.push_back(text); }
};

class ClientCommandTest : public ::testing::Test {
protected:
    // The working folder becomes the temp folder, so cError.log lands where folder.Read looks for
    // it; TearDown puts the old folder back.
    void SetUp() override {
        old = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        commands.OnSend = TSendEvent::Of<&CommandSink::Send>(&sink);
    }
    void TearDown() override { std::filesystem::current_path(old); }

    morvek::test::TempFolder folder;
    std::filesystem::path old;
    CommandSink sink;
    TClientCommandBase commands;
};

// Fields are joined with no trailing CR, so -7, 0, "a", 200 give "-7\r0\ra\r200"; the uint8_t 200
// goes out as a number, and an empty argument leaves only the flag and the name.
TEST_F(ClientCommandTest, BuildsFlagNameAndFields) {
    commands.FriendsAdd("bob");
    commands.SendCommand("0000", {"[c_Delay]"});
    commands.SendCommand("0000", {"[c_X]", -7, 0, "a", uint8_t{200}});
    commands.BadMansDelete("");
    EXPECT_EQ(sink.sent, (std::vector<std::string>{"0000[ch_Friends_Add]bob", "0000[c_Delay]", "0000[c_X]-7\r0\ra\r200",
                                                   "0000[ch_BadMans_Delete]"}));
}

TEST_F(ClientCommandTest, ACrInsideAFieldSendsNothingAndLogsOneLine) {
    ScopedLocalNow now(MakeLocalTime(2013, 5, 7, 8, 9, 10));
    commands.FriendsAdd("bob\r[ch_Other]x");
    EXPECT_TRUE(sink.sent.empty());
    // The log line carries the scoped local time, the field index and the command name.
    EXPECT_EQ(folder.Read("cError.log"), "2013-05-07 08:09:10 SendCommand Error CR in field 0:[ch_Friends_Add]\r\n");
    // The enciphered value is bytes and is sent as it is.
    commands.SendCommand("1111", {"[ch_Logon]", std::string("\r\x01\r", 3)});
    // The expected length of 17 is the 4-character flag, the 10-character name and the 3 raw
    // bytes.
    EXPECT_EQ(sink.sent, std::vector<std::string>{std::string("1111[ch_Logon]\r\x01\r", 17)});
}

TEST_F(ClientCommandTest, WithoutOnSendNothingHappens) {
    // An empty TSendEvent means no handler: the call must neither throw nor reach the sink.
    commands.OnSend = TSendEvent();
    EXPECT_NO_THROW(commands.FriendsAdd("bob"));
    EXPECT_TRUE(sink.sent.empty());
}

TEST(ChatCleaning, EveryRunOfBlanksBecomesOneSpace) {
    const std::pair<std::string, std::string> cases[] = {
        {"  a\t\tb  ", " a b "},
        {"   ", " "},
        {"\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7", "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7"},
        {"a\rb", "a b"},
        {"\x81", " "},
        {"a\xA1\xA1\xA1\xA1"
         "b",
         "a b"},  // two ideographic spaces
        {std::string("a\x01\x1F", 3), std::string("a\x01 ", 3)},
        {"", ""},
    };
    // In the cases above, \x1F counts as blank while \x01 does not, and an empty string stays
    // empty.
    for (const auto& [text, cleaned] : cases) EXPECT_EQ(TClientCommandBase::PrepareChatText(text), cleaned) << text;
    EXPECT_TRUE(IsBlankChar(0xD800));
    EXPECT_TRUE(IsBlankChar(0x0E01));  // Thai: not in the code page
    EXPECT_FALSE(IsBlankChar(0x4E2D));
    EXPECT_EQ(CollapseBlankChars(u"\u0E01\u0E02x\u0E03"), u" x ");
}

}  // namespace
}  // namespace morvek

namespace morvek {
namespace {

TEST_F(ClientCommandTest, LogonNamesTheDebugLogAndSendsTheSerialFifth) {
    ScopedDebugLogPrefix keep;
    platform::FakeSystemInfo machine;
    machine.SetMachineId("0123456789abcdef0123456789abcdef");
    char serial[9];
    // The serial is taken from the same fake machine as eight uppercase hex digits, so the
    // expectation does not depend on how it is derived.
    std::snprintf(serial, sizeof serial, "%08X", GetSystemVolumeSerial(machine));
    commands.SendLogon("a:b", "QUILBORNTEVASKY", "1.12", "MORVEK", 14, machine);
    // The colon of "a:b" becomes an underscore in the prefix; keep restores the old prefix after
    // the test.
    EXPECT_EQ(GetDebugLogPrefix(), "a_b__");
    EXPECT_EQ(sink.sent, std::vector<std::string>{"0000[ch_Logon]a:b\rQUILBORNTEVASKY\r1.12\rMORVEK\r" +
                                                  std::string(serial) + "\r14"});
}

}  // namespace
}  // namespace morvek
