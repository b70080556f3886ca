/*
 * Runs blocking-style IPv4 connections on non-blocking sockets. Every wait polls the socket
 * together with the client's own event fd, so a deadline or Stop() ends it. Connect resolves the
 * name on a detached thread, connects, then drives a SOCKS 4 or 5 handshake through the same
 * ReadExact and WriteAll used for payload. A process-wide registry of live clients and a growing
 * activity counter serve AllTcpClientsSettled, and each state change that probe reads bumps the
 * counter.
 */
#include "platform/TcpClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/sockios.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace morvek::platform {
namespace {

// The English text whatever the locale, so that error texts stay ASCII.
std::string ErrorText(int error) {
    const char* text = strerrordesc_np(error);
    return text != nullptr ? text : "Error " + std::to_string(error);
}

// Reads errno at the throw, so it must come straight after the failing call, before anything that
// may reset errno.
[[noreturn]] void ThrowErrno() { throw TcpError(ErrorText(errno)); }

int MakeEventFd() {
    // Non-blocking, so a write to a full counter fails rather than blocks; the fd is only polled
    // for readability, never read.
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) ThrowErrno();
    return fd;
}

// Nothing reads the counter back, so once signalled the fd stays readable and every later poll on
// it returns at once; a failed write is ignored.
void Signal(int eventFd) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(eventFd, &one, sizeof one);
}

void CheckPort(int port) {
    if (port < 1 || port > 65535) throw TcpError("Invalid port " + std::to_string(port));
}

bool ParseDottedIPv4(const std::string& host, in_addr& address) {
    return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

// A name lookup runs on a thread of its own, since getaddrinfo cannot be bounded or stopped; the
// caller waits on the event fd with its deadline and stop signal, and whoever ends last frees this.
struct Lookup {
    std::mutex mutex;
    int status = 0;
    in_addr address{};
    int eventFd = MakeEventFd();
    ~Lookup() { close(eventFd); }
};

std::string PortBytes(int port) { return {static_cast<char>(port >> 8), static_cast<char>(port & 0xFF)}; }

std::string AddressBytes(const in_addr& address) {
    return std::string(reinterpret_cast<const char*>(&address.s_addr), 4);
}

// Every live TcpClient, for the settling probe; the lock also keeps a socket from being closed
// while the probe looks at it. Never freed: a connection thread may end after the statics at exit.
struct Registry {
    std::mutex mutex;
    std::vector<TcpClient*> clients;
};
Registry& Clients() {
    static Registry& registry = *new Registry;
    return registry;
}

struct Activity {
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t count = 0;
};
Activity& TheActivity() {
    static Activity& activity = *new Activity;
    return activity;
}

// Counts the probe's view up for its time on the stack: a connect in progress, a read waiting.
class Counted {
public:
    // Both the increment and the decrement change TcpActivity(), so the probe sees a wait start as
    // well as end.
    explicit Counted(std::atomic<int>& count) : count_(count) {
        ++count_;
        NoteTcpActivity();
    }
    ~Counted() {
        --count_;
        NoteTcpActivity();
    }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

private:
    std::atomic<int>& count_;
};

}  // namespace

TcpClient::TcpClient() : wakeFd_(MakeEventFd()) {
    std::lock_guard lock(Clients().mutex);
    Clients().clients.push_back(this);
}

