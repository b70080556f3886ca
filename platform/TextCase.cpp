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

bool SameTextGbk(std::string_view a, std::string_view b) {
    // In step and without copies: names are compared on every look-up. Equal folded bytes mean
    // both texts have a lead byte at the same place, so one index serves both.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (IsGbkLeadByte(x)) {
            if (x != y || (i + 1 < a.size() && a[i + 1] != b[i + 1])) return false;
            ++i;
            continue;
        }
        const auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
        if (fold(x) != fold(y)) return false;
    }
    return true;
}

}  // namespace morvek::platform
