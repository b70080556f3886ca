#include "platform/MessageLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/FakeClock.h"
#include "platform/HiddenWindow.h"
#include "platform/Synchronize.h"
#include "platform/WindowMessages.h"

namespace morvek::platform {
namespace {

class MessageLoopTest : public ::testing::Test {
protected:
    FakeClock clock;
    MessageLoop loop{clock};
    std::vector<std::string> seen;

    WindowProcedure Recorder(const std::string& name) {
        return [this, name](Message& m) {
            seen.push_back(name + ":" + std::to_string(m.Msg) + "/" + std::to_string(m.WParam) + "/" +
                           std::to_string(m.LParam));
        };
    }
};

TEST_F(MessageLoopTest, WorkerPostsAndSynchronizeCallsRunOnTheLoopThreadInOneOrder) {
    const auto mainThread = std::this_thread::get_id();
    bool allOnMain = true;
    HiddenWindow window([&](Message& m) {
        allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
        seen.push_back("post" + std::to_string(m.Msg));
    });
    std::thread worker([&] {
        window.Post(1, 0, 0);
        window.Post(2, 0, 0);
        EXPECT_TRUE(Synchronize([&] {
            allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
            seen.push_back("sync");
        }));
        window.Post(3, 0, 0);
        loop.Quit();
    });
    loop.Run();
    worker.join();
    loop.ProcessMessages();
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(seen, (std::vector<std::string>{"post1", "post2", "sync", "post3"}));
}

TEST_F(MessageLoopTest, ParametersArriveUnchangedAndSendAnswersAtOnce) {
    HiddenWindow window([&](Message& m) {
        seen.push_back(std::to_string(m.Msg) + "/" + std::to_string(m.WParam) + "/" + std::to_string(m.LParam));
        m.Result = 42;
    });
    EXPECT_TRUE(window.Post(0xA001, UINTPTR_MAX, INTPTR_MIN));
    EXPECT_EQ(window.Send(7, 1, -1), 42);
    EXPECT_EQ(seen, (std::vector<std::string>{"7/1/-1"}));
    loop.ProcessMessages();
    EXPECT_EQ(seen.back(), "40961/" + std::to_string(UINTPTR_MAX) + "/" + std::to_string(INTPTR_MIN));
}

TEST_F(MessageLoopTest, AWindowsEndDropsItsMessagesAndTimers) {
    auto window = std::make_unique<HiddenWindow>(Recorder("gone"));
    HiddenWindow other(Recorder("other"));
    const WindowHandle handle = window->Handle();
    EXPECT_TRUE(window->Post(1, 0, 0));
    EXPECT_TRUE(other.Post(2, 0, 0));
    EXPECT_TRUE(window->Post(3, 0, 0));
    EXPECT_TRUE(window->SetTimer(9, 10));
    clock.Advance(50);
    window.reset();
    EXPECT_TRUE(loop.AnyMessageWaiting());
    loop.ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"other:2/0/0"}));
    EXPECT_FALSE(loop.AnyMessageWaiting());
    EXPECT_FALSE(loop.PostMessage(handle, 1, 0, 0));
    EXPECT_EQ(loop.SendMessage(handle, 1, 0, 0), 0);
    EXPECT_FALSE(loop.SetTimer(handle, 1, 10));
    // Handles are never reused.
    HiddenWindow next(Recorder("next"));
    EXPECT_NE(next.Handle(), handle);
}

TEST_F(MessageLoopTest, AWindowMayEndInsideItsOwnProcedure) {
    std::unique_ptr<HiddenWindow> window;
    window = std::make_unique<HiddenWindow>([&](Message&) { window.reset(); });
    window->Post(1, 0, 0);
    window->Post(2, 0, 0);
    loop.ProcessMessages();
    EXPECT_EQ(window, nullptr);
    EXPECT_FALSE(loop.AnyMessageWaiting());
}

