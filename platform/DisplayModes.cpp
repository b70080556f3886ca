#include "platform/DisplayModes.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <thread>

#include "platform/Window.h"

namespace morvek::platform {
namespace {

std::atomic<const PendingDisplayRestore*> pendingRestore{nullptr};
// The guard's state; the exit hook stays registered for the process and acts only while a guard lives.
std::atomic<bool> guarded{false};
std::terminate_handler previousTerminate = nullptr;
// How long a restore on the way out may take before the process ends regardless.
constexpr unsigned kRestoreBoundSeconds = 3;

// The signals that end the process with a core: a fault of the code, or abort().
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kFatalSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
struct sigaction previousFatal[kFatalSignalCount] = {};

// A crash stops its thread wherever it was, perhaps inside the allocator or the window system's
// connection, so the handler itself calls nothing that is not safe in a signal handler: it asks
// this thread to give the mode back and waits for it, a bounded time.
std::atomic<int> restoreAsk{-1};   // write end of a pipe: one byte, a restore wanted (0: the thread ends)
std::atomic<int> restoreDone{-1};  // read end of a pipe: readable once the restore has returned
std::atomic<pid_t> restorerThread{0};
std::thread* restorer = nullptr;          // never freed at exit: exit() may come while a guard lives
int restorerPipes[4] = {-1, -1, -1, -1};  // ask read, ask write, done read, done write

// A stack overflow of the guard's thread (the main thread) cannot run a handler on its own stack.
constexpr size_t kHandlerStackBytes = 64 * 1024;
alignas(16) char handlerStack[kHandlerStackBytes];
bool ownHandlerStack = false;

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

void RestorerMain(int ask, int done) {
    restorerThread.store(static_cast<pid_t>(syscall(SYS_gettid)));
    for (;;) {
        char byte = 0;
        const ssize_t n = read(ask, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || byte == 0) return;
        RestorePendingDisplayMode();
        [[maybe_unused]] const ssize_t written = write(done, &byte, 1);
    }
}

// Only async-signal-safe calls from here to the end of OnFatalSignal.
void RestoreFromSignalHandler() {
    if (pendingRestore.load() == nullptr) return;
    const int ask = restoreAsk.load();
    const int done = restoreDone.load();
    // A crash of the restore itself cannot wait for it.
    if (ask < 0 || done < 0 || restorerThread.load() == static_cast<pid_t>(syscall(SYS_gettid))) return;
    const char byte = 1;
    if (write(ask, &byte, 1) != 1) return;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long spentMs = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        const long long leftMs = kRestoreBoundSeconds * 1000LL - spentMs;
        if (leftMs <= 0) return;
        pollfd p{done, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(leftMs));
        if (ready != 0 && !(ready < 0 && errno == EINTR)) return;
    }
}

size_t FatalIndex(int signal) {
    for (size_t i = 0; i < kFatalSignalCount; ++i)
        if (kFatalSignals[i] == signal) return i;
    return 0;
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    RestoreFromSignalHandler();
    // Then the signal ends the process as it would have: through what was there before (the
    // default action with its core, or a sanitizer's report). A fault of the code comes again as soon
    // as this handler returns; a signal that was sent (abort, kill, raise) is sent again, to come
    // when it returns.
    sigaction(signal, &previousFatal[FatalIndex(signal)], nullptr);
    if (info == nullptr || info->si_code <= 0 || signal == SIGABRT)
        syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), signal);
    errno = savedErrno;
}

void OnExit() {
    if (guarded.load()) RestorePendingDisplayMode();
}

void StartRestorer() {
    if (pipe2(restorerPipes, O_CLOEXEC) != 0) return;
    if (pipe2(restorerPipes + 2, O_CLOEXEC) != 0) {
        close(restorerPipes[0]);
        close(restorerPipes[1]);
        restorerPipes[0] = restorerPipes[1] = -1;
        return;
    }
    // Signals for the process go to the program's other threads; this one takes only its own faults.
    sigset_t all, before;
    sigfillset(&all);
    for (const int signal : kFatalSignals) sigdelset(&all, signal);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        restorer = new std::thread(RestorerMain, restorerPipes[0], restorerPipes[3]);
    } catch (...) {
        // Without it a crash by signal ends the process as before, the mode not given back.
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (restorer == nullptr) return;
    restoreAsk.store(restorerPipes[1]);
    restoreDone.store(restorerPipes[2]);
}

void StopRestorer() {
    restoreAsk.store(-1);
    restoreDone.store(-1);
    if (restorer != nullptr) {
        const char end = 0;
        [[maybe_unused]] const ssize_t written = write(restorerPipes[1], &end, 1);
        restorer->join();
        delete restorer;
        restorer = nullptr;
    }
    restorerThread.store(0);
    for (int& fd : restorerPipes) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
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
    StartRestorer();
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        stack_t own{};
        own.ss_sp = handlerStack;
        own.ss_size = sizeof handlerStack;
        ownHandlerStack = sigaltstack(&own, nullptr) == 0;
    }
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kFatalSignalCount; ++i) sigaction(kFatalSignals[i], &action, &previousFatal[i]);
    guarded.store(true);
}

DisplayRestoreGuard::~DisplayRestoreGuard() {
    guarded.store(false);
    for (size_t i = 0; i < kFatalSignalCount; ++i) sigaction(kFatalSignals[i], &previousFatal[i], nullptr);
    StopRestorer();
    if (ownHandlerStack) {
        stack_t none{};
        none.ss_flags = SS_DISABLE;
        sigaltstack(&none, nullptr);
        ownHandlerStack = false;
    }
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
