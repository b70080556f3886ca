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
bool SameTextGbk(std::string_view a, std::string_view b);

}  // namespace morvek::platform