TcpClient::TcpClient(int connectedSocket) : TcpClient() {
    // Reads and writes rely on EAGAIN and poll to keep deadlines and Stop(); an adopted blocking
    // descriptor would wait inside recv or send instead.
    fcntl(connectedSocket, F_SETFL, fcntl(connectedSocket, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    setsockopt(connectedSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fd_ = connectedSocket;
}

TcpClient::~TcpClient() {
    {
        std::lock_guard lock(Clients().mutex);
        std::vector<TcpClient*>& clients = Clients().clients;
        clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
        // Closed under the registry lock, after leaving the list, so the probe never ioctls or
        // polls a descriptor number the system may already reuse.
        if (fd_ >= 0) close(fd_);
    }
    close(wakeFd_);
    NoteTcpActivity();
}

void TcpClient::Stop() {
    // Flag first, then fd_ is read: a ConnectSocket racing with this either finds the flag or has
    // its socket shut down here.
    stopped_ = true;
    Signal(wakeFd_);
    const int fd = fd_;
    // shutdown, not close: blocked recv and send return at once while the descriptor number stays
    // owned until the destructor.
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
    NoteTcpActivity();
}

void TcpClient::SetParked(bool parked) {
    parked_ = parked;
    NoteTcpActivity();
}

void TcpClient::WaitFor(int fd, short events, Deadline deadline) const {
    for (;;) {
        if (stopped_) throw TcpError("Connection stopped");
        int timeout = -1;
        if (deadline != kNoDeadline) {
            // Rounded up, so 0.3 ms left polls for 1 ms rather than 0, and capped at INT_MAX for
            // poll's int.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) throw TcpError("Connection timed out");
            timeout = static_cast<int>(std::min<long long>(left.count(), INT_MAX));
        }
        pollfd fds[2] = {{fd, events, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, timeout) < 0) {
            if (errno == EINTR) continue;
            ThrowErrno();
        }
        // The wake fd is checked first, so a stop wins even when the socket is ready too.
        if (fds[1].revents != 0) throw TcpError("Connection stopped");
        // Any event, POLLERR or POLLHUP included, returns; the caller's next recv, send or
        // SO_ERROR reports what happened. A poll timeout loops back and throws as timed out.
        if (fds[0].revents != 0) return;
    }
}

int TcpClient::Socket() const {
    if (stopped_) throw TcpError("Connection stopped");
    const int fd = fd_;
    if (fd < 0) throw TcpError("Not connected");
    return fd;
}

std::string ResolveHostIPv4(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    // An empty host returns empty without a lookup; this call has no deadline and blocks as long
    // as getaddrinfo does.
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0) return {};
    std::string text;
    if (result != nullptr) {
        const auto* bytes =
            reinterpret_cast<const uint8_t*>(&reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr);
        text = std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
               std::to_string(bytes[3]);
        freeaddrinfo(result);
    }
    return text;
}

in_addr TcpClient::Resolve(const std::string& host, Deadline deadline) const {
    in_addr address{};
    if (ParseDottedIPv4(host, address)) return address;
    // Shared with the thread: if the wait below throws, the thread still holds its copy, and
    // whichever owner ends last closes the event fd.
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host] {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* result = nullptr;
        const int status = getaddrinfo(host.c_str(), nullptr, &hints, &result);
        {
            std::lock_guard lock(lookup->mutex);
            lookup->status = status;
            if (status == 0) lookup->address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
        }
        if (result != nullptr) freeaddrinfo(result);
        Signal(lookup->eventFd);
    }).detach();
    // Waiting through WaitFor lets the client's deadline and Stop() end the lookup wait too; the
    // thread then finishes unobserved.
    WaitFor(lookup->eventFd, POLLIN, deadline);
    std::lock_guard lock(lookup->mutex);
    if (lookup->status != 0) throw TcpError("Cannot resolve " + host + ": " + gai_strerror(lookup->status));
    return lookup->address;
}

void TcpClient::ConnectSocket(const in_addr& address, int port, Deadline deadline) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) ThrowErrno();
    {
        std::lock_guard lock(Clients().mutex);
        // Swapped under the registry lock so the probe never touches a socket after it is closed;
        // a reconnect closes the earlier socket here.
        const int old = fd_.exchange(fd);
        if (old >= 0) close(old);
    }
    // Stop() reads fd_ after setting the flag, so one of the two sees the other.
    if (stopped_) throw TcpError("Connection stopped");
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    target.sin_addr = address;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return;
    if (errno != EINPROGRESS) ThrowErrno();
    WaitFor(fd, POLLOUT, deadline);
    int error = 0;
    socklen_t size = sizeof error;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    // SO_ERROR holds the outcome, e.g. ECONNREFUSED's text. On any throw the socket stays in fd_
    // until the destructor or the next connect closes it.
    if (error != 0) throw TcpError(ErrorText(error));
}

