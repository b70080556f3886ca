// Real SDL windows opened and closed on a private X server while other threads post to the loop:
// a post must wake the sleeping loop, and no window's end may turn a wake-up into an X error.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/HiddenWindow.h"
#include "platform/MessageLoop.h"
#include "platform/SdlX11.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace morvek::platform {
namespace {

const std::thread::id kMainThread = std::this_thread::get_id();
std::atomic<int> roundsDone{0};

// A process ended from any other thread is the fault under test: say so before it goes.
void ExitOnlyFromTheMainThread() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit([] {
            if (std::this_thread::get_id() == kMainThread) return;
            std::fputs("FAILED: the process was ended from a thread other than the main thread\n", stderr);
            std::_Exit(3);
        });
    });
}

// Ends a hung test with a message once its outer bound has passed.
class Watchdog {
public:
    explicit Watchdog(int seconds)
        : thread_([this, seconds] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) {
                  std::fprintf(stderr, "FAILED: the stress did not end within %d s (a hang after %d rounds)\n", seconds,
                               roundsDone.load());
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

void PinToCpu(std::thread& thread, int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(thread.native_handle(), sizeof set, &set);
}

std::vector<int> AllowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return {0};
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    return cpus;
}

// Posting threads in bursts with pauses (so the loop falls asleep between them), each sharing its
// core with a busy thread so that it is preempted at any point of a post.
class Posters {
public:
    Posters(MessageLoop& loop, WindowHandle target, int count) {
        const std::vector<int> cpus = AllowedCpus();
        for (int i = 0; i < count; ++i) {
            const int cpu = cpus[static_cast<size_t>(i) % cpus.size()];
            threads_.emplace_back([this, &loop, target, i] {
                std::minstd_rand random(static_cast<unsigned>(i + 1));
                while (!stop_.load()) {
                    const int burst = 1 + static_cast<int>(random() % 6);
                    for (int n = 0; n < burst; ++n) loop.PostMessage(target, WM_USER, 0, 0);
                    std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 1800));
                }
            });
            PinToCpu(threads_.back(), cpu);
            threads_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
            PinToCpu(threads_.back(), cpu);
        }
    }
    ~Posters() {
        stop_ = true;
        for (std::thread& thread : threads_) thread.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

class WakeStressXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ExitOnlyFromTheMainThread();
        SetWindowBackend(WindowBackend::Sdl);
        main = CreateFormWindow(loop);
        main->SetClientSize(160, 120);
        main->Show();
        loop.ProcessMessages();
    }
    void TearDown() override {
        main.reset();
        SetWindowBackend(WindowBackend::Null);
    }

    // Sleeps in the loop until a post has come after the mark.
    void WaitForAPost() {
        const uint64_t mark = posts.load();
        ASSERT_TRUE(loop.RunModal([&] { return posts.load() > mark; }));
    }

    MessageLoop loop{SystemClock()};
    std::unique_ptr<Window> main;
    std::atomic<uint64_t> posts{0};
    HiddenWindow target{[this](Message& message) {
                            if (message.Msg == WM_USER) ++posts;
                        },
                        &loop};
};

void ShowSomething(Window& window) {
    std::vector<uint32_t> pixels(static_cast<size_t>(window.ClientWidth()) * window.ClientHeight(), 0xFF3366CC);
    window.Present(pixels.data(), window.ClientWidth(), window.ClientHeight(), window.ClientWidth(),
                   {TRect{0, 0, window.ClientWidth(), window.ClientHeight()}});
}

TEST_F(WakeStressXvfbTest, WindowsComeAndGoWhileOtherThreadsWakeTheLoop) {
    constexpr int kRounds = 300;
    Watchdog watchdog(100);
    const XErrorCounts before = XErrorsSeen();
    const int posterCount = std::max(2, static_cast<int>(AllowedCpus().size()));
    Posters posters(loop, target.Handle(), std::min(posterCount, 4));
    // The loop also wakes by itself (a timer, the windows' own events) while a post may be half done.
    target.SetTimer(1, kMinTimerIntervalMs);
    for (int round = 0; round < kRounds; ++round) {
        // A dialog-like window owned by the main one.
        auto dialog = CreateFormWindow(loop);
        dialog->SetOwner(main.get());
        dialog->SetClientSize(120, 90);
        dialog->SetPosition(10, 10);
        dialog->Show();
        // A guide-like one: shaped, above everything, out of the task bar.
        FormWindowStyle style;
        style.Shaped = true;
        style.AlwaysOnTop = true;
        style.SkipTaskbar = true;
        auto guide = CreateFormWindow(loop, style);
        guide->SetBorderless(true);
        guide->SetClientSize(100, 80);
        guide->SetShape({TRect{4, 0, 96, 2}, TRect{0, 2, 100, 80}});
        guide->SetPosition(30, 20);
        guide->Show();
        loop.ProcessMessages();
        ShowSomething(*dialog);
        ShowSomething(*guide);
        // Asleep with the new windows up; the next post wakes the loop, and a window goes at once.
        WaitForAPost();
        if (round % 2 == 0) {
            guide.reset();
            WaitForAPost();
            dialog.reset();
        } else {
            dialog.reset();
            guide.reset();
        }
        WaitForAPost();
        if (HasFatalFailure()) return;
        ++roundsDone;
    }
    EXPECT_GE(posts.load(), static_cast<uint64_t>(3 * kRounds));
    // Errors about windows that went are taken and ignored; nothing else may fail.
    EXPECT_TRUE(XErrorHandlerInstalled());
    EXPECT_EQ(XErrorsSeen().Other, before.Other);
    RecordProperty("GoneWindowErrors", std::to_string(XErrorsSeen().GoneWindow - before.GoneWindow));
}

