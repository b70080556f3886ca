#include "platform/DisplayModes.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace morvek::platform {
namespace {

std::atomic<const PendingDisplayRestore*> pendingRestore{nullptr};
// The guard's state; the exit hook stays registered for the process and acts only while a guard lives.
std::atomic<bool> guarded{false};
std::terminate_handler previousTerminate = nullptr;
struct sigaction previousAbort {};
// How long a restore on the way out may take before the process ends regardless.
constexpr unsigned kRestoreBoundSeconds = 3;

void RestoreBounded() {
    if (pendingRestore.load() == nullptr) return;
    alarm(kRestoreBoundSeconds);
    RestorePendingDisplayMode();
    alarm(0);
}

void OnTerminate() {
    RestoreBounded();
    if (previousTerminate != nullptr) previousTerminate();
    std::abort();
}

void OnAbort(int signal) {
    RestoreBounded();
    // Then the default action, which the abort that got here repeats.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

void OnExit() {
    if (guarded.load()) RestorePendingDisplayMode();
}

}  // namespace

void SetPendingDisplayRestore(const PendingDisplayRestore* pending) { pendingRestore.store(pending); }

void ClearPendingDisplayRestore(const PendingDisplayRestore* pending) {
    const PendingDisplayRestore* expected = pending;
    pendingRestore.compare_exchange_strong(expected, nullptr);
}

void RestorePendingDisplayMode() {
    const PendingDisplayRestore* pending = pendingRestore.exchange(nullptr);
    if (pending == nullptr || pending->Restore == nullptr) return;
    try {
        pending->Restore(pending->Context);
    } catch (...) {
        // The way out goes on: nothing better can be done for the display here.
    }
}

DisplayRestoreGuard::DisplayRestoreGuard() {
    static const bool exitHooked = std::atexit(OnExit) == 0;
    (void)exitHooked;
    previousTerminate = std::set_terminate(OnTerminate);
    struct sigaction action {};
    action.sa_handler = OnAbort;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, &previousAbort);
    guarded.store(true);
}

DisplayRestoreGuard::~DisplayRestoreGuard() {
    guarded.store(false);
    sigaction(SIGABRT, &previousAbort, nullptr);
    std::set_terminate(previousTerminate);
    previousTerminate = nullptr;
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
