#pragma once

#include <array>
#include <cstdint>

// The four chaining words the packet check's MD5 starts from, shared with the game servers.
// Derived reproducibly: v(p) = isqrt(p << 64) mod 2^32 for the primes 101, 103, 107 and 109.
namespace morvek {

inline constexpr std::array<uint32_t, 4> kPacketCheckWords{0x0CC4A611u, 0x261DC1F2u, 0x5815A7BEu, 0x70B7ED67u};

}  // namespace morvek
