/*
 * Drives UnitCommManager end to end against scripted GameServer instances. Each test checks the
 * events its listener records, the lines logged through taps and the value from GetState. The
 * CommTest fixture supplies manager, listener, taps and loop. PumpUntilEvents runs the loop until
 * the listener holds a given number of events, because events reach the listener through that
 * loop. In these tests, 0 is the state when disconnected, 1 while connecting and 2 once connected.
 * Server scripts are lines such as expect, send, raw, hold and close, and --- separates one
 * accepted connection from the next.
 */
#include "net/UnitCommManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/Exception.h"
#include "net/MyDes.h"
#include "net/UnitCommThread.h"
#include "tests/net/CommTestSupport.h"
#include "tools/GameServer.h"

namespace morvek::test {
namespace {

using ::testing::ElementsAre;
using tools::GameServer;

const char kPlainKeyList[] = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";

// Builds the key from the same byte list that the server's cipher line is given, so both ends
// start from the same key.
TMyDesKey Key() {
    TMyDesKey key;
    MyDesKeyFromByteList(kPlainKeyList, key);
    return key;
}

class VCommManagerTest : public CommTest {
protected:
    // The first frame a listener sends on Connected.
    void SendOnConnected(const std::string& text) {
        // This replaces any earlier After hook, so calling it again changes what the next
        // connection sends.
        listener.After = [this, text](const std::string& event) {
            if (event == "Connected") manager->Send(text);
        };
    }
};

TEST_F(VCommManagerTest, NothingListeningGivesDisconnectedThenError) {
    MakeManager(ClosedPort());
    manager->Connect();
    // Connect returns at once in state 1. Success or refusal arrives only later, through the
    // pumped loop.
    EXPECT_EQ(manager->GetState(), 1);
    ASSERT_TRUE(PumpUntilEvents(2));
    // Disconnected always comes first, followed by an Error event that carries the reason.
    EXPECT_THAT(listener.Events, ElementsAre("Disconnected", "Error:Connection refused"));
    EXPECT_EQ(manager->GetState(), 0);
}

TEST_F(VCommManagerTest, PortOutsideTheRangeIsNeverWrapped) {
    // Cut to 16 bits, 65616 would become port 80. The error must name 65616, which shows the
    // number is checked as given.
    MakeManager(65536 + 80);
    manager->Connect();
    ASSERT_TRUE(PumpUntilEvents(2));
    EXPECT_THAT(listener.Events, ElementsAre("Disconnected", "Error:Invalid port 65616"));
}

TEST_F(VCommManagerTest, RoundTripAndEarlySendDropped) {
    GameServer server("expect 0000[c_Delay]\nsend 0000[s_Delay]\nhold\n");
    MakeManager(server.Port());
    SendOnConnected("0000[c_Delay]");
    manager->Connect();
    manager->Send("0000[c_Early]");  // state 1: dropped, so [c_Delay] still carries 1
    ASSERT_TRUE(PumpUntilEvents(2));
    // Received frames keep a four-hex-digit length prefix. 000D is 13, the length of
    // 0000[s_Delay].
    EXPECT_THAT(listener.Events, ElementsAre("Connected", "Data:000D0000[s_Delay]"));
    // Sent text is logged without a prefix, while received text is logged with one.
    EXPECT_THAT(taps.Lines, ElementsAre("Send:0000[c_Delay]", "Received:000D0000[s_Delay]"));
    EXPECT_EQ(manager->GetState(), 2);
    manager->Disconnect();
    // Disconnect raises Disconnected at once, without any pumping.
    EXPECT_THAT(listener.Events.back(), "Disconnected");
    server.Wait();
    // The streamed Flags()[0] is evaluated only when the check fails, so an empty Flags is never
    // indexed.
    EXPECT_TRUE(server.Flags().empty()) << server.Flags()[0];
}

TEST_F(VCommManagerTest, CoalescedAndSplitFrames) {
    GameServer server(
        "batch\nsend 0000[s_A]1\nsend 0000[s_B]2\nend\n"
        "split 3\nsend 0000[s_C]one{/#13/}two\nhold\n");
    MakeManager(server.Port());
    manager->Connect();
    ASSERT_TRUE(PumpUntilEvents(4));
    EXPECT_THAT(listener.Events,
                ElementsAre("Connected", "Data:000A0000[s_A]1", "Data:000A0000[s_B]2", "Data:00100000[s_C]one\rtwo"));
}

TEST_F(VCommManagerTest, CipheredFramesBothWays) {
    GameServer server("cipher " + std::string(kPlainKeyList) +
                      "\nsend 1111[sh_X]abc{/#13/}def\nsend 1111[sh_Y]\xb0\xa1\nexpect "
                      "1111[ch_Logon]alice{/#13/}\xb0\xa1\nsend 0000[s_Ok]\nhold\n");
    MakeManager(server.Port());
    TMyDesKey key = Key();
    manager->SetCipher(key);  // a copy: the caller's key never advances
    listener.After = [&](const std::string& event) {
        // Only the 000C frame triggers the logon reply. That is 1111[sh_Y] plus two bytes: 10 + 2
        // = 12.
        if (event.rfind("Data:000C", 0) != 0) return;
        std::string text = "[ch_Logon]alice\r\xb0\xa1";
        auto* bytes = reinterpret_cast<uint8_t*>(text.data());
        // Encrypts the body in place with the test's own copy of the key, then hands it to Send
        // after the 1111 marker.
        MyDesEncrypt(bytes, bytes, text.size(), key);
        manager->Send("1111" + text);
    };
    // A key set before connecting is cleared with the connect: set it again on Connected.
    const auto after = listener.After;
    // Chains the earlier hook after the key reset, so both run for every event.
    listener.After = [&, after](const std::string& event) {
        if (event == "Connected") manager->SetCipher(Key());
        after(event);
    };
    manager->Connect();
    ASSERT_TRUE(PumpUntilEvents(4));
    // Ciphered frames come out as plain text. 1111[sh_X]abc\rdef is 10 + 7 = 17 bytes, prefix
    // 0011.
    EXPECT_THAT(listener.Events, ElementsAre("Connected", "Data:00111111[sh_X]abc\rdef", "Data:000C1111[sh_Y]\xb0\xa1",
                                             "Data:000A0000[s_Ok]"));
    EXPECT_EQ(taps.Lines[0], "Received:00111111[sh_X]abc\rdef");
    manager->Disconnect();
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags()[0];
}

TEST_F(VCommManagerTest, CipheredFrameWithoutKeyIsDroppedAndTheConnectionStays) {
    GameServer server("cipher " + std::string(kPlainKeyList) + "\nsend 1111[sh_X]abc\nsend 0000[s_Delay]\nhold\n");
    MakeManager(server.Port());
    manager->Connect();
    ASSERT_TRUE(PumpUntilEvents(2));
    EXPECT_THAT(listener.Events, ElementsAre("Connected", "Data:000D0000[s_Delay]"));
    // With no key set, the 13-byte ciphered frame is logged and skipped, and the plain frame after
    // it is still delivered.
    EXPECT_EQ(taps.Lines[0], "Error: HandleFrame Error no cipher:13");
    EXPECT_EQ(manager->GetState(), 2);
}

TEST_F(VCommManagerTest, ServerCloseGivesThePairAndAReconnectStartsAtOne) {
    // The first connection takes two frames and then closes. The second connection, after ---,
    // takes one.
    GameServer server("expect 0000[c_A]\nexpect 0000[c_B]\nclose\n---\nexpect 0000[c_C]\nsend 0000[s_Ok]\nhold\n");
    MakeManager(server.Port());
    listener.After = [&](const std::string& event) {
        if (event != "Connected") return;
        // The event count tells the two connections apart. It is 1 on the first Connected and 4 on
        // the second, after Connected, Disconnected and Error.
        manager->Send(listener.Events.size() == 1 ? "0000[c_A]" : "0000[c_C]");
        if (listener.Events.size() == 1) manager->Send("0000[c_B]");
    };
    manager->Connect();
    ASSERT_TRUE(PumpUntilEvents(3));
    EXPECT_THAT(listener.Events, ElementsAre("Connected", "Disconnected", "Error:Connection closed"));
    EXPECT_EQ(manager->GetState(), 0);
    manager->Connect();
    ASSERT_TRUE(PumpUntilEvents(5));
    // Index 4 is the Data event that follows the second Connected at index 3.
    EXPECT_EQ(listener.Events[4], "Data:000A0000[s_Ok]");
    manager->Disconnect();
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags()[0];
}

TEST_F(VCommManagerTest, CallersDisconnectDuringAHalfFrameReturnsAndNothingFollows) {
    // 0020 announces 32 bytes but only three follow, which leaves the reader mid-frame.
    GameServer server("raw 0020000\nhold\n");
    MakeManager(server.Port());
    manager->Connect();
    ASSERT_TRUE(PumpUntilEvents(1));
    // Disconnect from the caller's thread must return even though the frame never completes.
    manager->Disconnect();
    EXPECT_THAT(listener.Events, ElementsAre("Connected", "Disconnected"));
    EXPECT_EQ(manager->GetState(), 0);
    // Both comm threads must end before the loop is drained.
    ASSERT_TRUE(WaitForNoCommThreads(std::chrono::seconds(10)));
    // Anything the ending thread queued must not add events after Disconnected.
    loop.ProcessMessages();
    EXPECT_THAT(listener.Events, ElementsAre("Connected", "Disconnected"));
}

TEST_F(VCommManagerTest, ConnectWhileConnectedDisconnectsFirst) {
    GameServer server("expect 0000[c_A]\nsend 0000[s_A]\nhold\n---\nexpect 0000[c_B]\nsend 0000[s_B]\nhold\n");
    MakeManager(server.Port());
    SendOnConnected("0000[c_A]");
    manager->Connect();
    ASSERT_TRUE(PumpUntilEvents(2));
    SendOnConnected("0000[c_B]");
    manager->Connect();
    EXPECT_THAT(listener.Events, ElementsAre("Connected", "Data:00090000[s_A]", "Disconnected"));
    ASSERT_TRUE(PumpUntilEvents(5));
    EXPECT_EQ(listener.Events[4], "Data:00090000[s_B]");
    manager->Disconnect();
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags()[0];
}

TEST_F(VCommManagerTest, BadServerPrefixGivesThePair) {
    // G is not a hex digit, so the length prefix cannot be read and the connection ends.
    GameServer server("raw 00G1xxxxx\nhold\n");
    MakeManager(server.Port());
    manager->Connect();
    ASSERT_TRUE(PumpUntilEvents(3));
    EXPECT_THAT(listener.Events, ElementsAre("Connected", "Disconnected", "Error:Invalid frame length"));
}

TEST_F(VCommManagerTest, TooLongTextIsLoggedAndDropped) {
    GameServer server("expect 0000[c_Delay]\nsend 0000[s_Delay]\nhold\n");
    MakeManager(server.Port());
    listener.After = [&](const std::string& event) {
        if (event != "Connected") return;
        // The oversized frame is logged and dropped. The c_Delay that follows still reaches the
        // server, which shows the connection survives.
        manager->Send("0000[c_Chat]" + std::string(70000, 'x'));
        manager->Send("0000[c_Delay]");
    };
    manager->Connect();
    ASSERT_TRUE(PumpUntilEvents(2));
    EXPECT_EQ(taps.Lines[1], "Error: Send Error frame too long:[c_Chat] 70021");
    manager->Disconnect();
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags()[0];
}

TEST_F(VCommManagerTest, RefusedHandOffEndsTheThreads) {
    MakeManager(ClosedPort());
    // With the loop shut down, the connection thread cannot hand over its events. It must end
    // rather than wait.
    loop.Shutdown();
    manager->Connect();
    EXPECT_TRUE(WaitForNoCommThreads(std::chrono::seconds(10)));
    EXPECT_TRUE(listener.Events.empty());
}

// As with Synchronize, what a listener raises goes back to the connection thread, which ends the
// connection with it instead of waiting for ever.
TEST_F(VCommManagerTest, AListenerThatRaisesEndsTheConnectionWithItsText) {
    const std::vector<std::vector<std::string>> cases = {
        {"Connected", "Disconnected", "Error:listener failed"},
        {"Connected", "Data:00090000[s_A]", "Disconnected", "Error:listener failed"},
    };
    for (const std::vector<std::string>& expected : cases) {
        GameServer server("send 0000[s_A]\nsend 0000[s_B]\nhold\n");
        MakeManager(server.Port());
        listener.Events.clear();
        // The event to raise on is the third from last: Connected in the first case and the Data
        // event in the second.
        const std::string raiseOn = expected[expected.size() - 3];
        listener.After = [raiseOn](const std::string& event) {
            if (event == raiseOn) throw Exception("listener failed");
        };
        manager->Connect();
        // Waits for state 0 rather than for an event count, since the raise ends the connection.
        ASSERT_TRUE(PumpUntil([&] { return manager->GetState() == 0; })) << raiseOn;
        EXPECT_EQ(listener.Events, expected);
        // Frees this pass's manager before the next server and manager are made.
        manager.reset();
    }
}

TEST_F(VCommManagerTest, FreeingTheManagerInsideACallback) {
    for (const std::string freeOn : {"Error:Connection closed", "Data:000D0000[s_Delay]"}) {
        GameServer server("send 0000[s_Delay]\nclose\n");
        MakeManager(server.Port());
        listener.Events.clear();
        listener.After = [&](const std::string& event) {
            // Frees the manager from inside its own callback. The pump stops once manager is null.
            if (event == freeOn) manager.reset();
        };
        manager->Connect();
        ASSERT_TRUE(PumpUntil([&] { return manager == nullptr; })) << freeOn;
        ASSERT_TRUE(WaitForNoCommThreads(std::chrono::seconds(10)));
        loop.ProcessMessages();
        // When the manager is freed on the error, that error is the last event. When it is freed
        // on Data, the Disconnected from its teardown comes last and nothing from the later close
        // follows.
        EXPECT_EQ(listener.Events.back(), freeOn == "Error:Connection closed" ? freeOn : "Disconnected");
    }
}

}  // namespace
}  // namespace morvek::test
