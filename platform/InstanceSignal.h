#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <sys/types.h>

// How a second start of the program finds the running client and wakes it: the running client's
// main window listens under its window class name; the second start signals that name. The
// channel is a Unix socket file named from the class name in the user's private runtime folder,
// beside the lock files (PrivateRuntimeFolder): no other user can make, take or reach it. Each
// side still checks the other: a start signals only a socket file of this user, and the listener
// drops a peer of another user unanswered (and any bytes that are not one well-formed signal).
namespace morvek::platform {

// Longest class name a channel can be named from.
constexpr size_t kMaxInstanceClassName = 64;
// How long either side waits for the other's bytes before giving up on the connection: a running
// client answers a wake-up at once, so a player's second start does not wait long for a hung one.
constexpr int kInstancePeerWaitMs = 2000;

class InstanceListener {
public:
    // The callback runs on the listener's own thread with the message number of each signal taken;
    // it should only post (MessageLoop::PostMessage is safe from any thread). Throws a clear error
    // when the name is empty, too long or holds a '/', when there is no private folder, or when
    // another listener of this user already has it; the file of one that ended without removing it
    // is taken over. peerWaitMs: how long a connection may keep its signal's bytes back before it
    // is dropped.
    InstanceListener(const std::string& className, std::function<void(uint32_t message)> callback,
                     int peerWaitMs = kInstancePeerWaitMs);
    // Stops and joins the thread; a signal arriving after that finds no listener.
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

private:
    void ThreadMain();
    void Serve(int connection);

    std::string path_;
    ino_t file_ = 0;  // the socket file this listener made: removed at the end only while it is there
    int socket_ = -1;
    int stop_ = -1;  // eventfd that ends the thread
    const int peerWaitMs_;
    std::function<void(uint32_t)> callback_;
    std::thread thread_;
};

// The socket file a class name listens under for this user (see InstanceListener for the errors).
std::string InstanceChannelPath(const std::string& className);

// Starts listening under the class name (see InstanceListener).
std::unique_ptr<InstanceListener> Listen(const std::string& className, std::function<void(uint32_t message)> callback,
                                         int peerWaitMs = kInstancePeerWaitMs);

// Sends the message to the listener of this user under the class name: true when one took it (it
// answers once its callback has run), false when none listens, when the socket there is not this
// user's (one debug-output line says so) or when it did not answer within peerWaitMs.
bool Signal(const std::string& className, uint32_t message, int peerWaitMs = kInstancePeerWaitMs);

}  // namespace morvek::platform
