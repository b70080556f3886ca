#pragma once

#include <string>
#include <string_view>

// The program's 8-bit text (GBK, code page 936) to wide characters and back, always with the same
// fixed code page whatever the host's locale. Neither fails: a bad or cut byte becomes one U+FFFD,
// a wide character GBK cannot hold becomes "?".
namespace morvek {

std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);

}  // namespace morvek
