/*
 * Builds a form-encoded POST body from an optional password and a message and sends it through the
 * platform HTTP client with the given timeouts. It returns the response body, or throws
 * EReportError carrying the client's error text.
 */
#include "net/UnitSendReport.h"

#include "platform/HttpClient.h"

namespace morvek {

std::string PostReport(const std::string& url, const std::string& password, const std::string& text, long connectMs,
                       long totalMs) {
    namespace http = platform::HttpClient;
    http::Request request;
    request.method = http::Method::Post;
    request.url = url;
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    if (!password.empty()) request.body = "password=" + http::Escape(password) + "&";
    request.body += "msg=" + http::Escape(text);
    request.connectMs = connectMs;
    request.totalMs = totalMs;
    http::Response answer = http::Send(request);
    if (!answer.ok) throw EReportError("Report upload failed: " + answer.error);
    return std::move(answer.body);
}

}  // namespace morvek