TEST_F(MessageLoopTest, NestedProcessMessagesDeliversLaterMessagesNeverTheCurrentOne) {
    HiddenWindow* self = nullptr;
    HiddenWindow window([&](Message& m) {
        seen.push_back("in" + std::to_string(m.Msg));
        if (m.Msg == 1) {
            self->Post(3, 0, 0);
            loop.ProcessMessages();
        }
        seen.push_back("out" + std::to_string(m.Msg));
    });
    self = &window;
    window.Post(1, 0, 0);
    window.Post(2, 0, 0);
    loop.ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"in1", "in2", "out2", "in3", "out3", "out1"}));
}

TEST_F(MessageLoopTest, ExceptionsGoToTheApplicationHandlerAndTheLoopGoesOn) {
    std::vector<std::string> handled;
    const auto previous = SetApplicationExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            handled.push_back(e.what());
        } catch (int value) {
            handled.push_back("int " + std::to_string(value));
        }
    });
    HiddenWindow window([&](Message& m) {
        if (m.Msg == 1) throw std::runtime_error("boom");
        if (m.Msg == 2) throw 5;
        seen.push_back("next");
    });
    window.Post(1, 0, 0);
    window.Post(2, 0, 0);
    window.Post(3, 0, 0);
    loop.ProcessMessages();
    SetApplicationExceptionHandler(previous);
    EXPECT_EQ(handled, (std::vector<std::string>{"boom", "int 5"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"next"}));

    ScopedDebugOutputCapture capture;
    window.Post(1, 0, 0);
    loop.ProcessMessages();
    EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST_F(MessageLoopTest, WindowTimersFollowTheInjectedClock) {
    HiddenWindow window(Recorder("w"));
    ASSERT_TRUE(window.SetTimer(7, 100));
    clock.Advance(99);
    EXPECT_FALSE(loop.AnyMessageWaiting());
    loop.ProcessMessages();
    EXPECT_TRUE(seen.empty());
    clock.Advance(1);
    EXPECT_TRUE(loop.AnyMessageWaiting());
    loop.ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"w:275/7/0"}));

    // Unpumped for ten periods: one message, and the next is due one interval after delivery.
    clock.Advance(1000);
    loop.ProcessMessages();
    EXPECT_EQ(seen.size(), 2u);
    clock.Advance(99);
    loop.ProcessMessages();
    EXPECT_EQ(seen.size(), 2u);
    clock.Advance(1);
    loop.ProcessMessages();
    EXPECT_EQ(seen.size(), 3u);

    EXPECT_TRUE(window.KillTimer(7));
    EXPECT_FALSE(window.KillTimer(7));
    clock.Advance(1000);
    loop.ProcessMessages();
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(MessageLoopTest, TimersComeAfterPostsRestartAndHaveAFloor) {
    HiddenWindow window(Recorder("w"));
    ASSERT_TRUE(window.SetTimer(1, 1));  // runs at 10 ms
    clock.Advance(9);
    EXPECT_FALSE(loop.AnyMessageWaiting());
    clock.Advance(1);
    window.Post(5, 0, 0);
    loop.ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"w:5/0/0", "w:275/1/0"}));

    ASSERT_TRUE(window.SetTimer(2, 50));
    clock.Advance(40);
    ASSERT_TRUE(window.SetTimer(2, 50));  // restarts
    seen.clear();
    clock.Advance(20);
    loop.ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"w:275/1/0"}));
}

TEST_F(MessageLoopTest, RunModalServesEverythingUntilDoneOrQuit) {
    HiddenWindow window(Recorder("w"));
    window.Post(1, 0, 0);
    ASSERT_TRUE(window.SetTimer(3, 10));
    clock.Advance(10);
    bool synced = false;
    std::thread worker([&] { EXPECT_TRUE(Synchronize([&] { synced = true; })); });
    int depthInside = 0;
    EXPECT_TRUE(loop.RunModal([&] {
        depthInside = loop.ModalDepth();
        return synced && seen.size() == 2;
    }));
    worker.join();
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(loop.ModalDepth(), 0);

    HiddenWindow quitter([&](Message&) { loop.Quit(); });
    quitter.Post(1, 0, 0);
    EXPECT_FALSE(loop.RunModal([] { return false; }));
    loop.Run();  // returns at once after Quit
}

