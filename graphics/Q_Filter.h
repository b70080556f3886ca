#pragma once

// Reading a 32-bit ARGB source at fractional 16.16 positions: the cubic kernel tables, the point
// samplers (nearest, bilinear, bicubic; fast ones that trust the position, clamped ones that fade
// to transparent outside the view) and the row samplers built on them.

#include <array>
#include <cstdint>

#include "foundation/Q_Types.h"
#include "graphics/CPUInf.h"

namespace morvek {

// Keys' cubic kernel with a = -1 at distance d = |x|.
double CubicKernel(double d);

// The kernel at i / 256 for i = 0..512, times 1024 and times 16384, rounded half to even. For a
// fraction index t (0..255) the taps at offsets -1, 0, +1, +2 take entries t + 256, t, 256 - t, 512 - t.
extern const std::array<int32_t, 513> CubicTable10;
extern const std::array<int16_t, 513> CubicTable14;

// The integer part (arithmetic) and the top 8 bits of the fraction of a 16.16 value.
inline int32_t FixedToInt(int32_t value) { return value >> 16; }
inline uint32_t FractionIndex(int32_t value) { return uint32_t(value >> 8) & 0xFF; }

// Clamps a tap index into 0..size - 1; outside is true when it had to (the tap's alpha is then cleared).
inline int32_t ClampIndexMask(int32_t index, int32_t size, bool& outside) {
    const int32_t clamped = index < 0 ? 0 : index >= size ? size - 1 : index;
    outside = outside || clamped != index;
    return clamped;
}

using TPointSampler = TARGBColor32 (*)(const TARGBColor32BufRef& src, int32_t x, int32_t y);

// The kernels on a fetched neighbourhood, in both result families. A bilinear neighbourhood is
// p00, p10, p01, p11; a bicubic one is 4 x 4 rows from (x - 1, y - 1).
TARGBColor32 Bilinear2x2Plain(const TARGBColor32 taps[4], uint32_t fx, uint32_t fy);
TARGBColor32 Bilinear2x2MMX(const TARGBColor32 taps[4], uint32_t fx, uint32_t fy);
TARGBColor32 Bicubic4x4Plain(const TARGBColor32 taps[16], uint32_t tx, uint32_t ty);
// The 16-bit kernel of the zoom: taps << 7 times CubicTable14 weights, high halves, saturating sums.
TARGBColor32 Bicubic4x4MMX(const TARGBColor32 taps[16], uint32_t tx, uint32_t ty);
// The same bits as Bicubic4x4MMX, four channels at once; for the SSE2 level and above.
TARGBColor32 Bicubic4x4Sse2(const TARGBColor32 taps[16], uint32_t tx, uint32_t ty);

// Sampler tables, indexed by the filter number 0 nearest, 1 bilinear, 2 bicubic.
struct TSamplerTable {
    std::array<TPointSampler, 3> Fast{};
    std::array<TPointSampler, 3> Clamped{};
};
// The bicubic samplers of the MMX family take the four-channel kernel at a SIMD level above None.
TSamplerTable BuildSamplerTable(bool hasMmx, TSimdLevel level = TSimdLevel::None);
// The process's table: the MMX forms when the processor has MMX, at its SIMD level.
const TSamplerTable& SamplerTable();

// Destination pixel i takes sampler(src, x + i * step, y).
void SampleRow(TARGBColor32* dst, const TARGBColor32BufRef& src, int32_t n, int32_t step, int32_t x, int32_t y,
               TPointSampler sampler);
void BilinearRow(TARGBColor32* dst, const TARGBColor32BufRef& src, int32_t n, int32_t step, int32_t x, int32_t y);
void BicubicRow(TARGBColor32* dst, const TARGBColor32BufRef& src, int32_t n, int32_t step, int32_t x, int32_t y);
void BilinearRowClamped(TARGBColor32* dst, const TARGBColor32BufRef& src, int32_t n, int32_t step, int32_t x,
                        int32_t y);
void BicubicRowClamped(TARGBColor32* dst, const TARGBColor32BufRef& src, int32_t n, int32_t step, int32_t x, int32_t y);

}  // namespace morvek
