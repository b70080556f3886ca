/*
 * Tests MessageLoop, the window message queue, under a FakeClock so that timers move only when a
 * test advances them. The tests cover the order in which posts, sends and Synchronize calls from
 * worker threads are delivered, window destruction, nested and modal loops, how exceptions are
 * routed, the queue bound, shutdown, and ModalDeferral's holding of messages until modal loops
 * end. HiddenWindow objects made in the fixture without a loop argument are used with the
 * fixture's loop, the most recently made one, as MessageLoopCurrent shows. The stress test uses
 * the system clock to check that every kind of arrival from another thread wakes a sleeping loop.
 */
#include "platform/MessageLoop.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>  // also std::chrono: <chrono> itself cannot be compiled to GBK
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/FakeClock.h"
#include "platform/HiddenWindow.h"
#include "platform/Synchronize.h"
#include "platform/TcpClient.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

namespace morvek::platform {
namespace {

// The fixture gives each test a loop driven by a fake clock plus a seen log whose order the tests
// check.
class MessageLoopTest : public ::testing::Test {
protected:
    FakeClock clock;
    MessageLoop loop{clock};
    std::vector<std::string> seen;

    // Entries read "name:Msg/WParam/LParam"; timer deliveries appear as message 275 with the timer
    // id in WParam, e.g. "w:275/7/0".
    WindowProcedure Recorder(const std::string& name) {
        return [this, name](Message& m) {
            seen.push_back(name + ":" + std::to_string(m.Msg) + "/" + std::to_string(m.WParam) + "/" +
                           std::to_string(m.LParam));
        };
    }
};

// The worker posts 1 and 2, then blocks in Synchronize until the loop has run the call, then posts
// 3 and quits, so the log proves Synchronize calls are served in arrival order with posts.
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
    // Quit may stop Run before post 3 is delivered, so this drains whatever is left.
    loop.ProcessMessages();
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(seen, (std::vector<std::string>{"post1", "post2", "sync", "post3"}));
}

TEST_F(MessageLoopTest, ParametersArriveUnchangedAndSendAnswersAtOnce) {
    HiddenWindow window([&](Message& m) {
        seen.push_back(std::to_string(m.Msg) + "/" + std::to_string(m.WParam) + "/" + std::to_string(m.LParam));
        m.Result = 42;
    });
    // The extreme parameter values must arrive without truncation or sign change; 0xA001 prints as
    // 40961.
    EXPECT_TRUE(window.Post(0xA001, UINTPTR_MAX, INTPTR_MIN));
    // Send runs the procedure at once and returns its Result, ahead of the Post still queued.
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
    // The window dies with two posts and a due timer still pending; only the other window's post
    // may survive.
    window.reset();
    EXPECT_TRUE(loop.AnyMessageWaiting());
    loop.ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"other:2/0/0"}));
    EXPECT_FALSE(loop.AnyMessageWaiting());
    // Once its window is gone, a handle refuses posts and timers, and Send on it returns 0.
    EXPECT_FALSE(loop.PostMessage(handle, 1, 0, 0));
    EXPECT_EQ(loop.SendMessage(handle, 1, 0, 0), 0);
    EXPECT_FALSE(loop.SetTimer(handle, 1, 10));
    // Handles are never reused.
    HiddenWindow next(Recorder("next"));
    EXPECT_NE(next.Handle(), handle);
}

