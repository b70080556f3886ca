/*
 * Resamples a 32-bit ARGB source at 16.16 positions with nearest, bilinear and bicubic filters. A
 * point sampler splits the position into an integer tap origin and an 8-bit fraction index. It
 * fetches the 2 x 2 or 4 x 4 neighbourhood either by address or through GetPixel32Edge, then hands
 * it to a kernel. BuildSamplerTable picks one kernel family from the processor's features,
 * SamplerTable keeps that choice for the process, and the row functions step a position across a
 * destination row through it. Bicubic4x4Sse2 repeats Bicubic4x4MMX's 16-bit products and
 * saturating sums in the same order.
 */
#include "graphics/Q_Filter.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "graphics/CPUInf.h"

namespace morvek {
namespace {

uint32_t Channel(TARGBColor32 pixel, int shift) { return (pixel >> shift) & 0xFF; }

// Entry i holds the kernel at distance i / 256, scaled and rounded. Running i to 512 covers
// distances up to 2; entries 256 and 512 (distances 1 and 2) come out 0.
template <class T>
std::array<T, 513> KernelTable(double scale) {
    std::array<T, 513> table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = T(std::nearbyint(CubicKernel(double(i) / 256) * scale));
    return table;
}

// The four tap weights of a fraction index, offsets -1, 0, +1, +2.
template <class T>
std::array<int32_t, 4> TapWeights(const std::array<T, 513>& table, uint32_t t) {
    // Example: t = 0 picks entries 256, 0, 256, 512, that is 0, full scale, 0, 0, so the sample
    // equals the tap at offset 0. With t = 128, offsets 0 and +1 both sit at distance 0.5.
    return {table[t + 256], table[t], table[256 - t], table[512 - t]};
}

// Example: MulHigh(32640, 16384) = 8160, while MulHigh(-1, 1) = -1 because the shift floors.
int32_t MulHigh(int32_t a, int32_t b) { return (a * b) >> 16; }  // pmulhw: arithmetic floor
// Pins every partial sum to the int16 range, so once a sum saturates the order of additions
// changes the result.
int32_t AddSaturated(int32_t a, int32_t b) { return std::clamp(a + b, -32768, 32767); }

// Fetches the 2 x 2 or 4 x 4 neighbourhood from (x0, y0) with GetPixel32Edge.
template <int size>
void FetchClamped(const TARGBColor32BufRef& src, int32_t x0, int32_t y0, TARGBColor32* taps) {
    // Every tap, including any off the view, is read through GetPixel32Edge rather than by
    // address.
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) taps[r * size + c] = GetPixel32Edge(src, x0 + c, y0 + r);
}

template <int size>
void FetchFast(const TARGBColor32BufRef& src, int32_t x0, int32_t y0, TARGBColor32* taps) {
    // Reads by address with no bounds check, so the caller must keep (x0, y0) through (x0 + size -
    // 1, y0 + size - 1) inside src.
    for (int r = 0; r < size; ++r) {
        const TARGBColor32* row = PixelAddr32(src, x0, y0 + r);
        for (int c = 0; c < size; ++c) taps[r * size + c] = row[c];
    }
}

TARGBColor32 NearestFast(const TARGBColor32BufRef& src, int32_t x, int32_t y) {
    // Only the integer part counts: x = 0x18000 (1.5) reads column 1.
    return GetPixel32(src, FixedToInt(x), FixedToInt(y));
}

TARGBColor32 NearestClamped(const TARGBColor32BufRef& src, int32_t x, int32_t y) {
    return GetPixel32Edge(src, FixedToInt(x), FixedToInt(y));
}

template <TARGBColor32 (*Kernel)(const TARGBColor32*, uint32_t, uint32_t), bool clamped>
TARGBColor32 Bilinear(const TARGBColor32BufRef& src, int32_t x, int32_t y) {
    TARGBColor32 taps[4];
    (clamped ? FetchClamped<2> : FetchFast<2>)(src, FixedToInt(x), FixedToInt(y), taps);
    // Example: x = 0x28000 fetches columns 2 and 3 with fx = 128.
    return Kernel(taps, FractionIndex(x), FractionIndex(y));
}

template <TARGBColor32 (*Kernel)(const TARGBColor32*, uint32_t, uint32_t), bool clamped>
TARGBColor32 Bicubic(const TARGBColor32BufRef& src, int32_t x, int32_t y) {
    TARGBColor32 taps[16];
    (clamped ? FetchClamped<4> : FetchFast<4>)(src, FixedToInt(x) - 1, FixedToInt(y) - 1, taps);
    return Kernel(taps, FractionIndex(x), FractionIndex(y));
}

}  // namespace

double CubicKernel(double d) {
    d = std::fabs(d);
    // The near piece is 1 at d = 0 and 0 at d = 1. The far piece is 0 at d = 1 and d = 2 and
    // negative between, e.g. -0.125 at d = 1.5, so weighted sums can leave 0..255 and the kernels
    // clamp them.
    if (d < 1) return d * d * d - 2 * d * d + 1;
    if (d < 2) return -d * d * d + 5 * d * d - 8 * d + 4;
    return 0;
}

