#include "platform/MultimediaTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>

#include "platform/DebugOutput.h"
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
