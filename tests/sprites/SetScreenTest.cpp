#include "sprites/SetScreen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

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

// Only a switch that took effect is one the process gives back on a way out that skips Restore.
TEST(SetScreenTest, ASwitchInEffectIsTheOneGivenBackOnTheWayOut) {
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    platform::NullWindow window(loop, 800, 600);
    platform::RecordingDisplayModes modes = ModesOf({{800, 600, 32, 75}});
    {
        TScreenSetDX set(modes, window, 800, 600);
        modes.FailEnterCount = -1;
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

}  // namespace
}  // namespace morvek
