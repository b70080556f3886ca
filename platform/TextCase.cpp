#include "platform/TextCase.h"

namespace morvek::platform {

namespace {

// Moves the ASCII letters from..from+25 to to..to+25; a trail byte stays as it is.
std::string FoldAsciiGbk(std::string_view text, char from, char to) {
    std::string result(text);
    for (size_t i = 0; i < result.size(); ++i) {
        const auto c = static_cast<unsigned char>(result[i]);
        if (IsGbkLeadByte(c))
            ++i;
        else if (c >= from && c <= from + 25)
            result[i] = static_cast<char>(c - from + to);
    }
    return result;
}

}  // namespace

std::string UpperAsciiGbk(std::string_view text) { return FoldAsciiGbk(text, 'a', 'A'); }

std::string LowerAsciiGbk(std::string_view text) { return FoldAsciiGbk(text, 'A', 'a'); }

}  // namespace morvek::platform
