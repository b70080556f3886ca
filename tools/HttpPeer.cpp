/*
 * Runs a loopback HTTP/1.1 server on its own thread for tests. Each constructor starts the thread
 * at once, with a deadline fixed at construction. Serve answers one accepted connection per
 * scripted reply, while ServePages answers each connection with what a callback returns.
 * ReadRequest does the parsing for both. Every whole request is stored under the mutex, so
 * Requests can be read while the thread serves. The destructor stops the listener and joins the
 * thread.
 */
#include "tools/HttpPeer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/TextCase.h"
#include "platform/TextLines.h"

namespace morvek::tools {
namespace {

// The read loop stops at this many bytes even if the request has not ended.
constexpr size_t kMaxRequestBytes = 8 * 1024 * 1024;

// Reads until the request is whole, the peer closes or the deadline passes; false unless whole.
bool ReadRequest(int fd, platform::Deadline deadline, HttpPeer::Request& request) {
    std::string data;
    size_t headerEnd = std::string::npos;
    size_t contentLength = 0;
    while (data.size() < kMaxRequestBytes) {
        // A request is whole once the data covers the header, the 4-byte blank line and the body.
        // With the header ending at 100 and a Content-Length of 20, it needs 124 bytes.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) break;
        // Rounded up, so a sub-millisecond remainder still polls once, and clamped to the int poll
        // takes.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd pfd{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX))) <= 0)
            return false;
        char buffer[65536];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        data.append(buffer, static_cast<size_t>(got));
        // The header is parsed only when the blank line first appears; later reads only append
        // body bytes.
        if (headerEnd != std::string::npos || (headerEnd = data.find("\r\n\r\n")) == std::string::npos) continue;
        const std::vector<platform::TextLine> lines =
            platform::SplitTextLines(std::string_view(data).substr(0, headerEnd));
        if (lines.empty()) return false;
        const std::string_view start = lines[0].Text;
        const size_t space = start.find(' ');
        request.method = std::string(start.substr(0, space));
        // The target is the text between the first and the last space, so "GET /a HTTP/1.1" gives
        // "/a".
        request.target = std::string(start.substr(space + 1, start.rfind(' ') - space - 1));
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::string_view line = lines[i].Text;
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            request.headers.emplace_back(std::string(line.substr(0, colon)),
                                         std::string(platform::TrimBlanks(line.substr(colon + 1))));
        }
        // The leading "0" turns a missing header into "0", which gives length 0; a value of "20"
        // becomes "020", which is 20.
        contentLength = static_cast<size_t>(std::stoull("0" + request.Header("Content-Length")));
    }
    if (headerEnd == std::string::npos) return false;
    // Only Content-Length bytes are kept as the body, and any bytes after them are dropped.
    request.body = data.substr(headerEnd + 4, contentLength);
    return true;
}

void WriteAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
        // SIGPIPE. Any failed send ends the write without notice.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

std::string ResponseText(const HttpPeer::Reply& reply) {
    // The reason text is always "Scripted". Extra header lines go after the fixed ones and before
    // the blank line.
    return "HTTP/1.1 " + std::to_string(reply.status) +
           " Scripted\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n" +
           reply.headers + "\r\n" + reply.body;
}

}  // namespace

std::string HttpPeer::Request::Header(const std::string& name, bool* found) const {
    for (const auto& [key, value] : headers) {
        if (platform::SameTextGbk(key, name)) {
            if (found) *found = true;
            return value;
        }
    }
    if (found) *found = false;
    return "";
}

HttpPeer::HttpPeer(std::vector<Reply> script, std::chrono::milliseconds lifetime)
    : thread_([this, script = std::move(script), deadline = std::chrono::steady_clock::now() + lifetime]() mutable {
          Serve(std::move(script), deadline);
      }) {}

HttpPeer::HttpPeer(std::chrono::milliseconds lifetime, Pages pages)
    : thread_([this, pages = std::move(pages), deadline = std::chrono::steady_clock::now() + lifetime] {
          ServePages(pages, deadline);
      }) {}

HttpPeer::~HttpPeer() {
    listener_.Stop();
    thread_.join();
}

std::string HttpPeer::Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Port()) + path; }

std::vector<HttpPeer::Request> HttpPeer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void HttpPeer::Serve(std::vector<Reply> script, platform::Deadline deadline) {
    std::vector<int> silent;
    for (const Reply& reply : script) {
        // One accept per reply: a failed accept ends the script early.
        const int fd = listener_.Accept(deadline);
        if (fd < 0) break;
        Request request;
        const bool whole = ReadRequest(fd, deadline, request);
        if (whole) {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(request));
        }
        // Only a whole request gets a Respond reply; a partial one is closed unanswered.
        if (whole && reply.kind == Reply::Kind::Respond) {
            WriteAll(fd, ResponseText(reply));
        }
        if (reply.kind == Reply::Kind::Silence)
            silent.push_back(fd);
        else
            ::close(fd);
    }
    // Silent connections stay open until the peer ends.
    for (int extra; !silent.empty() && (extra = listener_.Accept(deadline)) >= 0;) ::close(extra);
    for (int fd : silent) ::close(fd);
}

void HttpPeer::ServePages(const Pages& pages, platform::Deadline deadline) {
    for (int fd; (fd = listener_.Accept(deadline)) >= 0;) {
        Request request;
        // A request that does not come whole within a few seconds gets no answer.
        if (ReadRequest(fd, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(5)), request)) {
            const Reply reply = pages(request);
            {
                std::lock_guard lock(mutex_);
                // The request is stored before the reply is written, so a client that has its
                // answer finds it recorded.
                requests_.push_back(request);
            }
            if (reply.kind == Reply::Kind::Respond) WriteAll(fd, ResponseText(reply));
        }
        ::close(fd);
    }
}

}  // namespace morvek::tools
