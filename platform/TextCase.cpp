#include "platform/TextCase.h"

namespace morvek::platform {

std::string UpperAsciiGbk(std::string_view text) {
    std::string result(text);
    for (size_t i = 0; i < result.size(); ++i) {
        const auto c = static_cast<unsigned char>(result[i]);
        if (IsGbkLeadByte(c))
            ++i;  // the trail byte stays as it is
        else if (c >= 'a' && c <= 'z')
            result[i] = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

bool SameTextGbk(std::string_view a, std::string_view b) {
    return a.size() == b.size() && UpperAsciiGbk(a) == UpperAsciiGbk(b);
}

}  // namespace morvek::platform
