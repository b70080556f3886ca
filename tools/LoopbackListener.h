#pragma once

#include <atomic>

#include "platform/TcpClient.h"

namespace morvek::tools {

// A listening socket on 127.0.0.1 with a port the system picks; Stop() from any thread ends a
// waiting Accept.
class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return port_; }
    // The accepted socket, or -1 once stopped or past the deadline.
    int Accept(platform::Deadline deadline);
    void Stop();
    bool Stopped() const { return stopped_; }
    // Whether a connection waits to be accepted.
    bool Pending() const;

private:
    int fd_;
    int wakeFd_;
    int port_ = 0;
    std::atomic<bool> stopped_{false};
};

}  // namespace morvek::tools
