#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// HTTP GET and POST over libcurl: one connection per call, finite time-outs, no proxy from the
// environment, no redirects, http and https only, TLS verification on.
namespace morvek::platform::HttpClient {

enum class Method { Get, Post };

constexpr long kDefaultConnectMs = 10000;
constexpr long kDefaultTotalMs = 20000;

struct Request {
    Method method = Method::Get;
    std::string url;
    std::vector<std::string> headers;    // "Name: value", sent as given
    std::string body;                    // POST only, byte for byte
    long connectMs = kDefaultConnectMs;  // 0 or less also means the default: never "wait for ever"
    long totalMs = kDefaultTotalMs;
};

struct Response {
    bool ok = false;  // a 2xx answer arrived whole
    long status = 0;
    std::string rawHeaders;  // of the answer, as received
    std::string body;
    std::string error;  // why it failed
};

// Answers larger than this are failures.
constexpr size_t kMaxBodyBytes = 4 * 1024 * 1024;

Response Send(const Request& request);

// Percent-encodes every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~).
std::string Escape(std::string_view bytes);

}  // namespace morvek::platform::HttpClient
