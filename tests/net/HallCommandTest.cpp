/*
 * Checks the exact frames that the hall and main-server command builders pass to OnSend. Every
 * expected frame starts with a four-character prefix, "0000" for a plain builder and "1111" for
 * SendCiphered, followed by the bracketed message name and its fields joined by CR. A HallSink
 * bound to OnSend records the frames, and each case builds on its own sink and command object. Two
 * more tests show that a name holding a typed CR sends nothing and logs the refusal to cError.log,
 * and that Logon puts the machine's volume serial among its fields.
 */
#include "net/ClientCommand_Hall.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "foundation/CommonTool.h"
#include "net/DebugWriteLog.h"
#include "platform/SystemInfo.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

// Records every frame in arrival order, so comparing the whole vector proves a builder sent
// exactly one frame and nothing more.
class HallSink {
public:
    std::vector<std::string> sent;
    void Send(const std::string& text) { sent.push_back(text); }
};

TEST(HallCommand, EveryBuilderWritesItsNameAndFields) {
    // Each pair is a builder call and the one frame it must send. Chat turns "a  \tb" into "a b",
    // and GroupChat turns two spaces into one, so runs of spaces and tabs collapse to a single
    // space. A CR inside chat text becomes a space instead of a field break. Byte arguments of
    // GroupInviteResult and GroupQueue print signed: 255 gives -1, and 200 gives 200 - 256 = -56,
    // while 127 stays 127. ChannelChat prints 255 as 255. AutoJoin's field is a single space. The
    // last row holds an embedded NUL, so both of its strings are built with explicit lengths.
    const std::pair<std::function<void(THallCommand&)>, std::string> cases[] = {
        {[](THallCommand& c) { c.AutoJoin(); }, "0000[ch_Auto_Join] "},
        {[](THallCommand& c) { c.FriendsAdd("bob"); }, "0000[ch_Friends_Add]bob"},
        {[](THallCommand& c) { c.FriendsDelete("bob"); }, "0000[ch_Friends_Delete]bob"},
        {[](THallCommand& c) { c.BadMansAdd("bob"); }, "0000[ch_BadMans_Add]bob"},
        {[](THallCommand& c) { c.BadMansDelete("bob"); }, "0000[ch_BadMans_Delete]bob"},
        {[](THallCommand& c) { c.Chat("tom", "a  \tb"); }, "0000[ch_Chat]tom\ra b"},
        {[](THallCommand& c) { c.ChannelChat("tom", "hi", 5); }, "0000[c_Channel_Chat]tom\rhi\r5"},
        {[](THallCommand& c) { c.ChannelChat("tom", "hi", 255); }, "0000[c_Channel_Chat]tom\rhi\r255"},
        {[](THallCommand& c) { c.ConsortiaChat("tom", "x\ry"); }, "0000[c_Consortia_Chat]tom\rx y"},
        {[](THallCommand& c) { c.GroupChat("", "  "); }, "0000[c_Group_Chat]\r "},
        {[](THallCommand& c) { c.ConsortiaInvite("a", "b", "c"); }, "0000[ch_Consortia_Invite]a\rb\rc"},
        {[](THallCommand& c) { c.ConsortiaLeaguer("a", "b"); }, "0000[ch_Consortia_Leaguer]a\rb"},
        {[](THallCommand& c) { c.ConsortiaReplyInvite("a", "b", "c", true); },
         "0000[c_Consortia_ReplyInvite]a\rb\rc\r1"},
        {[](THallCommand& c) { c.ConsortiaReplyInvite("a", "b", "c", false); },
         "0000[c_Consortia_ReplyInvite]a\rb\rc\r0"},
        {[](THallCommand& c) { c.Delay(); }, "0000[c_Delay]"},
        {[](THallCommand& c) { c.GroupBreak(); }, "0000[ch_Group_Break]"},
        {[](THallCommand& c) { c.GroupInvite("ann"); }, "0000[ch_Group_Invite]ann"},
        {[](THallCommand& c) { c.GroupInviteResult("ann", 255); }, "0000[ch_Group_Invite_Result]ann\r-1"},
        {[](THallCommand& c) { c.GroupInviteResult("ann", 1); }, "0000[ch_Group_Invite_Result]ann\r1"},
        {[](THallCommand& c) { c.GroupQueue(200); }, "0000[ch_Group_Queue]-56"},
        {[](THallCommand& c) { c.GroupQueue(127); }, "0000[ch_Group_Queue]127"},
        {[](THallCommand& c) { c.GroupUserList(); }, "0000[ch_Group_UserList]"},
        {[](THallCommand& c) { c.Living(); }, "0000[ch_Living]"},
        {[](THallCommand& c) { c.QijuCreate("r", "s", "t"); }, "0000[ch_Qiju_Create]r\rs\rt"},
        {[](THallCommand& c) { c.QijuJoin("r", "s", "t"); }, "0000[ch_Qiju_Join]r\rs\rt"},
        {[](THallCommand& c) { c.Queue(-3); }, "0000[ch_Queue]-3"},
        {[](THallCommand& c) { c.RoomPage(14, 2); }, "0000[ch_Room_Page]14\r2"},
        {[](THallCommand& c) { c.SendCiphered(std::string("[x]\r\0\r", 6)); }, std::string("1111[x]\r\0\r", 10)},
    };
    // A new sink and command object for each case, so no frame from an earlier case can show up in
    // a later comparison.
    for (const auto& [build, expected] : cases) {
        HallSink sink;
        THallCommand commands;
        commands.OnSend = TSendEvent::Of<&HallSink::Send>(&sink);
        build(commands);
        EXPECT_EQ(sink.sent, std::vector<std::string>{expected}) << expected;
    }
}

