#pragma once

#include <string>
#include <string_view>

// Base64 with the standard alphabet and "=" padding, as the replay share text carries it.
namespace morvek {

// With `lineBreaks`, CR LF follows every 76 characters except the last line.
std::string Base64Encode(std::string_view bytes, bool lineBreaks);
// Those line breaks, put into text without any.
std::string Base64BreakLines(std::string_view text);

// Groups of 4; a CR, LF or blank at the start of a group is skipped. Any other character outside
// the alphabet, a misplaced "=", a group after a padded one, or a short last group fails: false
// and an empty result.
bool Base64Decode(std::string_view text, std::string& bytes);

}  // namespace morvek
