// "[c_Delay]"/"[s_Delay]" round trips through VCommManager and the loopback game server (reader,
// writer and main thread hand-offs), against a bare loopback socket ping-pong of the same bytes.
#include <benchmark/benchmark.h>

#include <thread>

#include "net/DataPackage.h"
#include "net/UnitCommManager.h"
#include "net/UnitCommThread.h"
#include "platform/MessageLoop.h"
#include "platform/TcpClient.h"
#include "tools/GameServer.h"
#include "tools/LoopbackListener.h"

namespace {

using namespace morvek;

// Used both as the fixed iteration count and as the number of expect/send pairs in the server
// script, so the script has exactly one exchange per timed iteration.
constexpr int kTrips = 5000;
const std::string kRequest = TDataPackCheck().Pack("0000[c_Delay]");
const std::string kAnswer = "000D0000[s_Delay]";

// Disconnected and Error both set failed, which ends every RunModal wait below, so a dropped
// connection cannot hang the run.
class CountingListener : public ICommListener {
public:
    bool connected = false;
    bool failed = false;
    int received = 0;
    void Connected(IComm&) override { connected = true; }
    void Disconnected(IComm&) override { failed = true; }
    void Error(IComm&, const std::string&) override { failed = true; }
    void DataReceived(IComm&, const std::string&) override { ++received; }
};

void BM_CommManagerDelay(benchmark::State& state) {
    platform::MessageLoop loop;
    std::string script;
    for (int i = 0; i < kTrips; ++i) script += "expect 0000[c_Delay]\nsend 0000[s_Delay]\n";
    tools::GameServer server(script + "hold\n", std::chrono::minutes(2));
    CountingListener listener;
    {
        VCommManager manager(TCommLinkInfo{"127.0.0.1", server.Port(), {}});
        manager.SetListener(&listener);
        manager.Connect();
        // Timing starts only after the connection is up or has failed.
        loop.RunModal([&] { return listener.connected || listener.failed; });
        for (auto _ : state) {
            // The count is taken before sending, so the wait ends on this request's answer and not
            // on an earlier one.
            const int before = listener.received;
            manager.Send("0000[c_Delay]");
            loop.RunModal([&] { return listener.received > before || listener.failed; });
        }
        // The manager goes out of scope at the end of this block, before the wait for its comm
        // threads to finish.
        if (listener.failed) state.SkipWithError("connection failed");
    }
    WaitForNoCommThreads(std::chrono::seconds(10));
}
BENCHMARK(BM_CommManagerDelay)->Iterations(kTrips)->UseRealTime();

void BM_RawSocketPingPong(benchmark::State& state) {
    tools::LoopbackListener listener;
    std::thread peer([&] {
        const int fd = listener.Accept(std::chrono::steady_clock::now() + std::chrono::minutes(2));
        // If no client connects within two minutes, the peer gives up and the client side has no
        // one to answer it.
        if (fd < 0) return;
        platform::TcpClient connection(fd);
        // The peer serves until a read or write throws; that happens once the client socket closes
        // at the end of its scope.
        try {
            for (;;) {
                connection.ReadExact(kRequest.size());
                connection.WriteAll(kAnswer);
            }
        } catch (const platform::TcpError&) {
        }
    });
    {
        platform::TcpClient client;
        client.Connect("127.0.0.1", listener.Port(), {}, platform::kNoDeadline);
        for (auto _ : state) {
            client.WriteAll(kRequest);
            benchmark::DoNotOptimize(client.ReadExact(kAnswer.size()));
        }
    }
    // The join follows the client's scope, whose closed socket is what ends the peer's loop.
    peer.join();
}
BENCHMARK(BM_RawSocketPingPong)->Iterations(kTrips)->UseRealTime();

}  // namespace