// The first call tries to put a second message name after a CR, and the second hides a CR in one
// field. Neither may reach the sink.
TEST(HallCommand, TypedCrInANameSendsNothing) {
    // The refusal is logged to the working folder.
    morvek::test::TempFolder folder;
    // Saved so the process's working folder is put back at the end, because the following tests
    // run in the same process.
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    HallSink sink;
    THallCommand commands;
    commands.OnSend = TSendEvent::Of<&HallSink::Send>(&sink);
    commands.GroupInvite("ann\r[ch_Other]");
    commands.QijuJoin("r", "s\r", "t");
    EXPECT_TRUE(sink.sent.empty());
    // Only the QijuJoin refusal is looked up, by its message name.
    EXPECT_NE(folder.Read("cError.log").find("[ch_Qiju_Join]"), std::string::npos);
    std::filesystem::current_path(old);
}

TEST(MainServerCommand, LogonCarriesTheVolumeSerial) {
    ScopedDebugLogPrefix prefix;
    platform::FakeSystemInfo machine;
    machine.SetMachineId("0123456789abcdef0123456789abcdef");
    char serial[9];
    // The serial as eight uppercase hex digits, zero padded, which is the form expected in the
    // fifth field of the logon frame.
    std::snprintf(serial, sizeof serial, "%08X", GetSystemVolumeSerial(machine));
    HallSink sink;
    TMainServerCommand commands;
    commands.OnSend = TSendEvent::Of<&HallSink::Send>(&sink);
    // The fake machine is passed in so the serial comes from the id set above and not from the
    // real system. The SendCiphered call afterwards shows that the same object frames already
    // ciphered text with "1111".
    commands.Logon("bob", "QUILBORNTEVASKY", "1.12", "MORVEK", 14, machine);
    commands.SendCiphered("abc");
    EXPECT_EQ(sink.sent,
              (std::vector<std::string>{
                  "0000[ch_Logon]bob\rQUILBORNTEVASKY\r1.12\rMORVEK\r" + std::string(serial) + "\r14", "1111abc"}));
}

}  // namespace
}  // namespace morvek
