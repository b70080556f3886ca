#pragma once

#include <string>
#include <string_view>

// Case folding of GBK text: ASCII letters only, byte by byte, never the trail byte of a double-byte
// character (lead bytes 0x81-0xFE), and never locale-dependent.
namespace morvek::platform {

constexpr bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

std::string UpperAsciiGbk(std::string_view text);
std::string LowerAsciiGbk(std::string_view text);
// Equal under that folding.
inline bool SameTextGbk(std::string_view a, std::string_view b) {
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