TEST_F(MessageLoopTest, AWindowMayEndInsideItsOwnProcedure) {
    std::unique_ptr<HiddenWindow> window;
    // The procedure destroys its own window on the first message, so the second message must be
    // dropped, not delivered.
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
            // The nested pump delivers 2 and then the freshly posted 3 but never re-enters 1,
            // which finishes last.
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
    // The handler receives an exception_ptr of any thrown type, here std::exception and int, and
    // the loop keeps delivering after each one.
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

    // With the previous handler restored, the same throw ends up as a single debug-output line
    // instead.
    ScopedDebugOutputCapture capture;
    window.Post(1, 0, 0);
    loop.ProcessMessages();
    EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST_F(MessageLoopTest, WindowTimersFollowTheInjectedClock) {
    HiddenWindow window(Recorder("w"));
    ASSERT_TRUE(window.SetTimer(7, 100));
    // At 99 of 100 ms nothing is due yet.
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
    // Ten overdue periods still yield one message.
    loop.ProcessMessages();
    EXPECT_EQ(seen.size(), 2u);
    // The next tick is due 100 ms after that delivery, not on the old schedule.
    clock.Advance(99);
    loop.ProcessMessages();
    EXPECT_EQ(seen.size(), 2u);
    clock.Advance(1);
    loop.ProcessMessages();
    EXPECT_EQ(seen.size(), 3u);

    EXPECT_TRUE(window.KillTimer(7));
    // Killing an id that no longer exists reports false.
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
    // The post comes after the timer came due yet is delivered first: timer messages rank behind
    // posts.
    window.Post(5, 0, 0);
    loop.ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"w:5/0/0", "w:275/1/0"}));

    ASSERT_TRUE(window.SetTimer(2, 50));
    clock.Advance(40);
    // Resetting at 40 ms restarts the 50 ms count, so 20 ms later timer 2 is still not due; only
    // timer 1 fires, once.
    ASSERT_TRUE(window.SetTimer(2, 50));  // restarts
    seen.clear();
    clock.Advance(20);
    loop.ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"w:275/1/0"}));
}

// RunModal serves posts, timers and Synchronize calls until the predicate is true; the two
// expected entries are post 1 and the timer.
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
    // Depth is 1 inside the modal loop and back to 0 after it.
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(loop.ModalDepth(), 0);

    HiddenWindow quitter([&](Message&) { loop.Quit(); });
    quitter.Post(1, 0, 0);
    // Quit inside a modal loop makes RunModal return false.
    EXPECT_FALSE(loop.RunModal([] { return false; }));
    loop.Run();  // returns at once after Quit
}

TEST_F(MessageLoopTest, SynchronizeRethrowsAndFailsAfterShutdown) {
    std::thread worker([&] {
        // An exception thrown by the Synchronize callback is rethrown in the calling thread.
        EXPECT_THROW(Synchronize([] { throw std::runtime_error("worker"); }), std::runtime_error);
        loop.Quit();
    });
    loop.Run();
    worker.join();

    bool ran = false;
    std::thread blocked([&] { EXPECT_FALSE(Synchronize([&] { ran = true; })); });
    while (!loop.AnyMessageWaiting()) std::this_thread::yield();
    // Shutdown makes the pending Synchronize return false without running it, and refuses later
    // calls from any thread and later posts.
    loop.Shutdown();
    blocked.join();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(Synchronize([&] { ran = true; }));
    std::thread later([&] { EXPECT_FALSE(Synchronize([&] { ran = true; })); });
    later.join();
    EXPECT_FALSE(ran);
    HiddenWindow window(Recorder("w"));
    EXPECT_FALSE(window.Post(1, 0, 0));
    // A second Shutdown must be harmless.
    loop.Shutdown();
}

TEST_F(MessageLoopTest, WaitForServesSynchronizeCallsButNotPosts) {
    HiddenWindow window(Recorder("w"));
    window.Post(1, 0, 0);
    int calls = 0;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(Synchronize([&] { ++calls; }));
    });
    // WaitFor joins the thread while running its three Synchronize calls, yet leaves the post
    // queued for the next pump.
    WaitFor(worker);
    EXPECT_FALSE(worker.joinable());
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(seen.empty());
    loop.ProcessMessages();
    EXPECT_EQ(seen.size(), 1u);
}

TEST(MessageLoopBound, TheQueueHasABound) {
    FakeClock clock;
    // With a bound of 3 the fourth post is refused until the queue is drained.
    MessageLoop loop(clock, 3);
    HiddenWindow window([](Message&) {});
    EXPECT_TRUE(window.Post(1, 0, 0));
    EXPECT_TRUE(window.Post(2, 0, 0));
    EXPECT_TRUE(window.Post(3, 0, 0));
    EXPECT_FALSE(window.Post(4, 0, 0));
    loop.ProcessMessages();
    EXPECT_TRUE(window.Post(5, 0, 0));
}

