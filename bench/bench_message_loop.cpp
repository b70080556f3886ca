// The message loop against a bare mutex + deque + condition-variable queue: worker posts drained on
// the main thread, and Synchronize round trips against a promise/future hand-off.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "platform/HiddenWindow.h"
#include "platform/MessageLoop.h"

namespace {

using morvek::platform::HiddenWindow;
using morvek::platform::Message;
using morvek::platform::MessageLoop;

// Each posts run hands this many messages from the worker thread to the main thread, and items
// processed is iterations times this count.
constexpr int kPosts = 100000;
constexpr int kRoundTrips = 2000;

// The baseline: one lock, one deque, one condition variable.
template <typename T>
class BareQueue {
public:
    // The lock is released before notify_one, so the woken consumer does not wake only to block on
    // a mutex the producer still holds.
    void Push(T value) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(value));
        }
        ready_.notify_one();
    }
    T Pop() {
        std::unique_lock lock(mutex_);
        // The predicate is checked again after every wakeup, so a spurious one cannot pop from an
        // empty deque; with nothing ever pushed, Pop waits forever.
        ready_.wait(lock, [this] { return !items_.empty(); });
        T value = std::move(items_.front());
        items_.pop_front();
        return value;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> items_;
};

void BM_LoopPosts(benchmark::State& state) {
    for (auto _ : state) {
        MessageLoop loop(morvek::platform::SystemClock(), kPosts);
        int received = 0;
        // The handler quits the loop on the kPosts-th message, so Run returns only once every post
        // was handled; a lost post would leave Run running.
        HiddenWindow window([&](Message&) {
            if (++received == kPosts) loop.Quit();
        });
        std::thread worker([&] {
            for (int i = 0; i < kPosts; ++i) window.Post(0xA001, i, 0);
        });
        loop.Run();
        // Joining after Run is cheap: the worker finished posting before the last message could
        // arrive.
        worker.join();
    }
    state.SetItemsProcessed(state.iterations() * kPosts);
}
BENCHMARK(BM_LoopPosts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BarePosts(benchmark::State& state) {
    for (auto _ : state) {
        BareQueue<Message> queue;
        std::thread worker([&] {
            for (int i = 0; i < kPosts; ++i) queue.Push(Message{0xA001, static_cast<uintptr_t>(i), 0, 0});
        });
        int64_t sum = 0;
        // The main thread pops exactly as many messages as the worker pushes; the WParam sum goes
        // to DoNotOptimize so the pops are not dropped.
        for (int i = 0; i < kPosts; ++i) sum += static_cast<int64_t>(queue.Pop().WParam);
        benchmark::DoNotOptimize(sum);
        worker.join();
    }
    state.SetItemsProcessed(state.iterations() * kPosts);
}
BENCHMARK(BM_BarePosts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoopSynchronize(benchmark::State& state) {
    for (auto _ : state) {
        MessageLoop loop;
        int calls = 0;
        std::thread worker([&] {
            for (int i = 0; i < kRoundTrips; ++i) loop.Synchronize([&] { ++calls; });
            // Quit comes from the worker after its last Synchronize, and it ends Run on the main
            // thread.
            loop.Quit();
        });
        loop.Run();
        worker.join();
        benchmark::DoNotOptimize(calls);
    }
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
}
BENCHMARK(BM_LoopSynchronize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareSynchronize(benchmark::State& state) {
    // A Call with an empty fn is the stop marker; done points at a promise on the worker's stack.
    struct Call {
        std::function<void()> fn;
        std::promise<void>* done;
    };
    for (auto _ : state) {
        BareQueue<Call> queue;
        int calls = 0;
        std::thread worker([&] {
            for (int i = 0; i < kRoundTrips; ++i) {
                std::promise<void> done;
                queue.Push(Call{[&] { ++calls; }, &done});
                // The worker blocks here until the main thread has run the call, so the promise
                // stays alive until set_value reaches it.
                done.get_future().wait();
            }
            queue.Push(Call{nullptr, nullptr});
        });
        // The loop stops at the first Call whose fn is empty, so the marker's null done is never
        // touched.
        for (Call call = queue.Pop(); call.fn; call = queue.Pop()) {
            call.fn();
            call.done->set_value();
        }
        worker.join();
        benchmark::DoNotOptimize(calls);
    }
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
}
BENCHMARK(BM_BareSynchronize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
