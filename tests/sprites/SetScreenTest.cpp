#include "sprites/SetScreen.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/FakeClock.h"
#include "platform/Window.h"

namespace morvek {
namespace {

using platform::DisplayMode;

platform::RecordingDisplayModes ModesOf(std::vector<DisplayMode> modes) {
    platform::RecordingDisplayModes recording;
    recording.DesktopMode = DisplayMode{1024, 768, 32, 60};
    recording.Modes = std::move(modes);
    return recording;
}

TEST(SetScreenTest, RequestingTheDesktopSizeKeepsItsDepthAndRefreshWithoutEnumerating) {
    platform::RecordingDisplayModes modes;
    modes.DesktopMode = DisplayMode{800, 600, 32, 60};
    modes.Modes = {{800, 600, 16, 75}};
    TScreenSet set(modes, 800, 600);
    EXPECT_EQ(set.BitsPerPixel, 32);
    EXPECT_EQ(set.Refresh, 60);
    EXPECT_EQ(modes.EnumerationCount, 0);
    EXPECT_FALSE(set.DiffersFromCurrent());
    modes.Modes = {{800, 600, 32, 60}};
    EXPECT_FALSE(set.NeedsChange());  // the mode exists but is the desktop's size
}

TEST(SetScreenTest, FindModePrefersSeventyTwoToEightyFiveHertz) {
    const struct {
        const char* name;
        std::vector<DisplayMode> modes;
        TScreenSetChoice expected;
    } cases[] = {
        {"75 Hz wins over 60 and 100",
         {{800, 600, 16, 60}, {800, 600, 32, 60}, {800, 600, 32, 75}, {800, 600, 32, 100}},
         {32, 75}},
        {"any depth reaching 72 replaces a lower refresh", {{800, 600, 32, 60}, {800, 600, 16, 75}}, {16, 75}},
        {"a later deep mode in range replaces", {{800, 600, 32, 75}, {800, 600, 32, 85}}, {32, 85}},
        {"all below 60 Hz", {{800, 600, 32, 50}, {800, 600, 16, 56}}, {16, 0}},
        {"other sizes and shallow depths do not count", {{640, 480, 32, 75}, {800, 600, 8, 75}}, {16, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::RecordingDisplayModes modes = ModesOf(c.modes);
        EXPECT_EQ(ScreenSetFindMode(modes, 800, 600), c.expected);
        TScreenSet set(modes, 800, 600);
        EXPECT_EQ((TScreenSetChoice{set.BitsPerPixel, set.Refresh}), c.expected);
    }
    platform::RecordingDisplayModes modes = ModesOf({{800, 600, 32, 75}, {800, 600, 16, 50}});
    EXPECT_EQ(ScreenSetFindMode(modes, 800, 600, true), (TScreenSetChoice{16, 0}));  // the last one, refresh 0
}

TEST(SetScreenTest, FindExactAndTheDesktopSwitch) {
    platform::RecordingDisplayModes modes = ModesOf({{800, 600, 16, 60}, {800, 600, 32, 75}, {800, 600, 32, 85}});
    DisplayMode mode;
    ASSERT_TRUE(FindExact(modes, 800, 600, 99, 32, mode));
    EXPECT_EQ(mode, (DisplayMode{800, 600, 32, 99}));
    EXPECT_FALSE(FindExact(modes, 800, 600, 60, 24, mode));

    TScreenSet set(modes, 800, 600);
    EXPECT_TRUE(set.NeedsChange());
    EXPECT_TRUE(set.DiffersFromCurrent());
    set.Apply();
    set.Restore();  // the desktop's own mode is not listed: nothing to restore to
    EXPECT_EQ(modes.Calls, (std::vector<std::string>{"SetMode 800x600x32@0"}));
}

TEST(SetScreenTest, FullScreenFallsBackToSixteenBitsAndSwallowsFailures) {
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    platform::NullWindow window(loop, 800, 600);
    platform::RecordingDisplayModes modes = ModesOf({{800, 600, 32, 75}});
    TScreenSetDX set(modes, window, 800, 600);

    set.Apply();
    EXPECT_EQ(modes.Calls, (std::vector<std::string>{"Enter 800x600x32"}));
    modes.Calls.clear();
    modes.FailEnterCount = 1;
    set.Apply();
    EXPECT_EQ(modes.Calls, (std::vector<std::string>{"Enter 800x600x32", "Enter 800x600x16"}));
    modes.Calls.clear();
    modes.FailEnterCount = -1;
    EXPECT_NO_THROW(set.Apply());
    modes.ThrowOnEnter = true;
    EXPECT_NO_THROW(set.Apply());
    modes.ThrowOnLeave = true;
    EXPECT_NO_THROW(set.Restore());
    EXPECT_EQ(modes.Calls.back(), "Leave");

    TScreenSetDX unset(modes, window, 0, 600);  // size settings missing
    modes.Calls.clear();
    unset.Apply();
    EXPECT_TRUE(modes.Calls.empty());
}

// A display without a mode of the game's size, or one that will not switch to it: the window
// covers the desktop in its own mode instead; only when that is refused too is full screen refused.
TEST(SetScreenTest, WithoutTheGamesModeOrItsSwitchTheWindowCoversTheDesktopInItsOwnMode) {
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    platform::NullWindow window(loop, 800, 600);
    platform::RecordingDisplayModes modes = ModesOf({{1920, 1080, 32, 60}});
    modes.DesktopMode = DisplayMode{1920, 1080, 32, 60};
    TScreenSetDX set(modes, window, 800, 600);
    set.Apply();
    EXPECT_EQ(modes.Calls, std::vector<std::string>{"Enter desktop"});
    EXPECT_TRUE(set.FullScreen());
    EXPECT_TRUE(set.OverDesktop());
    EXPECT_EQ(window.ClientWidth(), 1920);
    set.Restore();
    EXPECT_FALSE(set.OverDesktop());

    modes.Modes.push_back({800, 600, 32, 60});
    TScreenSetDX offered(modes, window, 800, 600);
    modes.Calls.clear();
    offered.Apply();
    EXPECT_EQ(modes.Calls, std::vector<std::string>{"Enter 800x600x32"});
    EXPECT_FALSE(offered.OverDesktop());
    modes.Calls.clear();
    modes.FailEnterCount = -1;
    offered.Apply();
    EXPECT_EQ(modes.Calls, (std::vector<std::string>{"Enter 800x600x32", "Enter 800x600x16", "Enter desktop"}));
    EXPECT_TRUE(offered.OverDesktop());
    modes.FailDesktopEnter = true;
    offered.Apply();
    EXPECT_FALSE(offered.FullScreen());
}

// What the watcher would give back, said on standard error (which the watcher keeps) instead. It
// takes the lock a window system's connection would: a crash of a thread that holds that lock
// must not keep the mode from being given back.
std::mutex& ConnectionLock() {
    static std::mutex lock;
    return lock;
}
void SayRestored(const DisplayMode& desktop) {
    const std::lock_guard lock(ConnectionLock());
    char said[96];
    const int n = std::snprintf(said, sizeof said, "display mode restored to %dx%dx%d@%d\n", desktop.Width,
                                desktop.Height, desktop.BitsPerPixel, desktop.Refresh);
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, said, static_cast<size_t>(n));
}
constexpr char kRestored[] = "display mode restored to 1024x768x32@60";

struct Ended {
    int status = 0;
    std::string said;  // standard error of the process and of its watcher, to the watcher's end
    bool Restored() const { return said.find(kRestored) != std::string::npos; }
};

// What a child process has: a 1024 x 768 desktop on a recording service and a switch to 800 x 600.
struct Child {
    platform::RecordingDisplayModes& modes;
    std::unique_ptr<TScreenSetDX>& set;
};

// A child process runs the step and ends by it, or by _exit(0) after it.
Ended RunChild(bool guarded, const std::function<void(Child&)>& step) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        std::optional<platform::DisplayRestoreGuard> guard;
        if (guarded) guard.emplace(SayRestored);
        platform::FakeClock clock;
        platform::MessageLoop loop(clock);
        platform::NullWindow window(loop, 800, 600);
        platform::RecordingDisplayModes modes = ModesOf({{800, 600, 32, 75}});
        auto set = std::make_unique<TScreenSetDX>(modes, window, 800, 600);
        Child own{modes, set};
        step(own);
        std::_Exit(0);
    }
    close(out[1]);
    Ended ended;
    char bytes[512];
    for (;;) {
        const ssize_t n = read(out[0], bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        ended.said.append(bytes, static_cast<size_t>(n));
    }
    close(out[0]);
    waitpid(child, &ended.status, 0);
    return ended;
}

// Only a switch that took effect and that its owner did not give back is given back once the
// process has ended, and only with a guard.
TEST(SetScreenTest, OnlyASwitchStillInEffectWhenTheProcessEndsIsGivenBack) {
    const struct {
        const char* name;
        std::function<void(Child&)> step;
        bool restored;
    } cases[] = {
        {"refused",
         [](Child& c) {
             c.modes.FailEnterCount = -1;
             c.set->Apply();
         },
         false},
        {"in effect", [](Child& c) { c.set->Apply(); }, true},
        {"granted at 16 bits",
         [](Child& c) {
             c.modes.FailEnterCount = 1;
             c.set->Apply();
         },
         true},
        {"given back",
         [](Child& c) {
             c.set->Apply();
             c.set->Restore();
         },
         false},
        {"given back, then in effect again",
         [](Child& c) {
             c.set->Apply();
             c.set->Restore();
             c.set->Apply();
         },
         true},
        {"its owner freed",
         [](Child& c) {
             c.set->Apply();
             c.set.reset();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ended guarded = RunChild(true, c.step);
        EXPECT_TRUE(WIFEXITED(guarded.status) && WEXITSTATUS(guarded.status) == 0) << guarded.status;
        EXPECT_EQ(guarded.Restored(), c.restored) << guarded.said;
        EXPECT_FALSE(RunChild(false, c.step).Restored());
    }
}

void WriteToAPageWithNoAccess() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile char*>(page) = 1;
}
void ReadPastTheEndOfAMappedFile() {
    const int fd = memfd_create("empty", 0);
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    [[maybe_unused]] const char byte = *static_cast<volatile char*>(page);
}
void DivideByZero() {
#if defined(__x86_64__) || defined(__i386__)
    int low = 1, high = 0;
    const int zero = 0;
    asm volatile("idivl %2" : "+a"(low), "+d"(high) : "r"(zero));
#else
    raise(SIGFPE);
#endif
}
void RunAnIllegalInstruction() { __builtin_trap(); }
// A fault on a thread that holds the window system's connection, as inside its library: a restore
// that needed this process's connection would wait for it for ever.
void FaultWhileHoldingTheConnection() {
    std::thread([] {
        const std::lock_guard lock(ConnectionLock());
        WriteToAPageWithNoAccess();
    }).join();
}

// Every way a process in full screen ends gives the desktop its mode back, and the process still
// ends exactly as it ends without the guard (by the signal, its status, or a sanitizer's report).
TEST(SetScreenTest, EveryWayOutGivesTheDisplayModeBackAndEndsAsItWould) {
    const struct {
        const char* name;
        void (*end)();
    } cases[] = {
        {"std::terminate", [] { std::terminate(); }},
        {"abort", [] { std::abort(); }},
        {"exit(3)", [] { std::exit(3); }},
        {"SIGSEGV", WriteToAPageWithNoAccess},
        {"SIGBUS", ReadPastTheEndOfAMappedFile},
        {"SIGFPE", DivideByZero},
        {"SIGILL", RunAnIllegalInstruction},
        {"raised SIGSEGV", [] { raise(SIGSEGV); }},
        {"SIGKILL", [] { raise(SIGKILL); }},
        {"a fault holding the connection", FaultWhileHoldingTheConnection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto step = [&c](Child& child) {
            child.set->Apply();
            if (!child.set->FullScreen()) std::_Exit(9);
            c.end();
            std::_Exit(8);  // not ended
        };
        const Ended unguarded = RunChild(false, step);
        EXPECT_FALSE(WIFEXITED(unguarded.status) &&
                     (WEXITSTATUS(unguarded.status) == 8 || WEXITSTATUS(unguarded.status) == 9))
            << unguarded.status;
        EXPECT_FALSE(unguarded.Restored());
        const Ended guarded = RunChild(true, step);
        EXPECT_EQ(guarded.status, unguarded.status);
        EXPECT_TRUE(guarded.Restored()) << guarded.said;
    }
}

}  // namespace
}  // namespace morvek
