#pragma once

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <vector>

namespace morvek::platform {

class Window;

struct DisplayMode {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 0;
    int32_t Refresh = 0;  // Hz; 0 = the driver's default
    bool operator==(const DisplayMode&) const = default;
};

// The display's modes and the switch to full screen (the system's display-settings functions).
class DisplayModes {
public:
    virtual ~DisplayModes() = default;
    // The mode at index in the driver's order; false past the last.
    virtual bool Mode(int32_t index, DisplayMode& mode) = 0;
    // The desktop's current mode.
    virtual DisplayMode Desktop() = 0;
    // Shows window full screen at width x height x bitsPerPixel (32 or 16). True only when it took
    // effect: the display is at that size and the window covers it. Otherwise (a refused mode, no
    // window manager to grant it, a size that does not match) the window is left as it was, windowed.
    virtual bool EnterFullScreen(Window& window, int32_t width, int32_t height, int32_t bitsPerPixel) = 0;
    // Shows window full screen over the desktop's own mode, without switching it: the window covers
    // the display (its client area the display's size). True only when it took effect; otherwise the
    // window is left as it was, windowed.
    virtual bool EnterDesktopFullScreen(Window& window) = 0;
    // Back from either full screen.
    virtual void LeaveFullScreen(Window& window) = 0;
    // Changes the desktop's own mode; false when the display refuses or cannot (the SDL one).
    virtual bool SetMode(const DisplayMode& mode) = 0;
};

// The display of this session, over SDL's video subsystem; throws a clear error without a display.
DisplayModes& SystemDisplayModes();

// Gives the desktop back its mode (width, height and refresh) over a connection to the window
// system of its own, never one a crashed process may hold; nothing when it has that mode already
// or the display cannot say.
void RestoreDesktopMode(const DisplayMode& desktop);

// A full-screen switch in effect, set by its owner (any pointer that names it) with the desktop's
// mode from before the switch, cleared by the same owner (another owner's clear changes nothing).
void SetPendingDisplayRestore(const void* owner, const DisplayMode& desktop);
void ClearPendingDisplayRestore(const void* owner);

// For the program's run: a small watcher process, forked when the guard is made, gives the display
// its mode back (through the restore given, RestoreDesktopMode by default) once this process has
// ended in any way while a switch was pending: exit(), std::terminate, abort, a crash by any signal
// (inside the window system's library too), a kill. It needs nothing of the ended process, which
// ends exactly as it would have; the watcher's restore is bounded by kRestoreBoundSeconds. A guard
// that goes while nothing is pending ends its watcher and restores nothing. One guard at a time,
// made and freed on one thread; without a guard (or when no watcher could be started: one
// debug-output line) a pending switch is not given back.
using DisplayRestoreProc = void (*)(const DisplayMode& desktop);
constexpr unsigned kRestoreBoundSeconds = 3;
class DisplayRestoreGuard {
public:
    explicit DisplayRestoreGuard(DisplayRestoreProc restore = RestoreDesktopMode);
    ~DisplayRestoreGuard();
    DisplayRestoreGuard(const DisplayRestoreGuard&) = delete;
    DisplayRestoreGuard& operator=(const DisplayRestoreGuard&) = delete;

private:
    pid_t watcher_ = -1;
    int channel_ = -1;  // this end of the line to the watcher: its close, or the process's end, ends it
};

// Injected modes and desktop; every call is logged.
class RecordingDisplayModes : public DisplayModes {
public:
    bool Mode(int32_t index, DisplayMode& mode) override;
    DisplayMode Desktop() override;
    bool EnterFullScreen(Window& window, int32_t width, int32_t height, int32_t bitsPerPixel) override;
    // Logged "Enter desktop"; the window's client area becomes the desktop's size at (0, 0).
    bool EnterDesktopFullScreen(Window& window) override;
    void LeaveFullScreen(Window& window) override;
    bool SetMode(const DisplayMode& mode) override;

    std::vector<DisplayMode> Modes;
    // The desktop full screen is refused (no window manager grants it, say).
    bool FailDesktopEnter = false;
    DisplayMode DesktopMode{800, 600, 32, 60};
    // Switches: the next this many EnterFullScreen calls fail (-1: all of them).
    int32_t FailEnterCount = 0;
    bool FailSetMode = false;
    // Throws from EnterFullScreen/LeaveFullScreen, as a broken driver might.
    bool ThrowOnEnter = false;
    bool ThrowOnLeave = false;

    // Calls as text: "Enter 800x600x32", "Leave", "SetMode 800x600x32@0"; Mode calls are counted.
    std::vector<std::string> Calls;
    int32_t EnumerationCount = 0;
    bool FullScreen = false;
};

}  // namespace morvek::platform
