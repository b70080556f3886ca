#pragma once

#include <atomic>
#include <condition_variable>  // also std::chrono: <chrono> itself cannot be compiled to GBK
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <netinet/in.h>

namespace morvek::platform {

// A failed lookup, connect, proxy handshake, read or write; the text is plain ASCII.
class TcpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The peer closed the connection.
class TcpClosed : public TcpError {
public:
    TcpClosed() : TcpError("Connection closed") {}
};

struct SocksOptions {
    bool Enabled = false;
    std::string Host;
    int Port = 0;
    int Version = 5;  // 4 selects SOCKS 4, any other value SOCKS 5
    bool Authentication = false;
    std::string UserName;
    std::string Password;
};

// The first IPv4 address of host as "%d.%d.%d.%d"; empty when the name cannot be resolved.
std::string ResolveHostIPv4(const std::string& host);

using Deadline = std::chrono::steady_clock::time_point;
inline constexpr Deadline kNoDeadline = Deadline::max();

// An IPv4 TCP connection, direct or through a SOCKS 4/5 proxy, with TCP_NODELAY. One thread may
// read while another writes; Stop() from any thread makes every blocked and later call throw at
// once. The socket is closed by the destructor only, so a thread still holding the object never
// touches a reused descriptor.
class TcpClient {
public:
    TcpClient();
    // Adopts a connected socket (the test servers' accepted connections).
    explicit TcpClient(int connectedSocket);
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // The lookup, the connect and the proxy handshake all end by the deadline.
    void Connect(const std::string& host, int port, const SocksOptions& socks, Deadline deadline);
    // Exactly n bytes; throws TcpClosed when the peer closes first.
    std::string ReadExact(size_t n, Deadline deadline = kNoDeadline);
    // At least one and at most max bytes.
    std::string ReadSome(size_t max, Deadline deadline = kNoDeadline);
    void WriteAll(const std::string& data, Deadline deadline = kNoDeadline);
    void Stop();

    // An owner that reads nothing of this connection for now (a scripted server waiting for its
    // test to release it) parks it: a settling test does not wait for its reads, only for what it
    // wrote to arrive.
    void SetParked(bool parked);

private:
    friend bool AllTcpClientsSettled();
    void WaitFor(int fd, short events, Deadline deadline) const;
    int Socket() const;
    in_addr Resolve(const std::string& host, Deadline deadline) const;
    void ConnectSocket(const in_addr& address, int port, Deadline deadline);
    void Socks4(const std::string& host, int port, const SocksOptions& socks, Deadline deadline);
    void Socks5(const std::string& host, int port, const SocksOptions& socks, Deadline deadline);

    std::atomic<int> fd_{-1};
    std::atomic<bool> stopped_{false};
    int wakeFd_;
    // For the settling probe: a connect in progress, reads waiting in poll, a read that met the
    // end or an error (nothing more will be read), the owner's park.
    std::atomic<int> connecting_{0};
    std::atomic<int> readWaits_{0};
    std::atomic<bool> ended_{false};
    std::atomic<bool> parked_{false};
};

// The settling probe over every TcpClient of the process, for tests that move a fake clock only
// while no byte is in flight between their threads. A connection is settled when it is not
// connected, was stopped, or has ended (a read met the end or an error); or, connected, when
// everything written to it has been sent and either it is parked or a read waits on it with
// nothing arrived (no data, no end). A connect in progress is never settled. The probe is good
// only when TcpActivity() is the same before and after it.
bool AllTcpClientsSettled();
// Counts every change the probe must not miss: a read starting or ending its wait, a connect
// starting or ending, a park, and what owners of other waits note with NoteTcpActivity (a scripted
// server's accept, a connection thread's queue).
uint64_t TcpActivity();
void NoteTcpActivity();
// Returns once TcpActivity() differs from `seen` or after `bound`, whichever comes first.
void WaitForTcpActivity(uint64_t seen, std::chrono::milliseconds bound);

}  // namespace morvek::platform