void TcpClient::Connect(const std::string& host, int port, const SocksOptions& socks, Deadline deadline) {
    // connecting_ stays raised for the whole call, proxy handshake included, so no settling probe
    // succeeds before it returns or throws.
    const Counted connecting(connecting_);
    CheckPort(port);
    if (!socks.Enabled) {
        ConnectSocket(Resolve(host, deadline), port, deadline);
        return;
    }
    CheckPort(socks.Port);
    ConnectSocket(Resolve(socks.Host, deadline), socks.Port, deadline);
    if (socks.Version == 4)
        Socks4(host, port, socks, deadline);
    else
        Socks5(host, port, socks, deadline);
}

// 04 01 port IPv4 userid 00, the target resolved here; the reply's second byte must be 0x5A.
void TcpClient::Socks4(const std::string& host, int port, const SocksOptions& socks, Deadline deadline) {
    const std::string userId = socks.Authentication ? socks.UserName : "";
    // A NUL would end the user id field early, so it is refused.
    if (userId.find('\0') != std::string::npos) throw TcpError("Invalid SOCKS4 user name");
    // Braces make a byte list: std::string{4, 1} is the two bytes 04 01. SOCKS 4 takes an address,
    // so the target is resolved here.
    WriteAll(std::string{4, 1} + PortBytes(port) + AddressBytes(Resolve(host, deadline)) + userId + '\0', deadline);
    const std::string reply = ReadExact(8, deadline);
    if (static_cast<uint8_t>(reply[1]) != 0x5A)
        throw TcpError("SOCKS4 request rejected (" + std::to_string(static_cast<uint8_t>(reply[1])) + ")");
}

// Method 00, plus 02 (user name and password, RFC 1929) with authentication; the target as a
// dotted IPv4 address or as a name for the proxy to resolve.
void TcpClient::Socks5(const std::string& host, int port, const SocksOptions& socks, Deadline deadline) {
    const auto shortText = [](const std::string& text, const char* what) {
        if (text.size() > 255) throw TcpError(std::string("SOCKS5 ") + what + " too long");
        return static_cast<char>(text.size()) + text;
    };
    const auto expectVersion = [](const std::string& reply, char version) {
        if (reply[0] != version) throw TcpError("Malformed SOCKS5 reply");
    };
    WriteAll(socks.Authentication ? std::string{5, 2, 0, 2} : std::string{5, 1, 0}, deadline);
    std::string reply = ReadExact(2, deadline);
    expectVersion(reply, 5);
    // Method 02 counts only when offered; otherwise it, like 0xFF, falls to the error below.
    if (reply[1] == 2 && socks.Authentication) {
        WriteAll('\x01' + shortText(socks.UserName, "user name") + shortText(socks.Password, "password"), deadline);
        reply = ReadExact(2, deadline);
        expectVersion(reply, 1);
        if (reply[1] != 0) throw TcpError("SOCKS5 authentication failed");
    } else if (reply[1] != 0) {
        throw TcpError("SOCKS5 proxy accepts none of the offered methods");
    }
    in_addr address{};
    const std::string target =
        ParseDottedIPv4(host, address) ? '\x01' + AddressBytes(address) : '\x03' + shortText(host, "host name");
    WriteAll(std::string{5, 1, 0} + target + PortBytes(port), deadline);
    reply = ReadExact(4, deadline);
    expectVersion(reply, 5);
    if (reply[1] != 0) throw TcpError("SOCKS5 request failed (" + std::to_string(static_cast<uint8_t>(reply[1])) + ")");
    // The bound address is drained by its type so the next read starts at payload: 4+2 for IPv4, a
    // length byte then name plus 2 (length 9 reads 11 more), 16+2 for IPv6.
    switch (reply[3]) {
        case 1: ReadExact(4 + 2, deadline); break;
        case 3: ReadExact(static_cast<uint8_t>(ReadExact(1, deadline)[0]) + 2u, deadline); break;
        case 4: ReadExact(16 + 2, deadline); break;
        default: throw TcpError("Malformed SOCKS5 reply");
    }
}

