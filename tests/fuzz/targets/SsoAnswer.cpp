// Answers of the single-sign-on service, read as the sign-on reads them: the challenge at
// "result", the user at "result/username", the key at "result/code". A found value must survive
// escaping into a request text and reading back.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lobby/SsoCertificate.h"
#include "platform/CodePage.h"

using namespace morvek;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    for (const char* path : {"result", "result/username", "result/code"}) {
        std::string value;
        if (!JsonGetPath(answer, path, value)) continue;
        const std::string request = "{\"v\":\"" + platform::GbkToUtf8(JsonEscape(value)) + "\"}";
        std::string back;
        if (!JsonGetPath(request, "v", back) || back != value) std::abort();
    }
    return 0;
}
