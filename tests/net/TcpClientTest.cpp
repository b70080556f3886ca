/*
 * Tests TcpClient over loopback connections. Each Pair connects a client to a LoopbackListener and
 * wraps the accepted socket in a second TcpClient, so the tests can drive both ends of one real
 * connection. The cases cover Stop waking a blocked read, the peer closing during a read or under
 * writes, port checks, and ResolveHostIPv4.
 */
#include "platform/TcpClient.h"

#include <gtest/gtest.h>

#include <thread>

#include "tools/LoopbackListener.h"

namespace morvek::platform {
namespace {

// A ten-second bound makes a call that is given this deadline fail the test instead of hanging it.
Deadline Soon() { return std::chrono::steady_clock::now() + std::chrono::seconds(10); }

// A client connected to a listener and the accepted end.
struct Pair {
    tools::LoopbackListener listener;
    TcpClient client;
    std::unique_ptr<TcpClient> server;
    Pair() {
        client.Connect("127.0.0.1", listener.Port(), {}, Soon());
        // Accept is called after Connect, so the listener already has the client's connection
        // waiting.
        server = std::make_unique<TcpClient>(listener.Accept(Soon()));
    }
};

TEST(TcpClient, StopWakesABlockedReadAndEveryLaterCall) {
    Pair pair;
    std::string error;
    std::thread reader([&] {
        try {
            // This read has no deadline, so only Stop on the main thread can end it.
            pair.client.ReadExact(1);
        } catch (const TcpError& e) {
            error = e.what();
        }
    });
    // Stop may run before or after the reader enters ReadExact. Either way the read must end with
    // the same error.
    pair.client.Stop();
    reader.join();
    EXPECT_EQ(error, "Connection stopped");
    EXPECT_THROW(pair.client.WriteAll("x"), TcpError);
    // The shutdown reaches the peer as the end of the connection.
    EXPECT_THROW(pair.server->ReadExact(1, Soon()), TcpClosed);
}

TEST(TcpClient, EndOfConnectionInsideARead) {
    Pair pair;
    pair.server->WriteAll("ab");
    // Destroying the accepted end closes it after only two of the four requested bytes were sent.
    pair.server.reset();
    EXPECT_THROW(pair.client.ReadExact(4, Soon()), TcpClosed);
}

TEST(TcpClient, WritingToAClosedPeerThrowsWithoutASignal) {
    Pair pair;
    pair.server.reset();
    const std::string block(65536, 'x');
    // Early writes can still land in socket buffers after the peer has gone. Up to a thousand 64
    // KiB blocks give the failure time to show up as TcpError, and the process must not be ended
    // by a signal.
    EXPECT_THROW(for (int i = 0; i < 1000; ++i) pair.client.WriteAll(block, Soon()), TcpError);
}

TEST(TcpClient, PortsOutsideTheRange) {
    // 0 and -1 are below the range and 65536 is one past it. Each must be refused with its own
    // number in the text.
    for (int port : {0, -1, 65536}) {
        TcpClient client;
        try {
            client.Connect("127.0.0.1", port, {}, Soon());
            ADD_FAILURE() << port;
        } catch (const TcpError& e) {
            EXPECT_EQ(e.what(), "Invalid port " + std::to_string(port));
        }
    }
}

TEST(TcpClient, ResolveHostIPv4GivesTheFirstAddressOrEmpty) {
    EXPECT_EQ(ResolveHostIPv4("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(ResolveHostIPv4("localhost"), "127.0.0.1");
    EXPECT_EQ(ResolveHostIPv4(""), "");
}

}  // namespace
}  // namespace morvek::platform
