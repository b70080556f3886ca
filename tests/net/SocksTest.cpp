/*
 * Checks that VCommManager reaches a game server through a local SOCKS proxy and reports proxy
 * failures. SocksPeer records the handshake bytes each connection sent and answers in its chosen
 * mode, while CannedProxy plays back fixed replies to test how the client parses replies. Each
 * case builds a fresh manager, connects, and pumps events until two arrive. A working path gives
 * Connected and then the server's data; a failing one gives Disconnected and then one error text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/TcpClient.h"
#include "tests/net/CommTestSupport.h"
#include "tools/GameServer.h"
#include "tools/LoopbackListener.h"
#include "tools/SocksPeer.h"

namespace morvek::test {
namespace {

using ::testing::ElementsAre;
using tools::GameServer;
using tools::SocksPeer;

// Writes the port as two bytes, high byte first; for example 8080 (0x1F90) gives 0x1F then 0x90.
std::string PortBytes(int port) { return {static_cast<char>(port >> 8), static_cast<char>(port & 0xFF)}; }

class SocksTest : public CommTest {
protected:
    // Proxy settings that point at the local peer, always with user bob and password secret; the
    // flag only says whether authentication is used.
    TSocksInfo Socks(const SocksPeer& peer, int version, bool authentication = false) {
        return {true, "127.0.0.1", peer.Port(), version, authentication, "bob", "secret"};
    }
    // Once the listener sees Connected it sends the client line, and the scripted server answers
    // it. ASSERT_TRUE returns from this helper only, so the caller's later checks still run after
    // a timeout.
    void RoundTrip(const std::string& host, const TSocksInfo& socks, int port) {
        manager = std::make_unique<VCommManager>(TCommLinkInfo{host, port, socks});
        manager->SetListener(&listener);
        listener.After = [&](const std::string& event) {
            if (event == "Connected") manager->Send("0000[c_Delay]");
        };
        manager->Connect();
        ASSERT_TRUE(PumpUntilEvents(2));
        EXPECT_THAT(listener.Events, ElementsAre("Connected", "Data:000D0000[s_Delay]"));
    }
    // The server waits for the client line, answers once, then holds the connection open so no
    // disconnect follows the data.
    const std::string script = "expect 0000[c_Delay]\nsend 0000[s_Delay]\nhold\n";
};

TEST_F(SocksTest, Version4) {
    GameServer server(script);
    SocksPeer peer(SocksPeer::TMode::Grant);
    // The SOCKS4 request carries the server port, the IPv4 address and the user name ended by a
    // NUL byte; the password is not in it.
    RoundTrip("127.0.0.1", Socks(peer, 4, true), server.Port());
    EXPECT_EQ(peer.Handshakes()[0],
              (std::string{4, 1} + PortBytes(server.Port()) + std::string{127, 0, 0, 1} + "bob" + '\0'));
}

TEST_F(SocksTest, Version5WithoutAndWithAuthentication) {
    // Version 0 is expected to give exactly the same SOCKS5 bytes as version 5, so the manager
    // treats it as 5.
    for (int version : {0, 5}) {
        GameServer server(script);
        SocksPeer peer(SocksPeer::TMode::Grant);
        listener.Events.clear();
        RoundTrip("127.0.0.1", Socks(peer, version), server.Port());
        EXPECT_EQ(peer.Handshakes()[0],
                  (std::string{5, 1, 0} + std::string{5, 1, 0, 1, 127, 0, 0, 1} + PortBytes(server.Port())));
        // Freeing the manager ends this pass's connection before the next pass's server and peer
        // are built.
        manager.reset();
    }
    GameServer server(script);
    SocksPeer peer(SocksPeer::TMode::Grant);
    listener.Events.clear();
    // With a host name and authentication, the greeting offers two methods. The user name and
    // password each go after a one-byte length, and the request carries "localhost" by name after
    // its length of 9 instead of as an address.
    RoundTrip("localhost", Socks(peer, 5, true), server.Port());
    EXPECT_EQ(peer.Handshakes()[0], (std::string{5, 2, 0, 2} +
                                     "\x01\x03"
                                     "bob"
                                     "\x06"
                                     "secret" +
                                     std::string{5, 1, 0, 3, 9} + "localhost" + PortBytes(server.Port())));
}

TEST_F(SocksTest, FailuresGiveThePair) {
    const struct {
        SocksPeer::TMode mode;
        int version;
        bool authentication;
        const char* error;
    } cases[] = {
        {SocksPeer::TMode::Refuse, 4, false, "Error:SOCKS4 request rejected (91)"},
        {SocksPeer::TMode::Refuse, 5, false, "Error:SOCKS5 request failed (5)"},
        {SocksPeer::TMode::FailAuthentication, 5, true, "Error:SOCKS5 authentication failed"},
        {SocksPeer::TMode::Silent, 5, false, "Error:Connection timed out"},
    };
    for (const auto& c : cases) {
        SocksPeer peer(c.mode);
        listener.Events.clear();
        // The target is a closed port, so each case can only end at the proxy stage and the error
        // text must come from the proxy exchange.
        MakeManager(ClosedPort(), Socks(peer, c.version, c.authentication));
        // A short connect time-out keeps the Silent case, where the peer never answers, at about
        // 300 ms.
        manager->SetConnectTimeoutMs(300);
        manager->Connect();
        ASSERT_TRUE(PumpUntilEvents(2)) << c.error;
        EXPECT_THAT(listener.Events, ElementsAre("Disconnected", c.error));
        // No line recorded in the taps may carry the password, whatever the failure.
        for (const std::string& line : taps.Lines) EXPECT_EQ(line.find("secret"), std::string::npos);
        manager.reset();
    }
}

// Answers each request of one connection with the next canned reply, then closes it.
class CannedProxy {
public:
    // The thread takes the replies by move, accepts one connection within ten seconds, and before
    // each reply reads at most 4096 bytes. If no client connects it returns without sending
    // anything.
    explicit CannedProxy(std::vector<std::string> replies)
        : thread_([this, replies = std::move(replies)] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
              const int fd = listener_.Accept(deadline);
              if (fd < 0) return;
              platform::TcpClient client(fd);
              try {
                  for (const std::string& reply : replies) {
                      client.ReadSome(4096, deadline);
                      client.WriteAll(reply, deadline);
                  }
              } catch (const std::exception&) {
                  // The client gave up first.
              }
          }) {}
    // The listener is stopped before the join, because a thread that never got a client waits in
    // Accept for up to the ten-second deadline.
    ~CannedProxy() {
        listener_.Stop();
        thread_.join();
    }
    int Port() const { return listener_.Port(); }

private:
    // Declared before thread_, so the listener exists before the thread body that uses it starts.
    tools::LoopbackListener listener_;
    std::thread thread_;
};

TEST_F(SocksTest, ShortOrMalformedRepliesGiveThePair) {
    const struct {
        int version;
        std::vector<std::string> replies;
        const char* error;
    } cases[] = {
        {5, {"\x05"}, "Error:Connection closed"},
        {5, {std::string{4, 0}}, "Error:Malformed SOCKS5 reply"},
        {5, {"\x05\xFF"}, "Error:SOCKS5 proxy accepts none of the offered methods"},
        {5, {std::string{5, 0}, std::string{5, 0, 0, 7}}, "Error:Malformed SOCKS5 reply"},
        {5, {std::string{5, 0}, std::string{5, 0, 0, 1, 127}}, "Error:Connection closed"},
        {4, {std::string{0, 0x5A, 0}}, "Error:Connection closed"},
    };
    for (const auto& c : cases) {
        CannedProxy proxy(c.replies);
        listener.Events.clear();
        // Each reply list goes with one error. A single version byte ends with Connection closed,
        // a wrong version byte is malformed, and 0xFF means no method was accepted. An address
        // type the client does not know is malformed, and a reply cut short, including a
        // three-byte SOCKS4 one, ends with Connection closed.
        MakeManager(ClosedPort(), {true, "127.0.0.1", proxy.Port(), c.version, false, "", ""});
        manager->Connect();
        ASSERT_TRUE(PumpUntilEvents(2)) << c.error;
        EXPECT_THAT(listener.Events, ElementsAre("Disconnected", c.error));
        manager.reset();
    }
}

}  // namespace
}  // namespace morvek::test
