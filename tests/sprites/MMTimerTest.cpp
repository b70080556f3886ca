/*
 * Tests TMMTimer, which turns callbacks from a multimedia-timer service into messages on a
 * MessageLoop, and TWinTimer, which runs on the loop's own timer message. ManualMultimediaTimer
 * fires callbacks on demand and FakeClock drives time, so every step is explicit: fire, then call
 * ProcessMessages to run the handler. The checks cover folding many callbacks into one pending
 * message, skipping a tick while other messages wait, routing errors to the application handler,
 * re-arming rules, and failures to arm and disarm.
 */
#include "sprites/MMTimer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/WindowMessages.h"

namespace morvek {
namespace {

using platform::FakeClock;
using platform::ManualMultimediaTimer;
using platform::MessageLoop;

// Counts OnTimer calls; throws while asked to.
struct TickCounter {
    int ticks = 0;
    // The number of upcoming calls that throw; each throwing call still counts as a tick.
    int throwsLeft = 0;
    void OnTimer(TAbstractTimer*) {
        ++ticks;
        if (throwsLeft > 0) {
            --throwsLeft;
            throw std::runtime_error("tick failed");
        }
    }
    TTimerEvent Handler() { return TTimerEvent::Of<&TickCounter::OnTimer>(this); }
};

// Catches what reaches the application's handler while it lives.
struct CaughtErrors {
    CaughtErrors() {
        // Records the text of each std::exception that reaches the application handler, and keeps
        // the old handler so the destructor can restore it.
        previous = platform::SetApplicationExceptionHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                messages.push_back(e.what());
            }
        });
    }
    ~CaughtErrors() { platform::SetApplicationExceptionHandler(previous); }
    platform::ApplicationExceptionHandler previous;
    std::vector<std::string> messages;
};

class MMTimerTest : public ::testing::Test {
protected:
    FakeClock clock;
    MessageLoop loop{clock};
    ManualMultimediaTimer service;
    TickCounter counter;
    // Declared after the service and loop it is built from, so both exist before it.
    TMMTimer timer{service, &loop};

    // The handler is set first because enabling without one leaves the timer idle.
    void Arm() {
        timer.SetOnTimer(counter.Handler());
        timer.SetEnabled(true);
    }
};

TEST_F(MMTimerTest, ManyCallbacksWithoutPumpingQueueOneMessage) {
    Arm();
    ASSERT_NE(timer.TimerId(), 0u);
    // 200 callbacks before the loop runs still queue a single message, and IsReady stays false
    // until that message is handled.
    for (int i = 0; i < 200; ++i) service.Fire(timer.TimerId());
    EXPECT_FALSE(timer.IsReady());
    loop.ProcessMessages();
    EXPECT_EQ(counter.ticks, 1);
    EXPECT_TRUE(timer.IsReady());
    service.Fire(timer.TimerId());
    loop.ProcessMessages();
    EXPECT_EQ(counter.ticks, 2);
}

TEST_F(MMTimerTest, ATickIsSkippedWhileAnotherMessageWaitsAndTheOtherIsNotPumpedByIt) {
    Arm();
    std::vector<std::string> order;
    const platform::WindowHandle other = loop.CreateWindow([&](platform::Message& message) {
        order.push_back("other " + std::to_string(message.Msg) + (timer.IsReady() ? " ready" : " busy"));
    });
    // A callback is followed by an unrelated message. The timer sees another message waiting and
    // skips this tick rather than pumping the loop itself.
    service.Fire(timer.TimerId());
    loop.PostMessage(other, 0xA001, 0, 0);
    loop.ProcessMessages();
    EXPECT_EQ(counter.ticks, 0);
    EXPECT_TRUE(timer.IsReady());
    // The waiting message came after the tick ended, from the loop itself.
    EXPECT_EQ(order, (std::vector<std::string>{"other " + std::to_string(0xA001) + " ready"}));
    loop.DestroyWindow(other);
}

TEST_F(MMTimerTest, AThrowingHandlerReachesTheApplicationOnceAndTheTimerGoesOn) {
    CaughtErrors caught;
    Arm();
    // Only the first tick throws. It reaches the application handler once, and the next fire still
    // runs the handler.
    counter.throwsLeft = 1;
    service.Fire(timer.TimerId());
    loop.ProcessMessages();
    EXPECT_EQ(caught.messages, (std::vector<std::string>{"tick failed"}));
    service.Fire(timer.TimerId());
    loop.ProcessMessages();
    EXPECT_EQ(counter.ticks, 2);
    EXPECT_EQ(caught.messages.size(), 1u);
}

