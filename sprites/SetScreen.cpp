/*
 * Picks a display mode for the game's screen size and switches the display to it and back.
 * TScreenSet records the desktop's mode as the Current fields at construction. It keeps the
 * desktop's depth and refresh when the size already matches, and otherwise asks ScreenSetFindMode.
 * The base Apply and Restore switch only through FindExact, which also declines when the size
 * equals the desktop's. TScreenSetDX instead takes a window full screen and registers the desktop
 * mode to be given back while a real switch is in effect.
 */
#include "sprites/SetScreen.h"

namespace morvek {

TScreenSetChoice ScreenSetFindMode(platform::DisplayModes& modes, int32_t width, int32_t height, bool windows9x) {
    TScreenSetChoice choice;
    platform::DisplayMode mode;
    // Modes are read by index until Mode reports there are no more.
    for (int32_t index = 0; modes.Mode(index, mode); ++index) {
        if (mode.Width != width || mode.Height != height || mode.BitsPerPixel < kMinBitsPerPixel) continue;
        if (windows9x) {
            // Each qualifying mode overwrites the choice without any refresh test, so the last one
            // listed wins.
            choice = TScreenSetChoice{mode.BitsPerPixel, 0};
            continue;
        }
        if (mode.Refresh < kMinRefresh) continue;
        // A mode replaces the choice when the choice is still under 60 Hz, when it reaches 72 Hz
        // and the choice does not, or when it is deeper than 16 bits at 72 to 85 Hz. For example,
        // 16 bits at 75 Hz followed by 32 bits at 60 Hz keeps the first. A later 32 bits at 85 Hz
        // replaces it.
        if (choice.Refresh < kMinRefresh || (choice.Refresh < kPreferredRefresh && mode.Refresh >= kPreferredRefresh) ||
            (mode.BitsPerPixel > kMinBitsPerPixel && mode.Refresh >= kPreferredRefresh &&
             mode.Refresh <= kHighestPreferredRefresh))
            choice = TScreenSetChoice{mode.BitsPerPixel, mode.Refresh};
    }
    return choice;
}

bool FindExact(platform::DisplayModes& modes, int32_t width, int32_t height, int32_t refresh, int32_t bits,
               platform::DisplayMode& mode) {
    platform::DisplayMode candidate;
    for (int32_t index = 0; modes.Mode(index, candidate); ++index) {
        if (candidate.Width != width || candidate.Height != height || candidate.BitsPerPixel != bits) continue;
        mode = candidate;
        mode.Refresh = refresh;
        const platform::DisplayMode desktop = modes.Desktop();
        return mode.Width != desktop.Width || mode.Height != desktop.Height;
    }
    return false;
}

TScreenSet::TScreenSet(platform::DisplayModes& modes, int32_t width, int32_t height, bool windows9x) : modes_(modes) {
    const platform::DisplayMode current = modes_.Desktop();
    CurrentWidth = current.Width;
    CurrentHeight = current.Height;
    CurrentBitsPerPixel = current.BitsPerPixel;
    CurrentRefresh = current.Refresh;
    Width = width;
    Height = height;
    // The desktop is already at the requested size with at least 16 bits, so its own depth and
    // refresh are kept and FindExact will see no change to make.
    if (width == CurrentWidth && height == CurrentHeight && CurrentBitsPerPixel >= kMinBitsPerPixel) {
        BitsPerPixel = CurrentBitsPerPixel;
        Refresh = CurrentRefresh;
    } else {
        const TScreenSetChoice choice = ScreenSetFindMode(modes_, width, height, windows9x);
        BitsPerPixel = choice.BitsPerPixel;
        Refresh = choice.Refresh;
    }
}

bool TScreenSet::NeedsChange() {
    platform::DisplayMode mode;
    return FindExact(modes_, Width, Height, Refresh, BitsPerPixel, mode);
}

bool TScreenSet::OffersMode() {
    platform::DisplayMode mode;
    for (int32_t index = 0; modes_.Mode(index, mode); ++index)
        if (mode.Width == Width && mode.Height == Height) return true;
    return false;
}

bool TScreenSet::DiffersFromCurrent() {
    // Refresh is not compared, so a mode that differs only in refresh counts as the current one.
    return !(Width == CurrentWidth && Height == CurrentHeight && BitsPerPixel == CurrentBitsPerPixel);
}

void TScreenSet::Apply() {
    platform::DisplayMode mode;
    if (!FindExact(modes_, Width, Height, Refresh, BitsPerPixel, mode)) return;
    mode.Refresh = 0;
    modes_.SetMode(mode);
}

void TScreenSet::Restore() {
    platform::DisplayMode mode;
    if (!FindExact(modes_, CurrentWidth, CurrentHeight, CurrentRefresh, CurrentBitsPerPixel, mode)) return;
    mode.Refresh = 0;
    modes_.SetMode(mode);
}

TScreenSetDX::TScreenSetDX(platform::DisplayModes& modes, platform::Window& window, int32_t width, int32_t height,
                           bool windows9x)
    : TScreenSet(modes, width, height, windows9x), window_(window) {}

// Drops any restore still registered for this object.
TScreenSetDX::~TScreenSetDX() { platform::ClearPendingDisplayRestore(this); }

void TScreenSetDX::Apply() {
    // Missing size settings asked the system for a 0 x 0 mode, which always failed: nothing changes.
    if (Width <= 0 || Height <= 0) return;
    overDesktop_ = false;
    try {
        // The order matters: a size the display does not list skips both switches, and 16 bits is
        // tried only after the chosen depth is refused.
        fullScreen_ = OffersMode() && (modes_.EnterFullScreen(window_, Width, Height, BitsPerPixel) ||
                                       modes_.EnterFullScreen(window_, Width, Height, 16));
        // The game then runs in whatever mode the desktop has, over the whole display.
        if (!fullScreen_) overDesktop_ = fullScreen_ = modes_.EnterDesktopFullScreen(window_);
    } catch (...) {
        // An exception leaves fullScreen_ false, so no restore is registered below.
        fullScreen_ = false;
    }
    // Only a mode that was switched has one to give back.
    if (fullScreen_ && !overDesktop_)
        platform::SetPendingDisplayRestore(
            this, platform::DisplayMode{CurrentWidth, CurrentHeight, CurrentBitsPerPixel, CurrentRefresh});
}

void TScreenSetDX::Restore() {
    // The pending restore is dropped before the window leaves full screen. Exceptions from
    // LeaveFullScreen are swallowed, so Restore always ends with fullScreen_ false.
    platform::ClearPendingDisplayRestore(this);
    fullScreen_ = false;
    try {
        modes_.LeaveFullScreen(window_);
    } catch (...) {
    }
}

}  // namespace morvek
