/*
 * Opens a TCP listener on loopback with a port the system picks. Accept waits in poll on the
 * listener and an eventfd until a client arrives, the deadline passes or Stop writes to the
 * eventfd.
 */
#include "tools/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace morvek::tools {

// Port 0 in the zeroed address lets bind pick a free port, and getsockname reads it back; any step
// failing throws.
LoopbackListener::LoopbackListener()
    : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)), wakeFd_(eventfd(0, EFD_CLOEXEC)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || wakeFd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    close(fd_);
    close(wakeFd_);
}

int LoopbackListener::Accept(platform::Deadline deadline) {
    while (!stopped_) {
        // Rounded up, so a deadline under a millisecond away still waits 1 ms instead of spinning;
        // the remaining time is recomputed every pass.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return -1;
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        // A timeout, a poll error or a wake from Stop goes back to the loop, which then sees
        // stopped_ or the deadline. A failed nonblocking accept4 also just retries.
        if (poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), INT_MAX))) <= 0 || fds[1].revents != 0)
            continue;
        const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) return client;
    }
    return -1;
}

bool LoopbackListener::Pending() const {
    pollfd fd{fd_, POLLIN, 0};
    // A zero timeout only checks readiness; nothing is accepted.
    return poll(&fd, 1, 0) > 0;
}

void LoopbackListener::Stop() {
    // The flag is set before the wake, so the woken Accept finds it set.
    stopped_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

}  // namespace morvek::tools
