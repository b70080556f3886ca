#include "sprites/SetScreen.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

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

// Only a switch that took effect is one the process gives back on a way out that skips Restore.
TEST(SetScreenTest, ASwitchInEffectIsTheOneGivenBackOnTheWayOut) {
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    platform::NullWindow window(loop, 800, 600);
    platform::RecordingDisplayModes modes = ModesOf({{800, 600, 32, 75}});
    {
        TScreenSetDX set(modes, window, 800, 600);
        modes.FailEnterCount = -1;
        modes.FailDesktopEnter = true;
        set.Apply();
        EXPECT_FALSE(set.FullScreen());
        modes.Calls.clear();
        platform::RestorePendingDisplayMode();
        EXPECT_TRUE(modes.Calls.empty());

        modes.FailEnterCount = 1;  // granted at 16 bits
        set.Apply();
        EXPECT_TRUE(set.FullScreen());
        modes.Calls.clear();
        platform::RestorePendingDisplayMode();
        EXPECT_EQ(modes.Calls, (std::vector<std::string>{"Leave"}));
        EXPECT_FALSE(set.FullScreen());
        platform::RestorePendingDisplayMode();  // once
        EXPECT_EQ(modes.Calls.size(), 1u);

        set.Apply();
        set.Restore();
        modes.Calls.clear();
        platform::RestorePendingDisplayMode();
        EXPECT_TRUE(modes.Calls.empty());
        set.Apply();
    }
    // A switch that is freed is forgotten with it.
    modes.Calls.clear();
    platform::RestorePendingDisplayMode();
    EXPECT_TRUE(modes.Calls.empty());
}

// What a dying process does for the display, seen in the child the death test forks: each way out
// restores first, then ends as it would have.
void SayRestored(void*) { std::fputs("display mode restored\n", stderr); }

TEST(SetScreenDeathTest, TerminateAbortAndExitGiveTheDisplayModeBackFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const platform::PendingDisplayRestore pending{SayRestored, nullptr};
    const auto guarded = [&](void (*end)()) {
        const platform::DisplayRestoreGuard guard;
        platform::SetPendingDisplayRestore(&pending);
        end();
    };
    EXPECT_DEATH(guarded([] { std::terminate(); }), "display mode restored");
    EXPECT_DEATH(guarded([] { std::abort(); }), "display mode restored");
    EXPECT_EXIT(guarded([] { std::exit(3); }), ::testing::ExitedWithCode(3), "display mode restored");
}

// A crash by signal in full screen: the child enters full screen on a recording service that says
// on stderr when the mode is given back, then crashes. It must say so, and still end as the same
// crash ends a child without the guard (by the signal, or through the sanitizer's report in the
// sanitized build). Real faults come again when a handler returns; a raised signal does not.
class SayingDisplayModes final : public platform::RecordingDisplayModes {
public:
    void LeaveFullScreen(platform::Window& window) override {
        RecordingDisplayModes::LeaveFullScreen(window);
        constexpr char kSaid[] = "display mode restored after the crash\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
    }
};

void CrashInFullScreen(bool guarded, void (*crash)()) {
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    platform::NullWindow window(loop, 800, 600);
    SayingDisplayModes modes;
    modes.DesktopMode = DisplayMode{1024, 768, 32, 60};
    modes.Modes = {{800, 600, 32, 75}};
    std::optional<platform::DisplayRestoreGuard> guard;
    if (guarded) guard.emplace();
    TScreenSetDX set(modes, window, 800, 600);
    set.Apply();
    if (!set.FullScreen()) std::_Exit(9);
    crash();
    std::_Exit(8);  // not crashed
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
void RaiseSegv() { raise(SIGSEGV); }

TEST(SetScreenDeathTest, ACrashBySignalGivesTheDisplayModeBackAndStillEndsByThatSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        int signal;
        void (*crash)();
    } cases[] = {
        {"SIGSEGV", SIGSEGV, WriteToAPageWithNoAccess},
        {"SIGBUS", SIGBUS, ReadPastTheEndOfAMappedFile},
        {"SIGFPE", SIGFPE, DivideByZero},
        {"SIGILL", SIGILL, RunAnIllegalInstruction},
        {"raised SIGSEGV", SIGSEGV, RaiseSegv},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int unguarded = 0;
        EXPECT_EXIT(
            CrashInFullScreen(false, c.crash),
            [&](int status) {
                unguarded = status;
                return true;
            },
            "");
        // The crash as it ends without the guard: by the signal itself, or a sanitizer's exit.
        EXPECT_TRUE((WIFSIGNALED(unguarded) && WTERMSIG(unguarded) == c.signal) ||
                    (WIFEXITED(unguarded) && WEXITSTATUS(unguarded) != 0 && WEXITSTATUS(unguarded) != 8 &&
                     WEXITSTATUS(unguarded) != 9))
            << "status " << unguarded;
        EXPECT_EXIT(
            CrashInFullScreen(true, c.crash), [&](int status) { return status == unguarded; },
            "display mode restored after the crash");
    }
}

}  // namespace
}  // namespace morvek
