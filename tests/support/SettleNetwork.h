#pragma once

#include <gtest/gtest.h>

#include <condition_variable>  // also std::chrono: <chrono> itself cannot be compiled to GBK
#include <initializer_list>
#include <string>
#include <vector>

#include "net/UnitCommThread.h"
#include "platform/MessageLoop.h"
#include "platform/TcpClient.h"
#include "tools/GameServer.h"

namespace morvek::test {

// How long a test waits at most, in real time, for its network to settle before it fails.
inline constexpr std::chrono::seconds kSettleBound{30};

// What is still in flight between the test's loop, its connections' threads and its scripted
// servers; empty when nothing is: the loop has nothing waiting, every server waits for the client
// or its test (or is over), no connection thread has a connect or a frame to write in hand, and
// every connection has sent what was written to it and waits in a read with nothing arrived.
// Everything is looked at between two readings of the TCP activity count, so a change meanwhile
// counts as in flight.
inline std::string InFlight(platform::MessageLoop& loop, const std::vector<const tools::GameServer*>& servers) {
    const uint64_t seen = platform::TcpActivity();
    std::string what;
    if (loop.AnyMessageWaiting()) what = "the loop has messages waiting";
    for (size_t i = 0; what.empty() && i < servers.size(); ++i)
        if (servers[i] != nullptr && !servers[i]->Quiet())
            what = "scripted server " + std::to_string(i) + " is at work";
    if (what.empty() && !AllCommAttemptsSettled()) what = "a connection thread has a connect or a frame in hand";
    if (what.empty() && !platform::AllTcpClientsSettled()) what = "a connection has bytes unsent or unread";
    if (what.empty() && platform::TcpActivity() != seen) what = "the connections changed while looked at";
    return what;
}

// Runs the loop (at its depth now) until nothing is in flight (true), or fails the test with what
// still was when `bound` of real time has passed (false). The fake clock is not touched: a test
// moves it only after this, so no time-out of the client passes while a server's answer is on its
// way, however slow the machine.
inline bool SettleNetwork(platform::MessageLoop& loop, const std::vector<const tools::GameServer*>& servers,
                          std::chrono::milliseconds bound = kSettleBound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        loop.ProcessMessages();
        const uint64_t seen = platform::TcpActivity();
        const std::string what = InFlight(loop, servers);
        if (what.empty()) return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "the network did not settle in " << bound.count() << " ms: " << what;
            return false;
        }
        // A hand-off posted to the loop changes no count: look again soon.
        platform::WaitForTcpActivity(seen, std::chrono::milliseconds(1));
    }
}

}  // namespace morvek::test
