#pragma once

#include <condition_variable>  // also std::chrono: <chrono> itself cannot be compiled to GBK
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/TcpClient.h"
#include "tools/LoopbackListener.h"

namespace morvek::tools {

// A SOCKS 4/5 test proxy on 127.0.0.1. It records the handshake bytes of every connection and,
// by its mode, grants the request and relays (to 127.0.0.1 only), refuses it, fails the user name
// and password check, or stays silent after the first bytes.
class SocksPeer {
public:
    enum class TMode { Grant, Refuse, FailAuthentication, Silent };

    explicit SocksPeer(TMode mode, std::chrono::milliseconds bound = std::chrono::seconds(20));
    ~SocksPeer();
    SocksPeer(const SocksPeer&) = delete;
    SocksPeer& operator=(const SocksPeer&) = delete;

    int Port() const { return listener_.Port(); }
    // The handshake bytes each connection sent, in the order of the connections.
    std::vector<std::string> Handshakes() const;

private:
    void Run();
    void Serve(platform::TcpClient& client);
    void Relay(platform::TcpClient& client, platform::TcpClient& server);
    std::string Read(platform::TcpClient& client, size_t n);

    const TMode mode_;
    const platform::Deadline deadline_;
    LoopbackListener listener_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<platform::TcpClient>> open_;
    std::vector<std::string> handshakes_;
    bool stopped_ = false;
    std::thread thread_;
};

}  // namespace morvek::tools
