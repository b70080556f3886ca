// The dispatcher's push and drain against a bare deque of the same texts, in one run: the time per
// message of each, their ratio (target: at most 30) and the messages a second.
#include <benchmark/benchmark.h>

#include <condition_variable>  // std::chrono without <chrono>, which cannot be compiled to GBK
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "net/Dispatcher.h"
#include "platform/MessageLoop.h"

namespace {

using morvek::TDispatcher;
using morvek::TDisposeProc;

// Each pass handles this many messages, and the counters divide by it times the iterations: 3
// iterations count 300000.
constexpr int kMessages = 100000;

// Built before any timing. Each text is "0000[sh_UI]bob", then i mod 1000, then seven fields split
// by carriage returns, so 1000 names each repeat 100 times.
std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    texts.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i)
        texts.push_back("0000[sh_UI]bob" + std::to_string(i % 1000) + "\r1000\r1\r1\r2\r3\r4\r5");
    return texts;
}

// The handler only adds up the field counts it gets, so the handler itself adds almost nothing to
// the measured time.
struct Counter {
    uint64_t Fields = 0;
    void Handle(const std::vector<std::string>& fields, uint32_t) { Fields += fields.size(); }
};

// Pushes every text and drains them into the trivial handler.
void PushAndDrain(morvek::platform::MessageLoop& loop, TDispatcher& dispatcher, const std::vector<std::string>& texts) {
    // Every text is pushed before the loop processes messages once, so one call measures the push
    // and the drain of the whole batch.
    for (const std::string& text : texts) dispatcher.PushMessage(text);
    loop.ProcessMessages();
}

// The reference: each text copied into a deque, then popped in order, with DoNotOptimize keeping
// each front read.
void BareQueue(const std::vector<std::string>& texts) {
    std::deque<std::string> queue;
    for (const std::string& text : texts) queue.push_back(text);
    while (!queue.empty()) {
        benchmark::DoNotOptimize(queue.front());
        queue.pop_front();
    }
}

// Returns seconds as a double, so spans from many iterations can be summed.
double Seconds(std::chrono::steady_clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

void BM_DispatcherAgainstBareQueue(benchmark::State& state) {
    const std::vector<std::string> texts = Texts();
    morvek::platform::MessageLoop loop;
    TDispatcher dispatcher;
    Counter counter;
    dispatcher.RegisterHandler("[sh_UI]", TDisposeProc::Of<&Counter::Handle>(&counter));
    double dispatcherSeconds = 0;
    double bareSeconds = 0;
    // Both paths run back to back in each iteration and are timed with steady_clock, so their
    // ratio compares them under the same conditions.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        PushAndDrain(loop, dispatcher, texts);
        const auto middle = std::chrono::steady_clock::now();
        BareQueue(texts);
        const auto end = std::chrono::steady_clock::now();
        dispatcherSeconds += Seconds(middle - start);
        bareSeconds += Seconds(end - middle);
    }
    benchmark::DoNotOptimize(counter.Fields);
    // Worked numbers: 3 iterations give 300000 messages; a summed dispatcherSeconds of 0.6 gives
    // 2000 ns per message and 500000 messages a second.
    const double messages = static_cast<double>(state.iterations()) * kMessages;
    state.counters["dispatcher_ns_per_msg"] = dispatcherSeconds / messages * 1e9;
    state.counters["bare_ns_per_msg"] = bareSeconds / messages * 1e9;
    state.counters["ratio"] = dispatcherSeconds / bareSeconds;
    state.counters["dispatcher_msgs_per_s"] = messages / dispatcherSeconds;
}
BENCHMARK(BM_DispatcherAgainstBareQueue)->Unit(benchmark::kMillisecond);

// The dispatcher alone, so its items per second leave out the deque's time.
void BM_DispatcherPushAndDrain(benchmark::State& state) {
    const std::vector<std::string> texts = Texts();
    morvek::platform::MessageLoop loop;
    TDispatcher dispatcher;
    Counter counter;
    dispatcher.RegisterHandler("[sh_UI]", TDisposeProc::Of<&Counter::Handle>(&counter));
    for (auto _ : state) PushAndDrain(loop, dispatcher, texts);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_DispatcherPushAndDrain)->Unit(benchmark::kMillisecond);

void BM_BareDequeOfTheSameTexts(benchmark::State& state) {
    const std::vector<std::string> texts = Texts();
    for (auto _ : state) BareQueue(texts);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_BareDequeOfTheSameTexts)->Unit(benchmark::kMillisecond);

}  // namespace