std::string TcpClient::ReadSome(size_t max, Deadline deadline) {
    // At least one byte: a zero-length recv returns 0, which would read as the peer closing.
    std::string data(std::max<size_t>(max, 1), '\0');
    try {
        for (;;) {
            const int fd = Socket();
            const ssize_t n = recv(fd, data.data(), data.size(), 0);
            if (n > 0) {
                data.resize(static_cast<size_t>(n));
                return data;
            }
            if (n == 0) throw TcpClosed();
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // readWaits_ is raised only while poll waits, the state the probe calls a read
                // waiting.
                const Counted waiting(readWaits_);
                WaitFor(fd, POLLIN, deadline);
            } else if (errno != EINTR) {
                ThrowErrno();
            }
        }
    } catch (const TcpError&) {
        // Any TcpError, a timeout or stop as well as a close, marks the connection ended, which
        // the probe counts as settled.
        ended_ = true;
        NoteTcpActivity();
        throw;
    }
}

std::string TcpClient::ReadExact(size_t n, Deadline deadline) {
    std::string data;
    data.reserve(n);
    while (data.size() < n) data += ReadSome(n - data.size(), deadline);
    return data;
}

void TcpClient::WriteAll(const std::string& data, Deadline deadline) {
    size_t sent = 0;
    while (sent < data.size()) {
        const int fd = Socket();
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of SIGPIPE. A write error
        // does not set ended_.
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n >= 0)
            sent += static_cast<size_t>(n);
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            WaitFor(fd, POLLOUT, deadline);
        else if (errno != EINTR)
            ThrowErrno();
    }
}

bool AllTcpClientsSettled() {
    std::lock_guard lock(Clients().mutex);
    std::vector<TcpClient*> open;
    for (TcpClient* client : Clients().clients) {
        if (client->connecting_ > 0) return false;
        if (client->fd_ >= 0 && !client->stopped_ && !client->ended_) open.push_back(client);
    }
    // First what is still to be sent everywhere, then what has arrived: a byte sent after its
    // receiver was looked at would otherwise pass unseen.
    for (TcpClient* client : open) {
        int unsent = 0;
        // SIOCOUTQNSD gives bytes queued but not yet sent; a failing ioctl counts as none.
        if (ioctl(client->fd_, SIOCOUTQNSD, &unsent) == 0 && unsent > 0) return false;
    }
    for (TcpClient* client : open) {
        if (client->parked_) continue;
        if (client->readWaits_ == 0) return false;
        pollfd fd{client->fd_, POLLIN | POLLRDHUP, 0};
        // A zero-timeout poll: any data, hang-up, half-close (POLLRDHUP) or error means not
        // settled.
        if (poll(&fd, 1, 0) != 0) return false;
    }
    return true;
}

uint64_t TcpActivity() {
    std::lock_guard lock(TheActivity().mutex);
    return TheActivity().count;
}

void NoteTcpActivity() {
    {
        std::lock_guard lock(TheActivity().mutex);
        ++TheActivity().count;
    }
    TheActivity().changed.notify_all();
}

void WaitForTcpActivity(uint64_t seen, std::chrono::milliseconds bound) {
    std::unique_lock lock(TheActivity().mutex);
    TheActivity().changed.wait_for(lock, bound, [&] { return TheActivity().count != seen; });
}

}  // namespace morvek::platform
