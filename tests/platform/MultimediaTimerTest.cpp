#include "platform/MultimediaTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"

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

// Timers the loop runs itself: each callback on the loop thread when its due time has come, the
// missed periods of a late one skipped, a postponement and a kill taking effect at once; the loop
// sleeps no longer than to the earliest deadline.
TEST(LoopMultimediaTimer, TheLoopRunsEachCallbackWhenItIsDue) {
    FakeClock clock;
    MessageLoop loop{clock};
    LoopMultimediaTimer timers{loop, clock};
    std::vector<std::pair<char, uint64_t>> fired;
    const auto at = [&](char name) { return [&, name] { fired.emplace_back(name, clock.NowMs()); }; };
    const uint64_t start = clock.NowMs();
    const uint32_t a = timers.Start(10, 1, at('a'));
    const uint32_t b = timers.Start(25, 1, at('b'));
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(timers.Start(0, 1, at('x')), 0u);
    for (int ms = 0; ms < 30; ++ms) {
        clock.Advance(1);
        loop.ProcessMessages();
    }
    using Fired = std::vector<std::pair<char, uint64_t>>;
    EXPECT_EQ(fired, (Fired{{'a', start + 10}, {'a', start + 20}, {'b', start + 25}, {'a', start + 30}}));

    // Late by three periods: one callback, and the period goes on from the original phase.
    fired.clear();
    clock.Advance(35);
    loop.ProcessMessages();
    EXPECT_EQ(fired, (Fired{{'a', start + 65}, {'b', start + 65}}));
    fired.clear();
    EXPECT_TRUE(timers.Postpone(a, 100));
    EXPECT_TRUE(timers.Kill(b));
    EXPECT_FALSE(timers.Kill(b));
    EXPECT_FALSE(timers.Postpone(b, 1));
    for (int ms = 0; ms < 100; ++ms) {
        clock.Advance(1);
        loop.ProcessMessages();
    }
    EXPECT_EQ(fired, (Fired{{'a', start + 165}}));
    EXPECT_TRUE(timers.Kill(a));
}

// What a callback throws goes to the application's handler, and the timer goes on; a callback that
// kills its own timer returns.
TEST(LoopMultimediaTimer, ACallbackThatThrowsOrKillsItselfLeavesTheLoopRunning) {
    FakeClock clock;
    MessageLoop loop{clock};
    LoopMultimediaTimer timers{loop, clock};
    std::vector<std::string> handled;
    const ApplicationExceptionHandler previous = SetApplicationExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            handled.push_back(e.what());
        }
    });
    int throws = 0;
    const uint32_t thrower = timers.Start(1, 1, [&] {
        ++throws;
        throw std::runtime_error("frame");
    });
    uint32_t self = 0;
    int selfCalls = 0;
    self = timers.Start(1, 1, [&] {
        ++selfCalls;
        EXPECT_TRUE(timers.Kill(self));
    });
    for (int ms = 0; ms < 3; ++ms) {
        clock.Advance(1);
        loop.ProcessMessages();
    }
    SetApplicationExceptionHandler(previous);
    EXPECT_EQ(throws, 3);
    EXPECT_EQ(handled, (std::vector<std::string>{"frame", "frame", "frame"}));
    EXPECT_EQ(selfCalls, 1);
    EXPECT_TRUE(timers.Kill(thrower));
}

// A real loop sleeps until the earliest deadline: a timer started from another thread while the
// loop sleeps with nothing else to do still fires, on the loop thread.
TEST(LoopMultimediaTimer, AStartFromAnotherThreadWakesTheSleepingLoop) {
    MessageLoop loop;
    LoopMultimediaTimer timers{loop, SystemClock()};
    std::thread::id where;
    uint32_t id = 0;
    // The start may come before the loop sleeps or while it does: either way the callback comes.
    std::thread starter([&] {
        id = timers.Start(5, 1, [&] {
            where = std::this_thread::get_id();
            loop.Quit();
        });
    });
    loop.Run();
    starter.join();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(where, std::this_thread::get_id());
    EXPECT_TRUE(timers.Kill(id));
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
