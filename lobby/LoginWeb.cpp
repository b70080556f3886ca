/*
 * Builds the address of a web login page and opens it after fetching a random value from a server.
 * Start formats a request address and sends it on a worker thread. Through Synchronize, the
 * response body then becomes a signed address, or a fallback address when the request failed,
 * which is handed to the opener. Start and the destructor join the previous thread first, so
 * requests do not overlap. The random source is replaceable, and LoginWeb and FreeLoginWeb keep
 * one shared TLoginWeb.
 */
#include "lobby/LoginWeb.h"

#include <cstdio>

#include "foundation/CommonTool.h"
#include "foundation/Format.h"
#include "foundation/Md5.h"
#include "platform/CodePage.h"
#include "platform/DebugOutput.h"
#include "platform/HttpClient.h"
#include "platform/Synchronize.h"
#include "platform/TextCase.h"

namespace morvek {

platform::Replaceable<WebRandomFunction>& WebRandomSource() {
    static platform::Replaceable<WebRandomFunction> source;
    return source;
}

// Uses the installed function when one is set, otherwise RandomInt. Callers here pass 10000.
int WebRandom(int range) {
    if (auto function = WebRandomSource().Get()) return (*function)(range);
    return RandomInt(range);
}

// Letters, digits and *-._ pass through, a space becomes +, and any other byte becomes %xx in
// lowercase hex. For example, "a b/" gives "a+b%2f". Bytes are read as unsigned, so a high byte
// such as 0xC4 encodes as %c4.
std::string UrlEncode(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '*' || b == '-' ||
            b == '.' || b == '_') {
            out += c;
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

// Lowercases the ASCII letters of the GBK text, optionally converts it to UTF-8, and returns the
// MD5 as 32 uppercase hex digits.
std::string LowerMd5Hex(std::string_view text, bool utf8) {
    std::string lower = platform::LowerAsciiGbk(text);
    if (utf8) lower = platform::GbkToUtf8(lower);
    const Md5Digest digest = Md5::Digest(lower);
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const uint8_t b : digest) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// The three parts are joined with no separator before hashing.
std::string WebLoginSign(const std::string& userName, const std::string& digest, const std::string& randomValue) {
    return LowerMd5Hex(userName + digest + randomValue, false);
}

// Mode 2 sends the name as given and mode 3 as UTF-8. Mode 4 appends with & because its address
// already carries a query. Any other mode opens the address unsigned, and each signed address gets
// a fresh randomId.
std::string TLoginWeb::SignedAddress(const TBrowserParams& p, const std::string& randomValue) {
    const std::string sign = WebLoginSign(p.UserName, p.Digest, randomValue);
    // The page address is an argument, never the pattern: a "%" in it cannot break the format.
    switch (p.OpenMode) {
        case 2:
            return Format("%s?username=%s&signId=%s&randomId=%d",
                          {p.Address, UrlEncode(p.UserName), sign, WebRandom(10000)});
        case 3:
            return Format("%s?username=%s&signId=%s&randomId=%d",
                          {p.Address, UrlEncode(platform::GbkToUtf8(p.UserName)), sign, WebRandom(10000)});
        case 4:
            return Format("%s&userName=%s&userCertificate=%s&randomId=%d",
                          {p.Address, UrlEncode(platform::GbkToUtf8(p.UserName)), sign, WebRandom(10000)});
        default: return p.Address;
    }
}

std::string TLoginWeb::FailedAddress(const TBrowserParams& p) {
    return Format("%s?randomId=%d", {p.Address, WebRandom(10000)});
}

TLoginWeb::~TLoginWeb() { Wait(); }

void TLoginWeb::Wait() {
    if (thread_.joinable()) platform::WaitFor(thread_);
}

void TLoginWeb::Start(const TBrowserParams& params, Opener opener) {
    // Joining first is required because assigning to a joinable std::thread would terminate the
    // program.
    Wait();
    params_ = params;
    try {
        randomAddress_ =
            Format(params.LoginWebURL, {UrlEncode(platform::GbkToUtf8(params.UserName)), WebRandom(10000)});
    } catch (const std::exception& error) {
        // A broken pattern is a failed random request: the page still opens.
        platform::DebugOutput(std::string("LoginWeb: random-value address: ") + error.what());
        // A pattern error still opens the page at FailedAddress, and no thread is started.
        if (opener) opener(params_, FailedAddress(params_));
        return;
    }
    // Each request keeps its own parameters: the thread works on copies.
    auto run = [params = params_, address = randomAddress_, opener] {
        platform::HttpClient::Request request;
        request.url = address;
        request.headers = {"Accept: */*", "User-Agent: Mozilla/3.0 (compatible; IndyLibrary)",
                           "Content-Type: application/octet-stream", "Connection: Keep-Alive",
                           "Content-Encoding: utf-8"};
        const platform::HttpClient::Response answer = platform::HttpClient::Send(request);
        platform::Synchronize([&] {
            // A failed request still opens the page, through FailedAddress without a sign.
            const std::string target = answer.ok ? SignedAddress(params, answer.body) : FailedAddress(params);
            if (opener) opener(params, target);
        });
    };
    try {
        thread_ = std::thread(run);
    } catch (const std::system_error&) {
        platform::DebugOutput("LoginWeb: the random-value thread could not start");
        // Without a thread the page opens at its plain address, unsigned.
        if (opener) opener(params_, params_.Address);
    }
}

namespace {
std::unique_ptr<TLoginWeb> instance;
}

TLoginWeb& LoginWeb() {
    // Created on first use. FreeLoginWeb destroys it, and its destructor waits for any running
    // request.
    if (!instance) instance = std::make_unique<TLoginWeb>();
    return *instance;
}

void FreeLoginWeb() { instance.reset(); }

}  // namespace morvek
