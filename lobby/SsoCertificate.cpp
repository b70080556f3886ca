/*
 * Signs the player on to the web service and obtains a one-time page key over JSON calls posted
 * through one shared request object. EnsureToken drives the order: it reuses a stored token only
 * if "valid-user" still names a user; otherwise it runs "login-start" for a challenge and the
 * cookie token, then "login" with a signed digest. GenerateKey must come after a token exists,
 * because it sends that token. SsoCertificate lazily creates the single instance from the
 * configured address, and FreeSsoCertificate drops it. JsonGetPath and JsonEscape translate
 * between the service's UTF-8 and the client's GBK text.
 */
#include "lobby/SsoCertificate.h"

#include <memory>

#include "foundation/LocalCfg.h"
#include "lobby/LoginWeb.h"
#include "platform/CodePage.h"
#include "platform/Json.h"
#include "platform/TextCase.h"

namespace morvek {

bool JsonGetPath(std::string_view text, std::string_view path, std::string& value) {
    std::string utf8;
    // The path lookup works on the raw UTF-8 answer, and only the found value is converted. On
    // failure, value is left as it was.
    if (!platform::Json::GetPath(text, path, utf8)) return false;
    value = platform::Utf8ToGbk(utf8);
    return true;
}

std::string JsonEscape(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // A double-byte character is copied as a pair, so its second byte is never escaped. A lead
        // byte at the very end has no trail and falls through to the switch.
        if (platform::IsGbkLeadByte(b) && i + 1 < text.size()) {
            out += text[i];
            out += text[++i];  // the trail byte may be 0x5C: never an escape
            continue;
        }
        switch (b) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (b < 0x20) {
                    out += "\\u00";
                    out += kHex[b >> 4];
                    out += kHex[b & 15];
                } else {
                    out += text[i];
                }
        }
    }
    return out;
}

namespace {

// The cookie's value in raw answer headers, up to the next ";" or line end.
std::string CookieValue(const std::string& headers, const std::string& name) {
    // The name is searched anywhere in the headers. For example, "Set-Cookie: qmr-token=ab12;
    // Path=/" with name "qmr-token=" yields "ab12". A missing name yields an empty string.
    const size_t at = headers.find(name);
    if (at == std::string::npos) return {};
    const size_t start = at + name.size();
    const size_t end = headers.find_first_of(";\r\n", start);
    return headers.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

TSsoCertificate::TSsoCertificate(std::string serviceAddress) : service_(std::move(serviceAddress)) {
    // These headers and timeouts are set once and then shared by every Call, since the same
    // request object is reused.
    request_.RequestHeaders = {"Accept-Encoding: UTF-8", "Content-Type: text/json; charset=UTF-8"};
    request_.ConnectTimeoutMs = kSsoConnectMs;
    request_.TotalTimeoutMs = kSsoTotalMs;
}

void TSsoCertificate::SetUser(const std::string& userName, const std::string& digest) {
    userName_ = userName;
    digest_ = digest;
}

bool TSsoCertificate::Call(const std::string& body, bool withToken, std::string& answer) {
    // The service address is an argument of the pattern, so a "%" in it is never a specifier.
    if (withToken)
        return request_.Post(answer, "%s?token=%s&randomId=%d", body, {service_, UrlEncode(token_), WebRandom(10000)});
    return request_.Post(answer, "%s?randomId=%d", body, {service_, WebRandom(10000)});
}

bool TSsoCertificate::LoginStart(std::string& challenge) {
    std::string answer;
    if (!Call(R"({"id":"login-start","method":"login-start","params":[]})", false, answer)) return false;
    if (!JsonGetPath(answer, "result", challenge)) return false;
    // The token comes from the answer's cookie, not its JSON. A missing cookie makes the step fail
    // even when a challenge was read.
    token_ = CookieValue(request_.LastResponseHeaders(), "qmr-token=");
    return !token_.empty();
}

bool TSsoCertificate::Login(const std::string& challenge) {
    // The user name is lower-cased, escaped for JSON, then converted to UTF-8 before being placed
    // in the body.
    const std::string name = platform::GbkToUtf8(JsonEscape(platform::LowerAsciiGbk(userName_)));
    // The signature hashes the name as stored (not lower-cased), the digest and the challenge, in
    // that order.
    const std::string sign = LowerMd5Hex(userName_ + digest_ + challenge, true);
    const std::string body = R"({"id": "login","method": "login","params": [")" + name + R"(",")" + sign + R"("]})";
    std::string answer;
    return Call(body, true, answer);
}

bool TSsoCertificate::ValidUser() {
    std::string answer;
    if (!Call(R"({"id": "login","method": "valid-user","params": []})", true, answer)) return false;
    std::string user;
    return JsonGetPath(answer, "result/username", user) && !user.empty();
}

bool TSsoCertificate::EnsureToken() {
    // A stored token costs one "valid-user" call. Only when that fails does a full two-call
    // sign-on run. A failure at either step leaves the token empty.
    if (!token_.empty() && ValidUser()) return true;
    token_.clear();
    std::string challenge;
    if (!LoginStart(challenge)) {
        token_.clear();
        return false;
    }
    if (!Login(challenge)) {
        token_.clear();
        return false;
    }
    return true;
}

std::string TSsoCertificate::GenerateKey() {
    std::string answer;
    if (!Call(R"({"id": "login","method": "generate-key","params": []})", true, answer)) return {};
    std::string key;
    if (!JsonGetPath(answer, "result/code", key)) return {};
    return key;
}

namespace {
std::unique_ptr<TSsoCertificate> instance;
}

TSsoCertificate& SsoCertificate() {
    // The address is read from the configuration only on creation. After FreeSsoCertificate, the
    // next call builds a fresh instance with a fresh read.
    if (!instance) instance = std::make_unique<TSsoCertificate>(LocalCfg().AutoLoginWebURL);
    return *instance;
}

void FreeSsoCertificate() { instance.reset(); }

}  // namespace morvek