TEST_F(MessageLoopTest, SynchronizeRethrowsAndFailsAfterShutdown) {
    std::thread worker([&] {
        EXPECT_THROW(Synchronize([] { throw std::runtime_error("worker"); }), std::runtime_error);
        loop.Quit();
    });
    loop.Run();
    worker.join();

    bool ran = false;
    std::thread blocked([&] { EXPECT_FALSE(Synchronize([&] { ran = true; })); });
    while (!loop.AnyMessageWaiting()) std::this_thread::yield();
    loop.Shutdown();
    blocked.join();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(Synchronize([&] { ran = true; }));
    std::thread later([&] { EXPECT_FALSE(Synchronize([&] { ran = true; })); });
    later.join();
    EXPECT_FALSE(ran);
    HiddenWindow window(Recorder("w"));
    EXPECT_FALSE(window.Post(1, 0, 0));
    loop.Shutdown();
}

TEST_F(MessageLoopTest, WaitForServesSynchronizeCallsButNotPosts) {
    HiddenWindow window(Recorder("w"));
    window.Post(1, 0, 0);
    int calls = 0;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(Synchronize([&] { ++calls; }));
    });
    WaitFor(worker);
    EXPECT_FALSE(worker.joinable());
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(seen.empty());
    loop.ProcessMessages();
    EXPECT_EQ(seen.size(), 1u);
}

TEST(MessageLoopBound, TheQueueHasABound) {
    FakeClock clock;
    MessageLoop loop(clock, 3);
    HiddenWindow window([](Message&) {});
    EXPECT_TRUE(window.Post(1, 0, 0));
    EXPECT_TRUE(window.Post(2, 0, 0));
    EXPECT_TRUE(window.Post(3, 0, 0));
    EXPECT_FALSE(window.Post(4, 0, 0));
    loop.ProcessMessages();
    EXPECT_TRUE(window.Post(5, 0, 0));
}

TEST(MessageLoopCurrent, TheLastMadeLoopIsCurrentWhileItLives) {
    MessageLoop outer;
    EXPECT_EQ(MessageLoop::Current(), &outer);
    {
        MessageLoop inner;
        EXPECT_EQ(MessageLoop::Current(), &inner);
    }
    EXPECT_EQ(MessageLoop::Current(), &outer);
}

TEST_F(MessageLoopTest, ADeferredMessageWaitsForTheLastModalLoopInArrivalOrder) {
    std::unique_ptr<ModalDeferral> deferral;
    HiddenWindow window([&](Message& m) {
        if (deferral->Retry(m, [&](Message& waited) { seen.push_back("late:" + std::to_string(waited.Msg)); })) return;
        if (deferral->Admit(m)) seen.push_back("now:" + std::to_string(m.Msg));
    });
    deferral = std::make_unique<ModalDeferral>(loop, window.Handle(), 7);
    window.Post(1, 0, 0);
    loop.ProcessMessages();
    EXPECT_EQ(seen, std::vector<std::string>{"now:1"});

    seen.clear();
    int round = 0;
    loop.RunModal([&] {
        if (round == 0) {
            window.Post(2, 0, 0);
            window.Post(3, 0, 0);
        } else if (round == 1) {
            clock.Advance(kMinTimerIntervalMs);  // a retry inside the box keeps them
        }
        return ++round > 3;
    });
    EXPECT_EQ(seen, std::vector<std::string>{});
    EXPECT_EQ(deferral->Waiting(), 2u);
    window.Post(4, 0, 0);  // behind the waiting ones, even at depth 0
    loop.ProcessMessages();
    EXPECT_EQ(seen, std::vector<std::string>{});
    clock.Advance(kMinTimerIntervalMs);
    loop.ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"late:2", "late:3", "late:4"}));
    EXPECT_EQ(deferral->Waiting(), 0u);
    clock.Advance(100);
    loop.ProcessMessages();
    EXPECT_EQ(seen.size(), 3u);  // the timer stopped
}

}  // namespace
}  // namespace morvek::platform
