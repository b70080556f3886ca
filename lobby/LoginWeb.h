#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Replaceable.h"

namespace morvek {

// The random numbers put into web addresses (0..range-1); tests install a fixed source.
using WebRandomFunction = std::function<int(int range)>;
platform::Replaceable<WebRandomFunction>& WebRandomSource();
int WebRandom(int range);

// Form encoding of bytes: A-Z a-z 0-9 * - . _ stay, a blank becomes "+", any other byte "%xx"
// (lower-case hexadecimal).
std::string UrlEncode(std::string_view bytes);

// Upper-case hexadecimal MD5 of the ASCII-lower-cased `text` (GBK); with `utf8` set the lower-cased
// text is converted to UTF-8 first.
std::string LowerMd5Hex(std::string_view text, bool utf8);
// The web-login signature of a user name, password digest and random value.
std::string WebLoginSign(const std::string& userName, const std::string& digest, const std::string& randomValue);

struct TBrowserParams {
    uint8_t OpenMode = 0;
    std::string UserName;
    std::string Digest;
    std::string Address;
    std::string LoginWebURL;  // the random-value address pattern: %s user name, %d random
    uint8_t OpenWith = 0;
};

// Web login: fetches a random value on a thread, then (on the loop thread) builds the signed page
// address and hands it to the opener.
class TLoginWeb {
public:
    using Opener = std::function<void(const TBrowserParams& params, const std::string& address)>;

    ~TLoginWeb();
    // Replaces the previous request; a request still running ends first.
    void Start(const TBrowserParams& params, Opener opener);
    // Waits for the running request, serving its hand-off (tests and shutdown).
    void Wait();

    // The signed address for an answer (modes 2, 3, 4); the plain address for other modes.
    static std::string SignedAddress(const TBrowserParams& params, const std::string& randomValue);
    static std::string FailedAddress(const TBrowserParams& params);

private:
    TBrowserParams params_;
    std::string randomAddress_;
    std::thread thread_;
};

// The one instance, made on first use.
TLoginWeb& LoginWeb();
void FreeLoginWeb();

}  // namespace morvek