Display* DisplayOf(Window& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.NativeWindow()), &info)) return nullptr;
    return info.info.x11.display;
}

// The mechanism, where the race itself will not show on demand: a failing request made on another
// thread reaches the program's handler, which neither ends the process nor stops that thread.
TEST_F(WakeStressXvfbTest, AnXErrorOnAPostingThreadIsLoggedAndThatThreadGoesOn) {
    ASSERT_TRUE(XErrorHandlerInstalled());
    Display* display = DisplayOf(*main);
    ASSERT_NE(display, nullptr);
    // A window that has gone, as a closed dialog's is.
    const ::Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow(display, gone);
    XSync(display, False);

    std::vector<std::string> errorLog;
    std::mutex errorLogMutex;
    const XErrorLog previous = SetXErrorLog([&](const std::string& line) {
        std::lock_guard lock(errorLogMutex);
        errorLog.push_back(line);
    });
    ScopedDebugOutputCapture debug;
    const XErrorCounts before = XErrorsSeen();
    bool threadWentOn = false;
    std::thread poster([&] {
        XEvent wake{};
        wake.xclient.type = ClientMessage;
        wake.xclient.window = gone;
        wake.xclient.format = 8;
        for (int i = 0; i < 3; ++i) {
            XSendEvent(display, gone, False, NoEventMask, &wake);
            XSync(display, False);
        }
        XFree(XGetAtomName(display, static_cast<Atom>(0x1FFFFFFF)));  // no such atom: another kind of error
        XSync(display, False);
        loop.PostMessage(target.Handle(), WM_USER, 0, 0);
        threadWentOn = true;
    });
    poster.join();
    SetXErrorLog(previous);

    EXPECT_TRUE(threadWentOn);
    const XErrorCounts after = XErrorsSeen();
    EXPECT_EQ(after.GoneWindow - before.GoneWindow, 3u);
    EXPECT_EQ(after.Other - before.Other, 1u);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", gone);
    // The first error about the window is one debug line; the next ones are only counted.
    const std::vector<std::string> lines = debug.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("X_SendEvent"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(id), std::string::npos) << lines[0];
    ASSERT_EQ(errorLog.size(), 1u);
    EXPECT_NE(errorLog[0].find("X_GetAtomName"), std::string::npos) << errorLog[0];
    loop.ProcessMessages();
    EXPECT_EQ(posts.load(), 1u);
}

// A wake-up names no window: the newest window, which SDL's own wake-up would pick, goes while the
// loop sleeps, and a post from another thread still wakes it without any X error.
TEST_F(WakeStressXvfbTest, APostWakesTheLoopAfterItsNewestWindowWent) {
    const XErrorCounts before = XErrorsSeen();
    for (int round = 0; round < 20; ++round) {
        auto newest = CreateFormWindow(loop);
        newest->SetClientSize(40, 30);
        newest->Show();
        loop.ProcessMessages();
        Watchdog watchdog(30);
        // Sleeps with the newest window up: nothing waits, no timer runs.
        std::atomic<bool> asleep{false};
        std::thread poster([&] {
            while (!asleep.load()) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            loop.PostMessage(target.Handle(), WM_USER, 0, 0);
        });
        const uint64_t mark = posts.load();
        newest.reset();
        asleep = true;
        ASSERT_TRUE(loop.RunModal([&] { return posts.load() > mark; }));
        poster.join();
    }
    XSync(DisplayOf(*main), False);
    EXPECT_EQ(XErrorsSeen().GoneWindow, before.GoneWindow);
    EXPECT_EQ(XErrorsSeen().Other, before.Other);
}

}  // namespace
}  // namespace morvek::platform
