/*
 * A scripted SOCKS peer that accepts connections one at a time until a deadline fixed at
 * construction. For each connection it records every handshake byte the client sends, answers the
 * SOCKS4 or SOCKS5 handshake as the mode dictates and, when it grants a loopback request, connects
 * to the asked port and relays. The destructor stops the open sockets and the listener so that the
 * blocked thread can finish, then joins it.
 */
#include "tools/SocksPeer.h"

namespace morvek::tools {
namespace {

// Thrown after a refusal has been sent. It does not derive from std::exception, so only Run's
// second handler catches it.
struct Refused {};

// Big-endian: bytes 0x1F 0x90 give 31 * 256 + 144 = 8080.
int PortOf(const std::string& bytes) { return static_cast<uint8_t>(bytes[0]) * 256 + static_cast<uint8_t>(bytes[1]); }

}  // namespace

SocksPeer::SocksPeer(TMode mode, std::chrono::milliseconds bound)
    : mode_(mode), deadline_(std::chrono::steady_clock::now() + bound), thread_([this] { Run(); }) {}

SocksPeer::~SocksPeer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a connection that Accept returns afterwards is dropped instead of
        // served.
        stopped_ = true;
        for (const auto& connection : open_) connection->Stop();
    }
    listener_.Stop();
    thread_.join();
}

std::vector<std::string> SocksPeer::Handshakes() const {
    std::lock_guard lock(mutex_);
    return handshakes_;
}

void SocksPeer::Run() {
    for (;;) {
        const int fd = listener_.Accept(deadline_);
        // A negative result means the deadline passed or the listener was stopped.
        if (fd < 0) return;
        auto client = std::make_shared<platform::TcpClient>(fd);
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            open_.push_back(client);
            // Each connection gets its own record, which Read appends to; relayed traffic is not
            // recorded.
            handshakes_.emplace_back();
        }
        try {
            Serve(*client);
        } catch (const std::exception&) {
            // The client went away or the bound passed: the next connection.
        } catch (const Refused&) {
        }
        std::lock_guard lock(mutex_);
        // Drops both the client and any upstream socket of the finished connection.
        open_.clear();
    }
}

std::string SocksPeer::Read(platform::TcpClient& client, size_t n) {
    std::string bytes = client.ReadExact(n, deadline_);
    std::lock_guard lock(mutex_);
    handshakes_.back() += bytes;
    return bytes;
}

void SocksPeer::Serve(platform::TcpClient& client) {
    // A version byte of 4 selects SOCKS4; any other value is handled as SOCKS5.
    const char version = Read(client, 1)[0];
    if (mode_ == TMode::Silent) {
        // Never answers; only an exception ends this loop.
        for (;;) client.ReadSome(4096, deadline_);  // until the client gives up or the bound passes
    }
    bool loopback = false;
    int port = 0;
    if (version == 4) {
        const std::string request = Read(client, 7);  // command, port, address
        port = PortOf(request.substr(1, 2));
        loopback = request.substr(3) == std::string{127, 0, 0, 1};
        // Skips the zero-terminated user id.
        while (Read(client, 1)[0] != '\0') {
        }
        const bool grant = mode_ == TMode::Grant && loopback;
        client.WriteAll(std::string{0, static_cast<char>(grant ? 0x5A : 0x5B)} + std::string(6, '\0'), deadline_);
        if (!grant) throw Refused{};
    } else {
        // A count byte, then that many methods; method 2 (user and password) is chosen when
        // offered, otherwise 0.
        const std::string methods = Read(client, static_cast<uint8_t>(Read(client, 1)[0]));
        const bool password = methods.find('\x02') != std::string::npos;
        client.WriteAll(std::string{5, static_cast<char>(password ? 2 : 0)}, deadline_);
        if (password) {
            Read(client, 1);
            Read(client, static_cast<uint8_t>(Read(client, 1)[0]));  // user name
            Read(client, static_cast<uint8_t>(Read(client, 1)[0]));  // password
            const bool pass = mode_ != TMode::FailAuthentication;
            client.WriteAll(std::string{1, static_cast<char>(pass ? 0 : 1)}, deadline_);
            if (!pass) throw Refused{};
        }
        const std::string request = Read(client, 4);
        // Type 1 is IPv4 and type 3 a name. Any other type reads no address, leaves loopback false
        // and is refused.
        if (request[3] == 1) {
            loopback = Read(client, 4) == std::string{127, 0, 0, 1};
        } else if (request[3] == 3) {
            const std::string name = Read(client, static_cast<uint8_t>(Read(client, 1)[0]));
            loopback = name == "127.0.0.1" || name == "localhost";
        }
        port = PortOf(Read(client, 2));
        const bool grant = mode_ == TMode::Grant && loopback;
        client.WriteAll(std::string{5, static_cast<char>(grant ? 0 : 5), 0, 1, 127, 0, 0, 1, 0, 0}, deadline_);
        if (!grant) throw Refused{};
    }
    auto server = std::make_shared<platform::TcpClient>();
    {
        std::lock_guard lock(mutex_);
        // Registered before connecting, so the destructor can stop it mid-relay.
        open_.push_back(server);
    }
    server->Connect("127.0.0.1", port, {}, deadline_);
    Relay(client, *server);
}

// Both directions until either side closes; the second direction runs on a thread of its own.
void SocksPeer::Relay(platform::TcpClient& client, platform::TcpClient& server) {
    const auto pump = [](platform::TcpClient& from, platform::TcpClient& to) {
        try {
            // Reads here have no deadline. Any failure stops both sockets, which unblocks the
            // opposite direction as well.
            for (;;) to.WriteAll(from.ReadSome(4096));
        } catch (const std::exception&) {
            from.Stop();
            to.Stop();
        }
    };
    std::thread back(pump, std::ref(server), std::ref(client));
    pump(client, server);
    back.join();
}

}  // namespace morvek::tools
