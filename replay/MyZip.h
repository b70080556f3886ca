#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Length-prefixed zlib: a 4-byte little-endian uncompressed length, then a zlib stream at the
// highest compression level. Serves the pasted share text of replays.
namespace morvek {

// The largest log that is ever unzipped: a pasted length beyond it is refused before allocating.
inline constexpr size_t kMaxReplayLog = 64u << 20;

std::string ZipBuffer(const void* bytes, size_t count);
std::string ZipString(std::string_view text);

// Inflates exactly the declared length; false (and an empty text) on any error, on a stream that
// ends early or late, and on a length that the input could not expand to.
bool UnzipBuffer(const void* bytes, size_t count, std::string& text);
bool UnzipString(std::string_view zipped, std::string& text);

}  // namespace morvek
