#pragma once

// A program of another user listening on a Unix socket: a child process that drops root for uid
// 65534 (nobody) and listens at a name of the abstract namespace (which has no owner), or at a
// path when the name begins with '/'. Only root can make one; the tests that use it skip otherwise.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace morvek::test {

constexpr uid_t kOtherUser = 65534;

class OtherUserListener {
public:
    enum class Kind {
        Answers,      // takes every connection, reads a signal's eight bytes and answers 'A'
        Silent,       // takes every connection and never answers
        FullBacklog,  // takes no connection, and its one-place backlog is full already
    };

    // Returns once the child listens under `name` (an abstract one without its leading NUL);
    // Listening() is false when it could not (as where that user may not make a file).
    OtherUserListener(const std::string& name, Kind kind) {
        int ready[2], control[2], report[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        if (::pipe2(control, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(control[1]);
            ::close(report[0]);
            Serve(name, kind, ready[1], control[0], report[1]);
        }
        ::close(ready[1]);
        ::close(control[0]);
        ::close(report[1]);
        control_ = control[1];
        report_ = report[0];
        char byte = 0;
        listening_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~OtherUserListener() { Finish(); }
    OtherUserListener(const OtherUserListener&) = delete;
    OtherUserListener& operator=(const OtherUserListener&) = delete;

    bool Listening() const { return listening_; }

    // Ends the child (its name is free then): the bytes that its connections sent it.
    uint64_t Finish() {
        if (child_ <= 0) return received_;
        ::close(control_);
        uint64_t received = 0;
        if (::read(report_, &received, sizeof received) == static_cast<ssize_t>(sizeof received)) received_ = received;
        ::close(report_);
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
        return received_;
    }

private:
    // The child: only system calls from here on, as after a fork of a process with threads.
    [[noreturn]] static void Serve(const std::string& name, Kind kind, int ready, int control, int report) {
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(3);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const bool path = !name.empty() && name[0] == '/';
        if (name.size() + 1 >= sizeof address.sun_path) ::_exit(8);
        std::memcpy(address.sun_path + (path ? 0 : 1), name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), length) != 0) ::_exit(4);
        if (::listen(listener, kind == Kind::FullBacklog ? 0 : 4) != 0) ::_exit(5);
        if (kind == Kind::FullBacklog) {
            // The one place of the backlog, taken by the child itself.
            const int own = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(own, reinterpret_cast<const sockaddr*>(&address), length) != 0) ::_exit(6);
        }
        const char one = 'R';
        if (::write(ready, &one, 1) != 1) ::_exit(7);
        constexpr int kMaxConnections = 16;
        pollfd fds[2 + kMaxConnections] = {};
        fds[0] = {control, POLLIN, 0};
        fds[1] = {kind == Kind::FullBacklog ? -1 : listener, POLLIN, 0};
        int count = 2;
        uint64_t received = 0;
        for (;;) {
            if (::poll(fds, static_cast<nfds_t>(count), -1) < 0) continue;
            if (fds[0].revents != 0) break;  // the test ends it
            if ((fds[1].revents & POLLIN) != 0 && count < 2 + kMaxConnections) {
                const int connection = ::accept(listener, nullptr, nullptr);
                if (connection >= 0) fds[count++] = {connection, POLLIN, 0};
            }
            for (int i = 2; i < count; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                char bytes[64];
                const ssize_t n = ::recv(fds[i].fd, bytes, sizeof bytes, 0);
                if (n <= 0) {
                    ::close(fds[i].fd);
                    fds[i].fd = -1;
                    continue;
                }
                received += static_cast<uint64_t>(n);
                if (kind == Kind::Answers) {
                    const char answer = 'A';
                    ::send(fds[i].fd, &answer, 1, MSG_NOSIGNAL);
                }
            }
        }
        [[maybe_unused]] const ssize_t written = ::write(report, &received, sizeof received);
        ::_exit(0);
    }

    pid_t child_ = -1;
    int control_ = -1;
    int report_ = -1;
    bool listening_ = false;
    uint64_t received_ = 0;
};

}  // namespace morvek::test
