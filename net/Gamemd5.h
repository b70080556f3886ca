#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/PacketCheckConstants.h"

namespace morvek {

inline constexpr size_t kPacketCheckSize = 8;

// The packet check: MD5 started from the given chaining words (the servers' by default), cut to
// the digest bytes 0, 3, 4, 7, 9, 12, 13 and 14.
std::array<uint8_t, kPacketCheckSize> GamePacketCheck(const void* buffer, size_t length,
                                                      const std::array<uint32_t, 4>& words = kPacketCheckWords);
// The same over a text, as eight raw characters.
std::string GamePacketCheckStr(const std::string& text);

}  // namespace morvek
