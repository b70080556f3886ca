/*
 * Sends one HTTP GET or POST through libcurl with a fresh easy handle per call, collecting the
 * body and the last answer's headers through two callbacks that share a Received record. Redirects
 * are not followed, proxies are turned off and only http and https are allowed. The error is taken
 * from the first that applies: an oversized body, a curl failure, or a status outside 200–299. ok
 * is true only when no error was set. Escape percent-encodes bytes through the same library.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/TextCase.h"

namespace morvek::platform::HttpClient {
namespace {

// Both entry points call this first, so curl's process-wide setup runs once, whichever is used
// first.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// tooLarge lets Send report the size limit instead of the write error curl gives when OnBody stops
// the transfer.
struct Received {
    Response* response;
    bool tooLarge = false;
};

// Example: if the cap were 16 bytes, with 10 stored and a 7-byte chunk arriving, 17 > 16, so none
// of that chunk is kept.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* received = static_cast<Received*>(user);
    const size_t bytes = size * count;
    if (received->response->body.size() + bytes > kMaxBodyBytes) {
        received->tooLarge = true;
        return 0;  // ends the transfer
    }
    received->response->body.append(data, bytes);
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* received = static_cast<Received*>(user);
    const std::string_view line(data, size * count);
    // Each answer's status line starts its headers afresh: keep the last answer's only.
    if (line.starts_with("HTTP/")) received->response->rawHeaders.clear();
    received->response->rawHeaders.append(line);
    return line.size();
}

// Only the text before the first colon is compared; a header without a colon never matches.
bool HasHeader(const std::vector<std::string>& headers, std::string_view name) {
    for (const std::string& header : headers) {
        const size_t colon = header.find(':');
        if (colon != std::string::npos && SameTextGbk(std::string_view(header).substr(0, colon), name)) return true;
    }
    return false;
}

using Easy = std::unique_ptr<CURL, void (*)(CURL*)>;
using HeaderList = std::unique_ptr<curl_slist, void (*)(curl_slist*)>;

}  // namespace

Response Send(const Request& request) {
    GlobalInit();
    Response response;
    Easy easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) {
        response.error = "cannot create an HTTP handle";
        return response;
    }
    CURL* handle = easy.get();
    HeaderList headers(nullptr, curl_slist_free_all);
    // curl_slist_append returns the new head, or null with the old list untouched. release before
    // reset keeps the extended list from being freed; a failed append just drops that header.
    auto addHeader = [&headers](const std::string& header) {
        if (curl_slist* grown = curl_slist_append(headers.get(), header.c_str())) {
            headers.release();
            headers.reset(grown);
        }
    };
    for (const std::string& header : request.headers) addHeader(header);
    // An empty Expect header stops curl from asking for 100-continue and pausing before a POST
    // body.
    addHeader("Expect:");
    // Without it curl would add its own form content type to a POST.
    if (request.method == Method::Post && !HasHeader(request.headers, "Content-Type")) addHeader("Content-Type:");

    Received received{&response};
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A redirect comes back as a 3xx status, which counts as an error below.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    // curl reads 0 as no time-out at all; a silent server must never hang the caller.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, request.connectMs > 0 ? request.connectMs : kDefaultConnectMs);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, request.totalMs > 0 ? request.totalMs : kDefaultTotalMs);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &received);
    if (request.method == Method::Post) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // The body is given with an explicit size, so bytes after a zero byte are still sent; it
        // must stay alive until curl_easy_perform returns.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode result = curl_easy_perform(handle);
    // Read even after a failure; curl reports 0 when no answer arrived.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    if (received.tooLarge)
        response.error = "the answer is larger than " + std::to_string(kMaxBodyBytes) + " bytes";
    else if (result != CURLE_OK)
        response.error = curl_easy_strerror(result);
    else if (response.status < 200 || response.status > 299)
        response.error = "HTTP status " + std::to_string(response.status);
    response.ok = response.error.empty();
    return response;
}

std::string Escape(std::string_view bytes) {
    GlobalInit();
    std::unique_ptr<char, void (*)(void*)> escaped(
        curl_easy_escape(nullptr, bytes.data(), static_cast<int>(bytes.size())), curl_free);
    return escaped ? std::string(escaped.get()) : std::string();
}

}  // namespace morvek::platform::HttpClient
