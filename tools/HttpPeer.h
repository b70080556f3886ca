#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/LoopbackListener.h"

namespace morvek::tools {

// A loopback HTTP/1.1 server for tests: it answers one connection per scripted reply, in order,
// records every request, and stops when the script or its lifetime ends.
class HttpPeer {
public:
    struct Reply {
        enum class Kind { Respond, Close, Silence };
        Kind kind = Kind::Respond;
        int status = 200;
        std::string body;
        std::string headers;  // extra "Name: value\r\n" lines

        static Reply Respond(int status, std::string body, std::string headers = "") {
            return {Kind::Respond, status, std::move(body), std::move(headers)};
        }
        static Reply Close() { return {Kind::Close, 0, {}, {}}; }
        // Reads the request and never answers (until the peer ends).
        static Reply Silence() { return {Kind::Silence, 0, {}, {}}; }
    };

    struct Request {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // The first header of that name (ASCII case ignored), or "" with found false.
        std::string Header(const std::string& name, bool* found = nullptr) const;
    };

    // The lifetime only ends a hung test (a loaded machine may take long to send the whole script).
    explicit HttpPeer(std::vector<Reply> script, std::chrono::milliseconds lifetime = std::chrono::minutes(2));
    // A peer that answers every connection, one after the other, with what `pages` gives for its
    // request (the demo's web pages), until its lifetime ends.
    using Pages = std::function<Reply(const Request&)>;
    HttpPeer(std::chrono::milliseconds lifetime, Pages pages);
    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    int Port() const { return listener_.Port(); }
    // "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;
    std::vector<Request> Requests() const;

private:
    void Serve(std::vector<Reply> script, platform::Deadline deadline);
    void ServePages(const Pages& pages, platform::Deadline deadline);

    LoopbackListener listener_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

}  // namespace morvek::tools
