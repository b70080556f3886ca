#pragma once

#include <functional>
#include <thread>

// The termination requests of the desktop session and the terminal (SIGTERM, SIGINT) become a
// message to the main form instead of killing the process between two steps of its exit.
namespace morvek::platform {

// Blocks SIGINT and SIGTERM in the calling thread. The program entry calls it first, before any
// thread starts, so every thread inherits the mask and only the watcher below takes them.
void BlockTerminationSignals();

class TerminationSignalWatcher {
public:
    // The callback runs on the watcher's own thread with the signal's number each time one arrives;
    // it should only post. The signals must already be blocked (BlockTerminationSignals).
    explicit TerminationSignalWatcher(std::function<void(int signal)> callback);
    ~TerminationSignalWatcher();
    TerminationSignalWatcher(const TerminationSignalWatcher&) = delete;
    TerminationSignalWatcher& operator=(const TerminationSignalWatcher&) = delete;

private:
    void ThreadMain();

    int signals_ = -1;  // signalfd of SIGINT and SIGTERM
    int stop_ = -1;     // eventfd that ends the thread
    std::function<void(int)> callback_;
    std::thread thread_;
};

}  // namespace morvek::platform
