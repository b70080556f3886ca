#pragma once

#include <cstdint>

namespace brinkel {

// Stores one 16-bit sample little-endian.
inline void PutLe16(uint8_t* p, int16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

}  // namespace brinkel
