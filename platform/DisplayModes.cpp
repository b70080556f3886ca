#include "platform/DisplayModes.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "platform/DebugOutput.h"

// Last: Xlib's macros (None, Bool, Status) would break other headers.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/Window.h"

namespace morvek::platform {
namespace {

// What goes down the line to the watcher: a switch in effect with the desktop's mode to give
// back, or none. A message is one send of a fixed size, so the watcher reads whole ones.
constexpr char kArmed = 'A';
constexpr char kCleared = 'C';
constexpr size_t kMessageSize = 1 + 4 * 4;

void PutInt(char* at, int32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}
int32_t GetInt(const char* at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(at[i]);
    return static_cast<int32_t>(value);
}

// The pending switch and the line to the guard's watcher (main thread, but kept safe anyway).
struct Pending {
    std::mutex Mutex;
    const void* Owner = nullptr;
    DisplayMode Desktop;
    int Channel = -1;

    // With the mutex held.
    void Tell() const {
        if (Channel < 0) return;
        char message[kMessageSize] = {};
        message[0] = Owner != nullptr ? kArmed : kCleared;
        PutInt(message + 1, Desktop.Width);
        PutInt(message + 5, Desktop.Height);
        PutInt(message + 9, Desktop.BitsPerPixel);
        PutInt(message + 13, Desktop.Refresh);
        // A watcher that is gone takes nothing: the process goes on without one.
        [[maybe_unused]] const ssize_t sent = send(Channel, message, sizeof message, MSG_NOSIGNAL);
    }
};
Pending& ThePending() {
    static Pending pending;
    return pending;
}

// The watcher: a copy of the process made when the guard was, which shares nothing with it but
// the line. It keeps the last message; the line's end is the process's end (or its guard's).
[[noreturn]] void Watch(int line, DisplayRestoreProc restore) {
    // Its own session: a Ctrl+C or a hang-up for the program's group does not end it first.
    setsid();
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    // Nothing of the process is kept open here (its sockets, its window system connection), so
    // its peers see it go when it goes; standard output and error stay for what a restore says.
    if (line != 3) {
        dup2(line, 3);
        close(line);
    }
    close_range(4, ~0U, 0);
    bool armed = false;
    DisplayMode desktop;
    for (;;) {
        char message[kMessageSize];
        const ssize_t n = recv(3, message, sizeof message, MSG_WAITALL);
        if (n < 0 && errno == EINTR) continue;
        if (n != static_cast<ssize_t>(sizeof message)) break;
        armed = message[0] == kArmed;
        desktop = DisplayMode{GetInt(message + 1), GetInt(message + 5), GetInt(message + 9), GetInt(message + 13)};
    }
    if (armed && restore != nullptr) {
        // A window system that does not answer ends the watcher, not the desktop's session.
        signal(SIGALRM, SIG_DFL);
        alarm(kRestoreBoundSeconds);
        restore(desktop);
    }
    _exit(0);
}

}  // namespace

void RestoreDesktopMode(const DisplayMode& desktop) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    const ::Window root = DefaultRootWindow(display);
    if (XRRScreenConfiguration* config = XRRGetScreenInfo(display, root)) {
        int count = 0;
        const XRRScreenSize* sizes = XRRConfigSizes(config, &count);
        Rotation rotation = 0;
        const SizeID current = XRRConfigCurrentConfiguration(config, &rotation);
        for (int i = 0; i < count; ++i) {
            if (sizes[i].width != desktop.Width || sizes[i].height != desktop.Height) continue;
            const short rate = static_cast<short>(desktop.Refresh);
            if (i != current || (rate > 0 && XRRConfigCurrentRate(config) != rate)) {
                if (rate <= 0 || XRRSetScreenConfigAndRate(display, config, root, i, rotation, rate, CurrentTime) != 0)
                    XRRSetScreenConfig(display, config, root, i, rotation, CurrentTime);
            }
            break;
        }
        XRRFreeScreenConfigInfo(config);
    }
    XCloseDisplay(display);
}

void SetPendingDisplayRestore(const void* owner, const DisplayMode& desktop) {
    Pending& pending = ThePending();
    const std::lock_guard lock(pending.Mutex);
    pending.Owner = owner;
    pending.Desktop = desktop;
    pending.Tell();
}

void ClearPendingDisplayRestore(const void* owner) {
    Pending& pending = ThePending();
    const std::lock_guard lock(pending.Mutex);
    if (owner == nullptr || pending.Owner != owner) return;
    pending.Owner = nullptr;
    pending.Tell();
}

DisplayRestoreGuard::DisplayRestoreGuard(DisplayRestoreProc restore) {
    int line[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, line) != 0) {
        DebugOutput(std::string("No watcher gives the display mode back: ") + strerror(errno));
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(line[0]);
        Watch(line[1], restore);
    }
    close(line[1]);
    if (child < 0) {
        DebugOutput(std::string("No watcher gives the display mode back: ") + strerror(errno));
        close(line[0]);
        return;
    }
    watcher_ = child;
    channel_ = line[0];
    Pending& pending = ThePending();
    const std::lock_guard lock(pending.Mutex);
    pending.Channel = channel_;
    if (pending.Owner != nullptr) pending.Tell();
}

DisplayRestoreGuard::~DisplayRestoreGuard() {
    if (watcher_ < 0) return;
    {
        Pending& pending = ThePending();
        const std::lock_guard lock(pending.Mutex);
        pending.Channel = -1;
    }
    close(channel_);
    // Gone at once, or once its restore of a switch still pending has returned or been bounded.
    while (waitpid(watcher_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool RecordingDisplayModes::Mode(int32_t index, DisplayMode& mode) {
    ++EnumerationCount;
    if (index < 0 || static_cast<size_t>(index) >= Modes.size()) return false;
    mode = Modes[static_cast<size_t>(index)];
    return true;
}

DisplayMode RecordingDisplayModes::Desktop() { return DesktopMode; }

bool RecordingDisplayModes::EnterFullScreen(Window&, int32_t width, int32_t height, int32_t bitsPerPixel) {
    Calls.push_back("Enter " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                    std::to_string(bitsPerPixel));
    if (ThrowOnEnter) throw std::runtime_error("display mode switch failed");
    if (FailEnterCount != 0) {
        if (FailEnterCount > 0) --FailEnterCount;
        return false;
    }
    FullScreen = true;
    return true;
}

bool RecordingDisplayModes::EnterDesktopFullScreen(Window& window) {
    Calls.push_back("Enter desktop");
    if (ThrowOnEnter) throw std::runtime_error("full screen failed");
    if (FailDesktopEnter) return false;
    window.SetPosition(0, 0);
    window.SetClientSize(DesktopMode.Width, DesktopMode.Height);
    FullScreen = true;
    return true;
}

void RecordingDisplayModes::LeaveFullScreen(Window&) {
    Calls.push_back("Leave");
    if (ThrowOnLeave) throw std::runtime_error("display mode restore failed");
    FullScreen = false;
}

bool RecordingDisplayModes::SetMode(const DisplayMode& mode) {
    Calls.push_back("SetMode " + std::to_string(mode.Width) + "x" + std::to_string(mode.Height) + "x" +
                    std::to_string(mode.BitsPerPixel) + "@" + std::to_string(mode.Refresh));
    return !FailSetMode;
}

}  // namespace morvek::platform