TEST_F(MMTimerTest, SettersRearmOnlyOnAChange) {
    EXPECT_EQ(service.ActiveCount(), 0u);
    timer.SetEnabled(true);  // no handler yet: stays idle
    EXPECT_EQ(timer.TimerId(), 0u);
    timer.SetOnTimer(counter.Handler());
    const uint32_t first = timer.TimerId();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(service.IntervalOf(first), 1u);
    timer.SetEnabled(true);
    timer.SetInterval(1);
    timer.SetInterval(0);  // is 1: no change
    EXPECT_EQ(timer.TimerId(), first);
    timer.SetOnTimer(counter.Handler());  // the same handler re-arms all the same
    const uint32_t second = timer.TimerId();
    EXPECT_NE(second, first);
    timer.SetInterval(20);
    EXPECT_EQ(service.IntervalOf(timer.TimerId()), 20u);
    // Each re-arm kills the old timer, so the service holds a single active one. A resolution of 0
    // reads back as 1.
    EXPECT_EQ(service.ActiveCount(), 1u);
    timer.SetResolution(0);
    EXPECT_EQ(timer.GetResolution(), 1u);
    timer.SetEnabled(false);
    EXPECT_EQ(timer.TimerId(), 0u);
    EXPECT_EQ(service.ActiveCount(), 0u);
}

TEST_F(MMTimerTest, AMessageQueuedBeforeAStopFiresNothing) {
    Arm();
    service.Fire(timer.TimerId());
    // Disabling before the pump means the queued message finds a stopped timer and runs nothing.
    timer.SetEnabled(false);
    loop.ProcessMessages();
    EXPECT_EQ(counter.ticks, 0);
    EXPECT_TRUE(timer.IsReady());
}

TEST_F(MMTimerTest, FailuresToArmAndDisarmRaise) {
    // The service fails Start, so SetEnabled throws ETimerSetTimerError and no id is kept.
    service.SetStartFails(true);
    timer.SetOnTimer(counter.Handler());
    try {
        timer.SetEnabled(true);
        ADD_FAILURE() << "no error";
    } catch (const ETimerSetTimerError& e) {
        EXPECT_EQ(e.Message(), "Timer error, Set Timer Error. ");
    }
    EXPECT_EQ(timer.TimerId(), 0u);

    // A service that refuses to kill.
    struct StubbornTimer final : platform::MultimediaTimer {
        uint32_t Start(uint32_t, uint32_t, Callback) override { return 7; }
        bool Kill(uint32_t) override { return false; }
    } stubborn;
    // Kill returns false, so disabling throws ETimerKillTimerError, yet the id is still cleared.
    TMMTimer other(stubborn, &loop);
    other.SetOnTimer(counter.Handler());
    other.SetEnabled(true);
    try {
        other.SetEnabled(false);
        ADD_FAILURE() << "no error";
    } catch (const ETimerKillTimerError& e) {
        EXPECT_EQ(e.Message(), "Timer error, Kill Timer Error. ");
    }
    EXPECT_EQ(other.TimerId(), 0u);
}

TEST(MMTimer, AFullQueueLeavesTheTimerReadyForTheNextCallback) {
    FakeClock clock;
    // This loop is built with a limit of 1, and the posted message fills it. The first callback
    // then cannot queue, and the timer is left ready rather than waiting on a message that never
    // comes.
    MessageLoop loop(clock, 1);
    ManualMultimediaTimer service;
    TickCounter counter;
    TMMTimer timer(service, &loop);
    timer.SetOnTimer(counter.Handler());
    timer.SetEnabled(true);
    const platform::WindowHandle other = loop.CreateWindow([](platform::Message&) {});
    ASSERT_TRUE(loop.PostMessage(other, 0xA001, 0, 0));
    service.Fire(timer.TimerId());
    EXPECT_TRUE(timer.IsReady());
    loop.ProcessMessages();
    // With the queue drained, the next callback queues normally, giving one tick in total.
    service.Fire(timer.TimerId());
    EXPECT_FALSE(timer.IsReady());
    loop.ProcessMessages();
    EXPECT_EQ(counter.ticks, 1);
    loop.DestroyWindow(other);
}

TEST(WinTimer, FiresOnTheLoopsTimerMessage) {
    FakeClock clock;
    MessageLoop loop(clock);
    TickCounter counter;
    TWinTimer timer(&loop);
    timer.SetInterval(50);
    timer.SetOnTimer(counter.Handler());
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.IsRunning());
    // The 50 ms interval runs on the fake clock. 49 ms fire nothing and the 50th fires once. After
    // disabling, 100 more ms add no tick.
    clock.Advance(49);
    loop.ProcessMessages();
    EXPECT_EQ(counter.ticks, 0);
    clock.Advance(1);
    loop.ProcessMessages();
    EXPECT_EQ(counter.ticks, 1);
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.IsRunning());
    clock.Advance(100);
    loop.ProcessMessages();
    EXPECT_EQ(counter.ticks, 1);
}

}  // namespace
}  // namespace morvek
