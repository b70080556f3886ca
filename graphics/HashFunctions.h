#pragma once

#include <cstdint>
#include <string_view>

namespace morvek {

// String hashes of the glyph cache. The values are internal to the process: nothing stores them.

// v = length; for every byte b: v = (v xor (v << 5)) + b, in 32 bits.
uint32_t HashString(std::string_view s);

// HashString over the text with ASCII a-z folded to A-Z. The trail byte of a GBK double-byte
// character is never folded, so two Chinese names that differ only there stay apart.
uint32_t HashStringCI(std::string_view s);

// Equal length and equal bytes after the fold of HashStringCI.
bool SameTextCI(std::string_view a, std::string_view b);

}  // namespace morvek
