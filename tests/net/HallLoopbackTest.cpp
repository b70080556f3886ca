/*
 * Runs both handler tables and the command builders over a real socket against a scripted local
 * game server. HallScript loads a script from the MORVEK_NET_SCRIPTS folder. The server plays each
 * row's message, checks what the client sends, and reports any mismatch through Flags. LogOn
 * connects, waits for the Connected event, sends the plain logon, then gives the connection
 * manager the key and sends a logon text enciphered locally. Each test pumps until every expected
 * call has arrived, disconnects, waits for the server to finish, and compares.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "net/ClientCommand_Hall.h"
#include "net/Disposer_Hall.h"
#include "net/MyDes.h"
#include "tests/net/CommTestSupport.h"
#include "tests/net/HallMessageRows.h"
#include "tests/support/RecordingHallDocs.h"
#include "tests/support/StandInDocument.h"
#include "tests/support/TempFolder.h"
#include "tools/GameServer.h"

namespace morvek {
namespace {

// Read in binary so the CR bytes in the script stay as written. A missing file gives an empty
// string.
std::string HallScript(const std::string& name) {
    std::ifstream in(std::string(MORVEK_NET_SCRIPTS) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The key as a comma list of byte values, parsed by MyDesKeyFromByteList.
constexpr char kHallKeyList[] = "17,34,51,68,85,102,119,136,153,170,187,204,221,238,255,1";

// The logon as the documents send it: plain first, then the enciphered text from a fresh copy of
// the key, whose other copy deciphers the server's "1111" frames.
class HallLoopbackTest : public test::CommTest {
protected:
    HallLoopbackTest() : old_(std::filesystem::current_path()) { std::filesystem::current_path(folder.Path()); }
    ~HallLoopbackTest() override { std::filesystem::current_path(old_); }

    void LogOn(test::StandInDocument& document, TMainServerCommand& command) {
        command.OnSend = TSendEvent::Of<&test::StandInDocument::Send>(&document);
        document.Start();
        // ASSERT inside a void helper returns only from the helper, so the test body goes on after
        // a failure here.
        ASSERT_TRUE(PumpUntil([&] { return !document.Events.empty(); }));
        ASSERT_EQ(document.Events, std::vector<std::string>{"Connected"});
        command.Logon("bob", "QUILBORNTEVASKY", "1.12", "MORVEK", 14);
        TMyDesKey key;
        MyDesKeyFromByteList(kHallKeyList, key);
        // The manager keeps its own copy of the key for the server's "1111" frames, while the
        // local key enciphers the logon text.
        document.Manager.SetCipher(key);
        std::string text = "[ch_Logon]bob\r0123456789ABCDEF0123456789ABCDEF";
        auto* bytes = reinterpret_cast<uint8_t*>(text.data());
        // Enciphered in place, with source and destination the same buffer, so the text keeps its
        // length.
        MyDesEncrypt(bytes, bytes, text.size(), key);
        command.SendCiphered(text);
    }

    test::TempFolder folder;

private:
    std::filesystem::path old_;
};

TEST_F(HallLoopbackTest, TheMainServerTableOverTheWire) {
    tools::GameServer server(HallScript("main-server.script"));
    test::StandInDocument document("127.0.0.1", server.Port());
    test::RecordingServerDoc doc;
    auto table = MakeDisposer<TMainServerDisposer>(&document.Dispatcher, &doc);
    TMainServerCommand command;
    LogOn(document, command);

    std::vector<std::string> expected;
    for (const test::Row& row : test::kMainRows) expected.push_back(row.call);
    expected.push_back("MsgServerFinish()");
    // Waits until at least as many calls as expected have arrived. Disconnecting and waiting for
    // the server before comparing ensures the server's Flags are final.
    ASSERT_TRUE(PumpUntil([&] { return doc.Calls.size() >= expected.size(); }));
    document.Manager.Disconnect();
    server.Wait();
    EXPECT_EQ(doc.Calls, expected);
    // The message after << is built only when the check fails, so front() is read only when Flags
    // has an entry.
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
}

TEST_F(HallLoopbackTest, TheHallTableAndCommandsOverTheWire) {
    tools::GameServer server(HallScript("hall.script"));
    test::StandInDocument document("127.0.0.1", server.Port());
    test::RecordingHallDoc doc;
    auto table = MakeDisposer<THallDisposer>(&document.Dispatcher, &doc);
    THallCommand command;
    LogOn(document, command);
    // Sent in the order the hall script expects them.
    command.AutoJoin();
    command.FriendsAdd("bob");
    command.FriendsDelete("bob");
    command.BadMansAdd("bob");
    command.BadMansDelete("bob");
    command.Chat("tom", "a \t b");
    command.ChannelChat("tom", "hi", 5);
    command.ConsortiaChat("tom", "x");
    command.GroupChat("tom", "y");
    command.ConsortiaInvite("a", "b", "c");
    command.ConsortiaLeaguer("a", "b");
    command.ConsortiaReplyInvite("a", "b", "c", true);
    command.Delay();
    command.GroupBreak();
    command.GroupInvite("ann");
    command.GroupInviteResult("ann", 255);
    command.GroupQueue(200);
    command.GroupUserList();
    command.Living();
    command.QijuCreate("r", "s", "t");
    command.QijuJoin("r", "s", "t");
    command.Queue(3);
    command.RoomPage(14, 2);

    std::vector<std::string> expected;
    for (const test::Row& row : test::kHallRows) expected.push_back(row.call);
    // The region message comes last and calls nothing.
    ASSERT_TRUE(
        PumpUntil([&] { return document.Frames >= expected.size() + 1 && document.Dispatcher.GetQueueLength() == 0; }));
    document.Manager.Disconnect();
    server.Wait();
    EXPECT_EQ(doc.Calls, expected);
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
    EXPECT_FALSE(folder.Exists("cError.log"));
}

}  // namespace
}  // namespace morvek