// Current follows construction and destruction: the inner loop replaces the outer one and gives
// way again when it ends.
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
        // Retry handles the deferral's own messages by calling the handler for each one held;
        // Admit lets a message through at depth 0 and otherwise holds it, as the counts show.
        if (deferral->Retry(m, [&](Message& waited) { seen.push_back("late:" + std::to_string(waited.Msg)); })) return;
        if (deferral->Admit(m)) seen.push_back("now:" + std::to_string(m.Msg));
    });
    deferral = std::make_unique<ModalDeferral>(loop, window.Handle(), 7);
    window.Post(1, 0, 0);
    loop.ProcessMessages();
    EXPECT_EQ(seen, std::vector<std::string>{"now:1"});

    seen.clear();
    int round = 0;
    // Round 0 posts inside the box, round 1 lets one retry period pass inside it, and round 3
    // posts as the box ends.
    loop.RunModal([&] {
        if (round == 0) {
            window.Post(2, 0, 0);
            window.Post(3, 0, 0);
        } else if (round == 1) {
            clock.Advance(kMinTimerIntervalMs);  // a retry inside the box keeps them
        } else if (round == 3) {
            window.Post(4, 0, 0);  // as the box ends: behind the waiting ones, even at depth 0
        }
        return ++round > 3;
    });
    EXPECT_EQ(seen, std::vector<std::string>{});
    EXPECT_EQ(deferral->Waiting(), 2u);
    // The end of the modal loop triggers the retry, so all three are handled in arrival order
    // without advancing the clock.
    loop.ProcessMessages();  // the box's end retries them, without waiting for the timer
    EXPECT_EQ(seen, (std::vector<std::string>{"late:2", "late:3", "late:4"}));
    EXPECT_EQ(deferral->Waiting(), 0u);
    clock.Advance(100);
    loop.ProcessMessages();
    // With nothing held, no retry timer remains to fire.
    EXPECT_EQ(seen.size(), 3u);  // the timer stopped
}

// Modal loops that follow each other closely, one retry period each with a moment at depth 0 in
// between (boxes opened one after another; the headless client's waits for the network): a
// message deferred inside one is handled in the first moment at depth 0 after it, not only when
// the retry timer happens to come due in such a moment.
TEST_F(MessageLoopTest, ADeferredMessageIsHandledInTheFirstMomentBetweenTwoModalLoops) {
    std::unique_ptr<ModalDeferral> deferral;
    HiddenWindow window([&](Message& m) {
        if (deferral->Retry(m, [&](Message& waited) { seen.push_back("late:" + std::to_string(waited.Msg)); })) return;
        if (deferral->Admit(m)) seen.push_back("now:" + std::to_string(m.Msg));
    });
    deferral = std::make_unique<ModalDeferral>(loop, window.Handle(), 7);
    int boxes = 0;
    // Up to 20 boxes are allowed, but the check on boxes below demands the message be handled
    // right after the first.
    for (; boxes < 20 && seen.empty(); ++boxes) {
        int round = 0;
        loop.RunModal([&] {
            if (boxes == 0 && round == 0) window.Post(1, 0, 0);
            if (round == 1) clock.Advance(kMinTimerIntervalMs);  // the box lasts one period
            return ++round > 2;
        });
        if (boxes == 0) {
            EXPECT_EQ(deferral->Waiting(), 1u);  // kept inside the box
        }
        // This pump at depth 0 must handle the held message even though the retry timer is not due
        // here.
        loop.ProcessMessages();  // the moment between this box and the next
    }
    EXPECT_EQ(seen, std::vector<std::string>{"late:1"});
    EXPECT_EQ(boxes, 1);
    clock.Advance(100);
    loop.ProcessMessages();
    EXPECT_EQ(seen.size(), 1u);  // nothing retries any more
}

