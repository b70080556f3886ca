/*
 * Lets a second start of the program hand a message number to the running client over a Unix
 * stream socket in the private runtime folder. InstanceListener binds the socket, taking over a
 * stale file of this user when nothing answers on it. One thread then polls an eventfd and the
 * socket and serves each connection in turn: it checks the peer's user, reads an eight-byte frame,
 * runs the callback and answers one byte. Signal checks that the file is a socket of this user,
 * connects, checks the listener's user, sends the frame and reports true only when that answer
 * byte arrives in time. The destructor wakes the thread through the eventfd, joins it and removes
 * the socket file only while it is still the one this listener made.
 */
#include "platform/InstanceSignal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/DebugOutput.h"
#include "platform/NamedMutex.h"

namespace morvek::platform {
namespace {

// A signal on the wire: these four bytes, then the message number, little-endian.
constexpr char kMagic[4] = {'M', 'V', 'K', 'S'};
// Four magic bytes plus a four-byte message number.
constexpr size_t kFrameSize = 8;
// The single byte a listener sends back once the callback has run; Signal counts a message as
// taken only on this byte.
constexpr char kTaken = 'A';

socklen_t ChannelAddress(const std::string& className, sockaddr_un& address) {
    const std::string path = InstanceChannelPath(className);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        throw std::invalid_argument("The instance channel's path is too long: " + path);
    std::memcpy(address.sun_path, path.data(), path.size());
    // The length covers the path and its terminating zero, which the memset leaves in place; the
    // size check above keeps that zero inside sun_path.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
}

// A socket file of this user, as a start may signal and a listener may take over.
bool IsOwnSocketFile(const std::string& path, ino_t* file = nullptr) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link to a socket is not taken for one; ownership
    // is checked against the effective user.
    if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != geteuid()) return false;
    if (file != nullptr) *file = info.st_ino;
    return true;
}

