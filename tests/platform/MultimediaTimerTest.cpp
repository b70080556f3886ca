#include "platform/MultimediaTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"

namespace morvek::platform {
namespace {

TEST(ThreadMultimediaTimer, RunsOffTheCallingThread) {
    ThreadMultimediaTimer timer;
    std::promise<std::thread::id> where;
    std::atomic<bool> once{false};
    const uint32_t id = timer.Start(1, 1, [&] {
        if (!once.exchange(true)) where.set_value(std::this_thread::get_id());
    });
    ASSERT_NE(id, 0u);
    EXPECT_NE(where.get_future().get(), std::this_thread::get_id());
    EXPECT_TRUE(timer.Kill(id));
    EXPECT_FALSE(timer.Kill(id));
}

// Put off for an hour, then brought forward: the timer thread must notice the sooner deadline.
TEST(ThreadMultimediaTimer, APostponedTimerComesBackWhenBroughtForward) {
    ThreadMultimediaTimer timer;
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    const uint32_t id = timer.Start(1, 1, [&] {
        {
            std::lock_guard lock(mutex);
            ++calls;
        }
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    const auto bound = std::chrono::seconds(30);  // only ends a hung test
    ASSERT_TRUE(changed.wait_for(lock, bound, [&] { return calls >= 1; }));
    EXPECT_TRUE(timer.Postpone(id, 3'600'000));
    EXPECT_FALSE(timer.Postpone(id + 1, 1));
    // One callback may have been under way during the postponement; the one after it is the test.
    const int seen = calls;
    EXPECT_TRUE(timer.Postpone(id, 1));
    EXPECT_TRUE(changed.wait_for(lock, bound, [&] { return calls >= seen + 2; }));
    lock.unlock();
    EXPECT_TRUE(timer.Kill(id));
}

TEST(ThreadMultimediaTimer, KillWaitsForARunningCallback) {
    ThreadMultimediaTimer timer;
    std::latch entered(1);
    std::latch release(1);
    std::atomic<int> calls{0};
    std::atomic<bool> finished{false};
    const uint32_t id = timer.Start(1, 1, [&] {
        if (calls++ == 0) {
            entered.count_down();
            release.wait();
            finished = true;
        }
    });
    entered.wait();
    std::atomic<bool> killed{false};
    std::thread killer([&] {
        EXPECT_TRUE(timer.Kill(id));
        // The callback has returned before Kill does.
        EXPECT_TRUE(finished.load());
        killed = true;
    });
    release.count_down();
    killer.join();
    EXPECT_TRUE(killed);
    const int after = calls.load();
    // Another timer proves the thread went on without the killed one.
    std::promise<void> other;
    std::atomic<bool> otherOnce{false};
    const uint32_t second = timer.Start(1, 1, [&] {
        if (!otherOnce.exchange(true)) other.set_value();
    });
    other.get_future().wait();
    timer.Kill(second);
    EXPECT_EQ(calls.load(), after);
}

TEST(ThreadMultimediaTimer, KillInsideItsCallbackReturns) {
    ThreadMultimediaTimer timer;
    std::promise<bool> result;
    std::atomic<uint32_t> id{0};
    std::atomic<bool> once{false};
    std::latch started(1);
    id = timer.Start(1, 1, [&] {
        started.wait();
        if (!once.exchange(true)) result.set_value(timer.Kill(id));
    });
    started.count_down();
    EXPECT_TRUE(result.get_future().get());
}

TEST(ManualMultimediaTimer, FiresOnTheCallerAndCanFailToStart) {
    ManualMultimediaTimer timer;
    int a = 0;
    int b = 0;
    const uint32_t first = timer.Start(1, 1, [&] { ++a; });
    const uint32_t second = timer.Start(20, 1, [&] {
        ++b;
        timer.Kill(first);
    });
    EXPECT_EQ(timer.IntervalOf(second), 20u);
    EXPECT_TRUE(timer.Fire(first));
    timer.FireAll();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(timer.Fire(first));
    EXPECT_EQ(timer.ActiveCount(), 1u);
    timer.SetStartFails(true);
    EXPECT_EQ(timer.Start(1, 1, [] {}), 0u);
}

// With a clock the fake keeps due times as the real timer: periods, a postponement, missed periods
// skipped after a late look.
TEST(ManualMultimediaTimer, WithAClockFiresWhatIsDueAsTheRealTimerWould) {
    FakeClock clock;
    ManualMultimediaTimer timer(&clock);
    std::vector<uint64_t> fired;
    const uint32_t id = timer.Start(10, 1, [&] { fired.push_back(clock.NowMs() - 1000); });
    EXPECT_EQ(timer.NextDue(), 1010u);
    EXPECT_EQ(timer.FireDue(), 0u);
    clock.Advance(10);
    EXPECT_EQ(timer.FireDue(), 1u);
    EXPECT_TRUE(timer.Postpone(id, 25));
    EXPECT_EQ(timer.PostponedBy(id), 25u);
    EXPECT_EQ(timer.NextDue(), 1035u);
    clock.Advance(24);
    EXPECT_EQ(timer.FireDue(), 0u);
    clock.Advance(1);
    EXPECT_EQ(timer.FireDue(), 1u);
    clock.Advance(37);  // due at 1045, looked at 1072: once, then due at 1075
    EXPECT_EQ(timer.FireDue(), 1u);
    EXPECT_EQ(timer.NextDue(), 1075u);
    EXPECT_EQ(fired, (std::vector<uint64_t>{10, 35, 72}));
    EXPECT_FALSE(timer.Postpone(id + 1, 5));
}

TEST(DebugOutput, CapturesLinesUnchangedAndRestoresTheSink) {
    std::vector<std::string> outer;
    const auto previous = SetDebugOutputSink([&](std::string_view text) { outer.emplace_back(text); });
    {
        ScopedDebugOutputCapture capture;
        DebugOutput(std::string("a\xB0\xA1\r\nb", 7));
        EXPECT_EQ(capture.Lines(), (std::vector<std::string>{std::string("a\xB0\xA1\r\nb", 7)}));
    }
    DebugOutput("after");
    SetDebugOutputSink(previous);
    EXPECT_EQ(outer, (std::vector<std::string>{"after"}));
}

}  // namespace
}  // namespace morvek::platform