// A loopback TCP connection: the far end's socket and the near end as a TcpClient.
struct LoopbackPair {
    // far is a raw socket descriptor; near wraps the accepted end.
    int far = -1;
    std::unique_ptr<TcpClient> near;
    // Binding to port 0 lets the system pick a free port, which getsockname then reports; on any
    // failure near stays null and the test's assertion stops it.
    LoopbackPair() {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            close(listener);
            return;
        }
        far = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(far, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            near = std::make_unique<TcpClient>(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        close(listener);
    }
    ~LoopbackPair() {
        // near is released before far closes.
        near.reset();
        if (far >= 0) close(far);
    }
};

// A loop of the null window asleep with nothing to do is woken by everything that can come from
// another thread: posts, Synchronize calls and bytes arriving on a socket, whose reader posts as a
// connection's does. Each arrival lands at a random moment of the loop's way into its sleep, and
// each is handled within its bound however the loop sleeps: with nothing due at all, until a timer
// far off, or inside a modal loop.
TEST(MessageLoopWakeStress, EveryArrivalWakesASleepingNullWindowLoop) {
    constexpr int kRounds = 600;
    // Only a loop that slept through an arrival takes this long to handle it.
    constexpr auto kBound = std::chrono::seconds(20);
    // The three ways the loop can sleep: with nothing due, until an hour-long timer, or inside a
    // modal loop.
    enum Sleep { Untimed, FarTimer, Modal };
    for (const Sleep sleep : {Untimed, FarTimer, Modal}) {
        SCOPED_TRACE(sleep);
        MessageLoop loop(SystemClock());
        NullWindow window(loop, 64, 48);
        std::mutex mutex;
        std::condition_variable changed;
        int done = 0;
        bool over = false;
        const auto note = [&] {
            {
                std::lock_guard lock(mutex);
                ++done;
            }
            changed.notify_all();
        };
        HiddenWindow target(
            [&](Message& m) {
                if (m.Msg == WM_USER) note();
            },
            &loop);
        // A timer an hour away makes the loop sleep until a distant deadline.
        if (sleep == FarTimer) target.SetTimer(1, 3600 * 1000);
        LoopbackPair pair;
        ASSERT_NE(pair.near, nullptr);
        // The reader blocks in ReadSome and posts WM_USER for each byte, as a connection's reader
        // would; a TcpError ends the thread.
        std::thread reader([&] {
            try {
                for (;;) {
                    pair.near->ReadSome(1);
                    target.Post(WM_USER, 0, 0);
                }
            } catch (const TcpError&) {
            }
        });
        std::thread sender([&] {
            // A fixed seed makes the spin lengths the same on every run.
            std::mt19937 random(20261217);
            for (int round = 0; round < kRounds; ++round) {
                // The loop has just handled the last arrival and is on its way back to sleep.
                const int spins = static_cast<int>(random() % 2000);
                // The atomic counter keeps the optimiser from removing the empty spin, so the
                // arrival really lands at a varying point.
                for (std::atomic<int> spin = 0; spin < spins; ++spin) {
                }
                // Rounds rotate through a post, a Synchronize call and a byte on the socket.
                switch (round % 3) {
                    case 0: target.Post(WM_USER, 0, 0); break;
                    case 1: loop.Synchronize(note); break;
                    default: {
                        const char byte = 1;
                        [[maybe_unused]] const ssize_t sent = send(pair.far, &byte, 1, MSG_NOSIGNAL);
                    }
                }
                std::unique_lock lock(mutex);
                // The wait ends once this round is handled; round 0, for instance, needs done to
                // reach 1.
                changed.wait(lock, [&] { return done > round; });
            }
            {
                std::lock_guard lock(mutex);
                over = true;
            }
            changed.notify_all();
            loop.Quit();
        });
        // Counts the arrivals that waited past the bound, and wakes the loop for them so that the
        // test goes on.
        int late = 0;
        // If no progress is made within kBound, the watchdog counts the arrival as late and wakes
        // the loop so the test can finish.
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            while (!over) {
                const int seen = done;
                // wait_for returns false only on a timeout with the predicate still false.
                if (!changed.wait_for(lock, kBound, [&] { return over || done != seen; })) {
                    ++late;
                    loop.Wake();
                }
            }
        });
        if (sleep == Modal) {
            loop.RunModal([] { return false; });
        } else {
            loop.Run();
        }
        sender.join();
        watchdog.join();
        // Stop ends the reader's blocked ReadSome so that join can return.
        pair.near->Stop();
        reader.join();
        // Any late arrival means the loop slept through it.
        EXPECT_EQ(late, 0) << "arrivals the sleeping loop did not wake for";
        EXPECT_EQ(done, kRounds);
    }
}

}  // namespace
}  // namespace morvek::platform