// Scaled by 2^10 for the 64-bit plain kernel and by 2^14 for the 16-bit kernels, where the full
// weight 16384 still fits int16.
const std::array<int32_t, 513> CubicTable10 = KernelTable<int32_t>(1024.0);
const std::array<int16_t, 513> CubicTable14 = KernelTable<int16_t>(16384.0);

TARGBColor32 Bilinear2x2Plain(const TARGBColor32 taps[4], uint32_t fx, uint32_t fy) {
    // The four weights always sum to 256: fx = 128, fy = 64 give w11 = 32, w01 = 32, w10 = 96, w00
    // = 96. Each channel sum therefore stays at most 255 * 256, and >> 8 yields 0..255.
    const uint32_t w11 = (fx * fy) >> 8, w01 = fy - w11, w10 = fx - w11, w00 = 256 - w01 - w10 - w11;
    TARGBColor32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = Channel(taps[0], shift) * w00 + Channel(taps[1], shift) * w10 +
                             Channel(taps[2], shift) * w01 + Channel(taps[3], shift) * w11;
        result |= (sum >> 8) << shift;
    }
    return result;
}

TARGBColor32 Bilinear2x2MMX(const TARGBColor32 taps[4], uint32_t fx, uint32_t fy) {
    // a + floor(f * (b - a) / 256) along each row, then down.
    auto lerp = [](int32_t a, int32_t b, int32_t f) { return ((a << 8) + f * (b - a)) >> 8; };
    TARGBColor32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Example: a = 10, b = 0, f = 128 gives (2560 - 1280) >> 8 = 5. Since f is at most 255 and
        // the shift floors, each result lies between its two inputs.
        const int32_t top = lerp(int32_t(Channel(taps[0], shift)), int32_t(Channel(taps[1], shift)), int32_t(fx));
        const int32_t bottom = lerp(int32_t(Channel(taps[2], shift)), int32_t(Channel(taps[3], shift)), int32_t(fx));
        result |= uint32_t(lerp(top, bottom, int32_t(fy))) << shift;
    }
    return result;
}

TARGBColor32 Bicubic4x4Plain(const TARGBColor32 taps[16], uint32_t tx, uint32_t ty) {
    // Each weight carries a scale of 1024, so a tap's product carries 2^20; sum >> 20 restores the
    // channel scale before the clamp.
    const auto cw = TapWeights(CubicTable10, tx), rw = TapWeights(CubicTable10, ty);
    TARGBColor32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int64_t sum = 0;
        for (int r = 0; r < 4; ++r) {
            int64_t row = 0;
            for (int c = 0; c < 4; ++c) row += int64_t(Channel(taps[r * 4 + c], shift)) * cw[size_t(c)];
            sum += row * rw[size_t(r)];
        }
        result |= uint32_t(std::clamp<int64_t>(sum >> 20, 0, 255)) << shift;
    }
    return result;
}

TARGBColor32 Bicubic4x4MMX(const TARGBColor32 taps[16], uint32_t tx, uint32_t ty) {
    const auto cw = TapWeights(CubicTable14, tx), rw = TapWeights(CubicTable14, ty);
    TARGBColor32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int32_t sum = 0;
        for (int r = 0; r < 4; ++r) {
            int32_t row = 0;
            // Channel << 7 is at most 32640 and fits an int16 lane. The scales multiply to 2^7 *
            // 2^14 * 2^14 / 2^32 = 2^3, undone by the >> 3 below. Example: channel 255 with tx =
            // ty = 0 gives 32640, 8160, 2040, then 255.
            for (int c = 0; c < 4; ++c)
                row = AddSaturated(row, MulHigh(int32_t(Channel(taps[r * 4 + c], shift)) << 7, cw[size_t(c)]));
            sum = AddSaturated(sum, MulHigh(row, rw[size_t(r)]));
        }
        result |= uint32_t(std::clamp(sum >> 3, 0, 255)) << shift;
    }
    return result;
}

