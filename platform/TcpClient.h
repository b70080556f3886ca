#pragma once

#include <atomic>
#include <condition_variable>  // also std::chrono: <chrono> itself cannot be compiled to GBK
#include <cstddef>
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

private:
    void WaitFor(int fd, short events, Deadline deadline) const;
    int Socket() const;
    in_addr Resolve(const std::string& host, Deadline deadline) const;
    void ConnectSocket(const in_addr& address, int port, Deadline deadline);
    void Socks4(const std::string& host, int port, const SocksOptions& socks, Deadline deadline);
    void Socks5(const std::string& host, int port, const SocksOptions& socks, Deadline deadline);

    std::atomic<int> fd_{-1};
    std::atomic<bool> stopped_{false};
    int wakeFd_;
};

}  // namespace morvek::platform
