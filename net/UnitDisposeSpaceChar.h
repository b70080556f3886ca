#pragma once

#include <string>
#include <string_view>

// Chat cleaning: every run of characters that the game's code page cannot show, blanks and
// separators included, becomes one blank.
namespace morvek {

// True for a character outside the kept table: the UTF-16 units that round-trip through code page
// 936, less NUL, TAB, LF, CR, U+001C-U+001F, the space, DEL and the ideographic space U+3000.
bool IsBlankChar(char16_t c);

// Each run of blank characters (at the start, inside, at the end) becomes one space; nothing is trimmed.
std::u16string CollapseBlankChars(std::u16string_view text);

}  // namespace morvek