TARGBColor32 Bicubic4x4Sse2(const TARGBColor32 taps[16], uint32_t tx, uint32_t ty) {
#if defined(__x86_64__)
    // Four channels in four 16-bit lanes, two taps a register: the same pmulhw products and the same
    // saturating sums in the same order as the scalar kernel (saturation makes the order matter).
    const __m128i zero = _mm_setzero_si128();
    const auto& table = CubicTable14;
    // _mm_set_epi16 lists lanes from high to low. Lanes 0..3 take tap -1's weight and lanes 4..7
    // take tap 0's, matching unpacklo's pixel 0 then pixel 1; cwHigh does the same for taps +1 and
    // +2.
    const __m128i cwLow = _mm_set_epi16(table[tx], table[tx], table[tx], table[tx], table[tx + 256], table[tx + 256],
                                        table[tx + 256], table[tx + 256]);
    const __m128i cwHigh = _mm_set_epi16(table[512 - tx], table[512 - tx], table[512 - tx], table[512 - tx],
                                         table[256 - tx], table[256 - tx], table[256 - tx], table[256 - tx]);
    const int16_t rw[4] = {table[ty + 256], table[ty], table[256 - ty], table[512 - ty]};
    __m128i sum = zero;
    for (int r = 0; r < 4; ++r) {
        const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps + 4 * r));
        const __m128i m01 = _mm_mulhi_epi16(_mm_slli_epi16(_mm_unpacklo_epi8(row, zero), 7), cwLow);
        const __m128i m23 = _mm_mulhi_epi16(_mm_slli_epi16(_mm_unpackhi_epi8(row, zero), 7), cwHigh);
        // Lanes 0..3 add tap -1 and tap 0, then tap +1, then tap +2, the scalar order. Lanes 4..7
        // hold leftovers that the final extract drops.
        __m128i acc = _mm_adds_epi16(m01, _mm_srli_si128(m01, 8));
        acc = _mm_adds_epi16(acc, m23);
        acc = _mm_adds_epi16(acc, _mm_srli_si128(m23, 8));
        sum = _mm_adds_epi16(sum, _mm_mulhi_epi16(acc, _mm_set1_epi16(rw[r])));
    }
    // packus clamps to 0..255 like the scalar clamp. The low 32 bits are lanes 0..3 as bytes, with
    // the channel at shift 0 lowest.
    return TARGBColor32(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_srai_epi16(sum, 3), zero)));
#else
    return Bicubic4x4MMX(taps, tx, ty);
#endif
}

TSamplerTable BuildSamplerTable(bool hasMmx, TSimdLevel level) {
    TSamplerTable table;
    table.Fast[0] = NearestFast;
    table.Clamped[0] = NearestClamped;
    // Without MMX the level is ignored and the plain kernels serve. Index 0 is nearest in every
    // case.
    if (hasMmx) {
        table.Fast[1] = Bilinear<Bilinear2x2MMX, false>;
        table.Clamped[1] = Bilinear<Bilinear2x2MMX, true>;
        table.Fast[2] = Bicubic<Bicubic4x4MMX, false>;
        table.Clamped[2] = Bicubic<Bicubic4x4MMX, true>;
#if defined(__x86_64__)
        // Only the bicubic entries switch; bilinear keeps the MMX kernel at every level.
        if (level != TSimdLevel::None) {
            table.Fast[2] = Bicubic<Bicubic4x4Sse2, false>;
            table.Clamped[2] = Bicubic<Bicubic4x4Sse2, true>;
        }
#endif
    } else {
        table.Fast[1] = Bilinear<Bilinear2x2Plain, false>;
        table.Clamped[1] = Bilinear<Bilinear2x2Plain, true>;
        table.Fast[2] = Bicubic<Bicubic4x4Plain, false>;
        table.Clamped[2] = Bicubic<Bicubic4x4Plain, true>;
    }
    return table;
}

const TSamplerTable& SamplerTable() {
    // A function-local static is initialised once, so the CPU is queried on the first call and
    // every later call returns the same table.
    static const TSamplerTable table = BuildSamplerTable(CpuFlags().HasMMX, CpuSimdLevel());
    return table;
}

void SampleRow(TARGBColor32* dst, const TARGBColor32BufRef& src, int32_t n, int32_t step, int32_t x, int32_t y,
               TPointSampler sampler) {
    // The position runs in 64 bits, so pixel i samples at x + i * step. Example: x = 0x8000, step
    // = 0x18000 puts pixel 2 at 0x38000, column 3 with fraction index 128.
    int64_t position = x;
    for (int32_t i = 0; i < n; ++i, position += step) dst[i] = sampler(src, int32_t(position), y);
}

void BilinearRow(TARGBColor32* dst, const TARGBColor32BufRef& src, int32_t n, int32_t step, int32_t x, int32_t y) {
    // The fast samplers fetch by address; only the Clamped rows go through FetchClamped.
    SampleRow(dst, src, n, step, x, y, SamplerTable().Fast[1]);
}

void BicubicRow(TARGBColor32* dst, const TARGBColor32BufRef& src, int32_t n, int32_t step, int32_t x, int32_t y) {
    SampleRow(dst, src, n, step, x, y, SamplerTable().Fast[2]);
}

void BilinearRowClamped(TARGBColor32* dst, const TARGBColor32BufRef& src, int32_t n, int32_t step, int32_t x,
                        int32_t y) {
    SampleRow(dst, src, n, step, x, y, SamplerTable().Clamped[1]);
}

void BicubicRowClamped(TARGBColor32* dst, const TARGBColor32BufRef& src, int32_t n, int32_t step, int32_t x,
                       int32_t y) {
    SampleRow(dst, src, n, step, x, y, SamplerTable().Clamped[2]);
}

}  // namespace morvek
