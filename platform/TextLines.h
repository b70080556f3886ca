#pragma once

#include <string_view>
#include <vector>

namespace morvek::platform {

// One line of a text file and the bytes that ended it ("\r\n", "\r", "\n", or none at the end).
struct TextLine {
    std::string_view Text;
    std::string_view Ending;
};

// Splits at CR, LF or CRLF; a final line ending makes no extra empty line.
std::vector<TextLine> SplitTextLines(std::string_view bytes);

// Without the bytes up to 0x20 at both ends (no GBK trail byte is that low).
std::string_view TrimBlanks(std::string_view text);

}  // namespace morvek::platform
