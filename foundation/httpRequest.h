#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/Format.h"
#include "foundation/HttpTimeouts.h"

namespace morvek {

// One kind of call: format a URL, POST a body, return the answer; never raises.
class ThttpRequest {
public:
    // Sent with every request after "Content-Encoding: utf-8", as given.
    std::vector<std::string> RequestHeaders;
    long ConnectTimeoutMs = kHttpRequestConnectMs;
    long TotalTimeoutMs = kHttpRequestTotalMs;

    // URL = Format(urlPattern, args). The arguments go in unescaped: callers percent-encode them.
    // True with the answer's body; false with it empty on any error (format, connection, a status
    // other than 2xx, a time-out).
    bool Post(std::string& response, const std::string& urlPattern, const std::string& body,
              std::initializer_list<TFormatArg> args = {});

    // The raw headers of the last answer (a cookie is read there).
    const std::string& LastResponseHeaders() const { return lastResponseHeaders_; }

private:
    std::string lastResponseHeaders_;
};

}  // namespace morvek
