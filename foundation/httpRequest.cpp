/*
 * Post formats the URL, sends a POST with the configured headers and time-outs, and returns the
 * body only for an ok answer, keeping the raw answer headers either way.
 */
#include "foundation/httpRequest.h"

#include "platform/HttpClient.h"

namespace morvek {

bool ThttpRequest::Post(std::string& response, const std::string& urlPattern, const std::string& body,
                        std::initializer_list<TFormatArg> args) {
    // Both are cleared first, so a false return never leaves an older answer behind.
    response.clear();
    lastResponseHeaders_.clear();
    platform::HttpClient::Request request;
    try {
        request.url = Format(urlPattern, args);
    } catch (const std::exception&) {
        return false;
    }
    request.method = platform::HttpClient::Method::Post;
    request.headers.push_back("Content-Encoding: utf-8");
    request.headers.insert(request.headers.end(), RequestHeaders.begin(), RequestHeaders.end());
    request.body = body;
    request.connectMs = ConnectTimeoutMs;
    request.totalMs = TotalTimeoutMs;
    platform::HttpClient::Response answer = platform::HttpClient::Send(request);
    // The headers are kept even when the answer is not ok.
    lastResponseHeaders_ = std::move(answer.rawHeaders);
    if (!answer.ok) return false;
    response = std::move(answer.body);
    return true;
}

}  // namespace morvek