// Reads exactly size bytes unless the peer is silent for waitMs, closes or sends more.
bool ReadExactly(int fd, char* data, size_t size, int waitMs) {
    size_t got = 0;
    while (got < size) {
        pollfd p{fd, POLLIN, 0};
        // Each poll waits up to waitMs afresh, so waitMs bounds every silence rather than the
        // whole read, and a negative waitMs waits without limit; a timeout or error ends the read,
        // as recv returning 0 (peer closed) does.
        const int ready = poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = recv(fd, data + got, size - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// The user of the process at the other end (on the asking side: the one that listens); false when
// the system does not say.
bool PeerUser(int connection, uid_t& user) {
    ucred peer{};
    socklen_t length = sizeof peer;
    // A failed call or a short answer leaves the user unknown.
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer) return false;
    user = peer.uid;
    return true;
}

bool SameUser(int connection) {
    uid_t user = 0;
    // A peer whose user cannot be read counts as another user.
    return PeerUser(connection, user) && user == getuid();
}

}  // namespace

std::string InstanceChannelPath(const std::string& className) {
    // Rejecting '/' keeps the file inside the folder: "Main" gives the folder followed by
    // "/morvek-instance-Main.sock".
    if (className.empty() || className.size() > kMaxInstanceClassName || className.find('/') != std::string::npos)
        throw std::invalid_argument("Instance class name empty, holding a '/' or longer than " +
                                    std::to_string(kMaxInstanceClassName) + " bytes");
    const std::string folder = PrivateRuntimeFolder();
    if (folder.empty()) throw std::runtime_error("No private runtime folder for the instance channel");
    return folder + "/morvek-instance-" + className + ".sock";
}

InstanceListener::InstanceListener(const std::string& className, std::function<void(uint32_t)> callback, int peerWaitMs)
    : peerWaitMs_(peerWaitMs), callback_(std::move(callback)) {
    sockaddr_un address{};
    const socklen_t length = ChannelAddress(className, address);
    socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) throw std::runtime_error(std::string("Cannot make the instance socket: ") + strerror(errno));
    path_ = address.sun_path;
    bool bound = bind(socket_, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    // Only an address held by a socket file of this user is probed for a live listener; any other
    // bind failure goes on to the error below.
    if (!bound && errno == EADDRINUSE && IsOwnSocketFile(path_)) {
        // Left by a client that ended without removing it, unless one still listens there.
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool alive = probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        if (probe >= 0) close(probe);
        if (alive) {
            // Sets EADDRINUSE again as the reason the error below reports, whatever the probe's
            // calls left in errno.
            errno = EADDRINUSE;
        } else if (unlink(path_.c_str()) == 0) {
            bound = bind(socket_, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        }
    }
    // A backlog of 4 lets a few starts wait while one connection is served; reading the file back
    // records its inode in file_ for the destructor.
    if (!bound || listen(socket_, 4) != 0 || !IsOwnSocketFile(path_, &file_)) {
        // The message is taken before close, which may overwrite errno.
        const std::string error = strerror(errno);
        close(socket_);
        throw std::runtime_error("Cannot listen for a second start (" + className + "): " + error);
    }
    stop_ = eventfd(0, EFD_CLOEXEC);
    if (stop_ < 0) {
        close(socket_);
        throw std::runtime_error(std::string("Cannot make the instance listener's stop event: ") + strerror(errno));
    }
    // The thread starts only after every descriptor it polls is open, and a throw above leaves no
    // thread to join.
    thread_ = std::thread([this] { ThreadMain(); });
}

InstanceListener::~InstanceListener() {
    const uint64_t one = 1;
    // Adding 1 to the eventfd makes it readable, which ends ThreadMain's poll.
    [[maybe_unused]] const ssize_t written = write(stop_, &one, sizeof one);
    // Joining before the descriptors close keeps the thread from polling a closed one.
    thread_.join();
    ino_t file = 0;
    // The inode check leaves alone a socket file that another listener made at the same path after
    // taking this one over.
    if (IsOwnSocketFile(path_, &file) && file == file_) unlink(path_.c_str());
    close(socket_);
    close(stop_);
}

void InstanceListener::ThreadMain() {
    for (;;) {
        pollfd p[2] = {{stop_, POLLIN, 0}, {socket_, POLLIN, 0}};
        // Waits without limit; any poll failure other than an interrupt ends the thread.
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop event is checked first, so it ends the thread even with connections waiting.
        if (p[0].revents != 0) return;
        if ((p[1].revents & POLLIN) == 0) continue;
        const int connection = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        // Connections are served one at a time, so a silent peer holds up the next one for up to
        // peerWaitMs per silence.
        Serve(connection);
        close(connection);
    }
}

void InstanceListener::Serve(int connection) {
    if (!SameUser(connection)) {
        DebugOutput("Instance signal from another user dropped");
        return;
    }
    char frame[kFrameSize];
    // A short frame or wrong magic gets no answer, so the signaller's wait ends in false.
    if (!ReadExactly(connection, frame, kFrameSize, peerWaitMs_) || std::memcmp(frame, kMagic, sizeof kMagic) != 0) {
        DebugOutput("Malformed instance signal dropped");
        return;
    }
    uint32_t message = 0;
    // Bytes 4 to 7 are read as little-endian: 04 03 02 01 gives 0x01020304.
    for (int i = 3; i >= 0; --i) message = (message << 8) | static_cast<uint8_t>(frame[4 + i]);
    if (callback_) callback_(message);
    // The answer goes after the callback, so a true from Signal means it ran; MSG_NOSIGNAL keeps a
    // departed peer from raising SIGPIPE.
    send(connection, &kTaken, 1, MSG_NOSIGNAL);
}

std::unique_ptr<InstanceListener> Listen(const std::string& className, std::function<void(uint32_t)> callback,
                                         int peerWaitMs) {
    return std::make_unique<InstanceListener>(className, std::move(callback), peerWaitMs);
}

bool Signal(const std::string& className, uint32_t message, int peerWaitMs) {
    sockaddr_un address{};
    const socklen_t length = ChannelAddress(className, address);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A listener whose backlog is full keeps a connect waiting until it accepts: no longer than an
    // answer may take.
    if (peerWaitMs > 0) {
        // Milliseconds are split into seconds and microseconds: 2500 becomes 2 s and 500000 µs.
        const timeval bound{peerWaitMs / 1000, (peerWaitMs % 1000) * 1000};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    }
    bool taken = false;
    // A missing file fails quietly, since nobody listens there; an existing file that is not this
    // user's socket is logged and never connected to.
    if (!IsOwnSocketFile(address.sun_path)) {
        struct stat info {};
        if (lstat(address.sun_path, &info) == 0)
            DebugOutput(std::string("The instance channel ") + address.sun_path + " is not a socket of this user");
    } else if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        uid_t holder = 0;
        // On the connecting side SO_PEERCRED names the user of the listening process.
        const bool known = PeerUser(fd, holder);
        if (known && holder == getuid()) {
            char frame[kFrameSize];
            std::memcpy(frame, kMagic, sizeof kMagic);
            // Lowest byte first: 0x01020304 is sent as 04 03 02 01.
            for (int i = 0; i < 4; ++i) frame[4 + i] = static_cast<char>((message >> (8 * i)) & 0xFF);
            char answer = 0;
            // True only when all eight bytes went out and the single answer byte is kTaken within
            // peerWaitMs.
            taken = send(fd, frame, kFrameSize, MSG_NOSIGNAL) == static_cast<ssize_t>(kFrameSize) &&
                    ReadExactly(fd, &answer, 1, peerWaitMs) && answer == kTaken;
        } else {
            // Only a client of this user counts; anything else is sent nothing to answer.
            DebugOutput(std::string("The instance channel ") + address.sun_path + " is held by a program of " +
                        (known ? "user " + std::to_string(holder) : std::string("an unknown user")) +
                        ": no client of this user listens there");
        }
    }
    close(fd);
    return taken;
}

}  // namespace morvek::platform
