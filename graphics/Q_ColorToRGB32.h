#pragma once

// Row converters from the common pixel depths to 32-bit ARGB, one per pixel format:
// 0 ARGB, 1 32-bit with a meaningless alpha byte, 2 24-bit B, G, R, 3 16-bit 5-6-5, 4 15-bit 5-5-5,
// 5 8-bit, 6 4-bit (high nibble first) and 7 1-bit (most significant bit first) palette indices.

#include <cstdint>

#include "foundation/Q_Types.h"
#include "graphics/CPUInf.h"

namespace morvek {

inline constexpr int kPixelFormatCount = 8;

// Converts pixels first .. first + n - 1 of a source row. Index formats read a palette of 2^bits
// entries.
using TRowConverter = void (*)(TARGBColor32* dst, const uint8_t* srcRow, int32_t first, int32_t n,
                               const TARGBColor32* palette);

// The converter of a pixel format at a SIMD level (formats 1 and 2 have vector forms giving the
// same bits), nullptr for an unknown format.
TRowConverter RowConverter(uint8_t pixelFormat, TSimdLevel level = CpuSimdLevel());

// Converts the source to (x, y) of the destination, clipped as a blit; a palette shorter than the
// format's index range reads as opaque black past its end.
void ConvertToARGB32(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TPixelsBufRef& src);

}  // namespace morvek
