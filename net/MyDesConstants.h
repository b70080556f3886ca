#pragma once

#include <array>
#include <cstdint>

// The fixed values of the connection cipher, shared with the game servers. Derived reproducibly
// from v(p) = isqrt(p << 64) mod 2^32: C0 = v(113); K1..K3 = v(127), v(131), v(137);
// I0..I3 = v(139), v(149), v(151), v(157); R0..R3 = 1 + v(p) mod 31 for p = 163, 167, 173, 179.
namespace morvek {

inline constexpr uint32_t kMyDesC0 = 0xA1513C69u;
inline constexpr std::array<uint32_t, 3> kMyDesK{0x44F93635u, 0x720DCDFDu, 0xB467369Eu};
inline constexpr std::array<uint32_t, 4> kMyDesI{0xCA320B75u, 0x34E0D42Eu, 0x49C7D9BDu, 0x87ABB9F2u};
inline constexpr std::array<unsigned, 4> kMyDesR{16, 2, 30, 8};

}  // namespace morvek
