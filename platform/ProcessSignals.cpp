/*
 * Turns SIGINT and SIGTERM into callbacks on a thread of the watcher's own. The thread polls a
 * signalfd for the signals and an eventfd for stopping; the destructor signals the eventfd and
 * joins the thread before closing both descriptors.
 */
#include "platform/ProcessSignals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

namespace morvek::platform {
namespace {

sigset_t TerminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void BlockTerminationSignals() {
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignalWatcher::TerminationSignalWatcher(std::function<void(int)> callback) : callback_(std::move(callback)) {
    const sigset_t set = TerminationSet();
    // A signalfd only receives signals that are blocked, so BlockTerminationSignals must have run
    // in every thread first.
    signals_ = signalfd(-1, &set, SFD_CLOEXEC);
    if (signals_ < 0) throw std::runtime_error(std::string("Cannot watch the termination signals: ") + strerror(errno));
    stop_ = eventfd(0, EFD_CLOEXEC);
    if (stop_ < 0) {
        close(signals_);
        throw std::runtime_error(std::string("Cannot make the signal watcher's stop event: ") + strerror(errno));
    }
    thread_ = std::thread([this] { ThreadMain(); });
}

TerminationSignalWatcher::~TerminationSignalWatcher() {
    const uint64_t one = 1;
    // The write makes the eventfd readable, waking the poll below, which ends the thread's loop.
    [[maybe_unused]] const ssize_t written = write(stop_, &one, sizeof one);
    thread_.join();
    close(signals_);
    close(stop_);
}

void TerminationSignalWatcher::ThreadMain() {
    for (;;) {
        pollfd p[2] = {{stop_, POLLIN, 0}, {signals_, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A stop request wins even when a signal is pending at the same time.
        if (p[0].revents != 0) return;
        signalfd_siginfo info{};
        if (read(signals_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
        if (callback_) callback_(static_cast<int>(info.ssi_signo));
    }
}

}  // namespace morvek::platform
