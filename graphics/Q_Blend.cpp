/*
 * Implements the 32-bit ARGB pixel routines behind a dispatch table with two families. The plain
 * family is used on processors without MMX. The MMX family rounds differently and, beyond its
 * scalar code, has SSE2 and AVX2 row forms chosen by the probed SIMD level. BuildRoutineTable
 * fills the table from the CPU flags, BlendTable builds it once on first use, and InitPixelLib
 * forces that early. Vector forms work four or eight pixels a step and hand the tail to the
 * matching scalar routine. The direct and stretched routines after the table use fixed scalar
 * formulas, and stretched rows step a 16.16 fixed-point source position.
 */
#include "graphics/Q_Blend.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "graphics/Q_Filter.h"

namespace morvek {
namespace {

constexpr uint32_t kLowLanes = 0x00FF00FF;   // blue and red: two channels per 32-bit multiply
constexpr uint32_t kHighLanes = 0xFF00FF00;  // green and alpha
constexpr uint32_t kAlphaMask = 0xFF000000;
constexpr uint32_t kColorMask = 0x00FFFFFF;

inline uint32_t AlphaOf(uint32_t pixel) { return pixel >> 24; }

inline uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// Applies f(d, s) to each of the four channels; f returns a value of 0..255.
template <class F>
inline uint32_t EachChannel(uint32_t d, uint32_t s, F f) {
    uint32_t result = 0;
    // Shifts 0, 8, 16 and 24 pick blue, green, red and alpha out of an ARGB word.
    for (int shift = 0; shift < 32; shift += 8) result |= f(Channel(d, shift), Channel(s, shift)) << shift;
    return result;
}

// The same on blue, green and red; alpha keeps d's.
template <class F>
inline uint32_t EachColorChannel(uint32_t d, uint32_t s, F f) {
    // Starts from d's alpha byte, so only shifts 0, 8 and 16 are computed.
    uint32_t result = d & kAlphaMask;
    for (int shift = 0; shift < 24; shift += 8) result |= f(Channel(d, shift), Channel(s, shift)) << shift;
    return result;
}

inline uint32_t Clamp255(uint32_t v) { return std::min<uint32_t>(v, 255); }

// (d * wd + s * ws) >> 8 per channel, for wd + ws <= 256, two channels per multiply.
inline uint32_t Mix(uint32_t d, uint32_t s, uint32_t wd, uint32_t ws) {
    // Each 16-bit half holds one channel, and d * wd + s * ws <= 255 * 256 = 65280, so no lane
    // carries into the next. For example, with d and s channels of 255 and wd = ws = 128, each
    // lane holds 65280, and >> 8 gives 255.
    const uint32_t low = (((d & kLowLanes) * wd + (s & kLowLanes) * ws) >> 8) & kLowLanes;
    // The green and alpha pair is shifted down and multiplied, then masked with kHighLanes instead
    // of shifted back, which equals >> 8 then << 8.
    const uint32_t high = (((d >> 8) & kLowLanes) * wd + ((s >> 8) & kLowLanes) * ws) & kHighLanes;
    return low | high;
}

// The plain family's blend at weight a: ((S * a) >> 8) + ((D * (255 - a)) >> 8), rounding twice.
inline uint32_t PlainBlend(uint32_t d, uint32_t s, uint32_t a) {
    // An example of the plain rounding: a = 128, S = 200, D = 100 gives (200 * 128 >> 8) + (100 *
    // 127 >> 8) = 100 + 49 = 149. The MMX family gives (100 * 128 + 200 * 128) >> 8 = 150 for the
    // same inputs.
    const uint32_t ia = 255 - a;
    // Each term is masked to its lanes before the add. The two terms sum to at most 254 per
    // channel, so the add never carries between channels.
    const uint32_t low = ((((s & kLowLanes) * a) >> 8) & kLowLanes) + ((((d & kLowLanes) * ia) >> 8) & kLowLanes);
    const uint32_t high = ((((s & kHighLanes) >> 8) * a) & kHighLanes) + ((((d & kHighLanes) >> 8) * ia) & kHighLanes);
    return low + high;
}

// The MMX family's blend at weight a: (D * (256 - a) + S * a) >> 8.
inline uint32_t MmxBlend(uint32_t d, uint32_t s, uint32_t a) { return Mix(d, s, 256 - a, a); }

// Colour rows, weights and stretched blends: (S * a + D * (255 - a)) >> 8.
inline uint32_t Lerp255(uint32_t d, uint32_t s, uint32_t a) { return Mix(d, s, 255 - a, a); }

inline uint32_t PlainBlendAlpha(uint32_t d, uint32_t s, uint32_t e) {
    // E = opacity * SA, at most 65025 = 255 * 255. Even at E = 65025 the result rounds down (a
    // channel of 255 gives 253), which is why callers copy the source at that value.
    return EachChannel(d, s, [e](uint32_t dc, uint32_t sc) { return (dc * (65025 - e) + sc * e) >> 16; });
}

inline uint32_t Modulate(uint32_t s, uint32_t color) {
    // Runs on all four channels, and a colour channel of 255 still darkens by one step: 255 * 255
    // >> 8 = 254.
    return EachChannel(s, color, [](uint32_t sc, uint32_t cc) { return (sc * cc) >> 8; });
}

inline uint32_t AddSaturated(uint32_t d, uint32_t s) {
    // The MMX family's add saturates alpha too, while AddColorSaturated below keeps d's alpha, as
    // the plain family's add does.
    return EachChannel(d, s, [](uint32_t dc, uint32_t sc) { return Clamp255(dc + sc); });
}

inline uint32_t AddColorSaturated(uint32_t d, uint32_t s) {
    return EachColorChannel(d, s, [](uint32_t dc, uint32_t sc) { return Clamp255(dc + sc); });
}

// Red, green, blue clamp(D + S * weight >> shift); alpha kept.
inline uint32_t AddWeighted(uint32_t d, uint32_t s, uint32_t weight, int shift) {
    return EachColorChannel(d, s, [=](uint32_t dc, uint32_t sc) { return Clamp255(dc + ((sc * weight) >> shift)); });
}

// The tint of one pixel; E = SA * CA = 0 leaves it (a transparent source pixel tints nothing).
inline uint32_t Tint(uint32_t d, uint32_t s, uint32_t color, bool alphaToo) {
    // E = SA * CA, and e8 = E >> 8 scales S * C, itself a product of two bytes, so both terms are
    // 16-bit weighted and >> 16 returns a byte. For example, S = C = SA = CA = 255 with D = 0
    // gives 254 * 65025 >> 16 = 252, and no sum exceeds 32 bits.
    const uint32_t e = AlphaOf(s) * AlphaOf(color);
    if (e == 0) return d;
    const uint32_t f = 65025 - e;
    const uint32_t e8 = e >> 8;
    uint32_t result = d & kAlphaMask;
    for (int shift = 0; shift < 24; shift += 8)
        result |= ((e8 * Channel(s, shift) * Channel(color, shift) + f * Channel(d, shift)) >> 16) << shift;
    // With alphaToo, the alpha lane mixes E itself toward D's alpha by the same weights. Otherwise
    // d's alpha stays.
    if (alphaToo) result = (result & kColorMask) | (((e8 * e + f * AlphaOf(d)) >> 16) << 24);
    return result;
}

// ---- scalar routines of both families -------------------------------------------------------

void PlainBlendPixel32(uint32_t* pixel, uint32_t color) {
    const uint32_t a = AlphaOf(color);
    // Alpha 0 leaves the pixel untouched, and 255 stores the colour exactly; the blend formula
    // alone would give 254 for a channel of 255 over 0.
    if (a == 0) return;
    *pixel = a == 255 ? color : PlainBlend(*pixel, color, a);
}

void MmxBlendPixel32(uint32_t* pixel, uint32_t color) {
    const uint32_t a = AlphaOf(color);
    if (a == 0) return;
    *pixel = a == 255 ? color : MmxBlend(*pixel, color, a);
}

// The NoCheck forms skip both shortcuts: alpha 0 still runs the formula, and alpha 255 gives the
// slightly darker value, 254 for a channel of 255 over 0, in both families.
void PlainBlendPixel32NoCheck(uint32_t* pixel, uint32_t color) { *pixel = PlainBlend(*pixel, color, AlphaOf(color)); }

void MmxBlendPixel32NoCheck(uint32_t* pixel, uint32_t color) { *pixel = MmxBlend(*pixel, color, AlphaOf(color)); }

void AddPixel32Scalar(uint32_t* pixel, uint32_t color) {
    // All four channels become clamp(C + D * CA / 256), the destination scaled by the colour's own
    // alpha. For example, CA = 128, C = 100, D = 200 gives 100 + 100 = 200.
    const uint32_t a = AlphaOf(color);
    *pixel = EachChannel(*pixel, color, [a](uint32_t dc, uint32_t cc) { return Clamp255(cc + dc * a / 256); });
}

void FillRow32Scalar(uint32_t* row, uint32_t color, int32_t n) {
    // A count of zero or less writes nothing.
    if (n > 0) std::fill_n(row, n, color);
}

void CopyRow32Scalar(uint32_t* dst, const uint32_t* src, int32_t n) {
    if (n > 0) std::memcpy(dst, src, size_t(n) * 4);
}

// The colour's blend term per channel; CA = 0 and 255 are handled by the caller.
void BlendColorStep32(uint32_t* first, uint32_t color, int32_t n, int32_t stride) {
    const uint32_t a = AlphaOf(color);
    // stride is in bytes, so the same loop walks a row (stride 4) or a column (the pitch).
    auto* p = reinterpret_cast<uint8_t*>(first);
    for (int32_t i = 0; i < n; ++i, p += stride) {
        auto* pixel = reinterpret_cast<uint32_t*>(p);
        *pixel = Lerp255(*pixel, color, a);
    }
}

void BlendColorRow32Scalar(uint32_t* row, uint32_t color, int32_t n) {
    const uint32_t a = AlphaOf(color);
    if (a == 0) return;
    if (a == 255) return FillRow32Scalar(row, color, n);
    // Only alphas strictly between 0 and 255 reach the blend step.
    BlendColorStep32(row, color, n, 4);
}

void BlendColorColumn32Scalar(uint32_t* first, uint32_t color, int32_t n, int32_t stride) {
    const uint32_t a = AlphaOf(color);
    if (a == 0) return;
    if (a == 255) return FillColumn32(first, color, n, stride);
    BlendColorStep32(first, color, n, stride);
}

void ModulateRow32Scalar(uint32_t* dst, const uint32_t* src, uint32_t color, int32_t n) {
    for (int32_t i = 0; i < n; ++i) dst[i] = Modulate(src[i], color);
}

// One loop for both families, with the per-pixel blend passed as a template argument. Source alpha
// 255 copies, 0 skips, and anything else blends by the source's own alpha.
template <uint32_t (*Blend)(uint32_t, uint32_t, uint32_t)>
void BlendRow32Scalar(uint32_t* dst, const uint32_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t a = AlphaOf(src[i]);
        if (a == 255)
            dst[i] = src[i];
        else if (a != 0)
            dst[i] = Blend(dst[i], src[i], a);
    }
}

void PlainBlendRowAlpha32(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        // Only the product 65025 (both factors 255) copies exactly. A product of 0, from either
        // factor, leaves the pixel.
        const uint32_t e = opacity * AlphaOf(src[i]);
        if (e == 65025)
            dst[i] = src[i];
        else if (e != 0)
            dst[i] = PlainBlendAlpha(dst[i], src[i], e);
    }
}

// The MMX weight E >> 8 never reaches 255, so this family never copies exactly.
void MmxBlendRowAlpha32(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        // Truncating E >> 8 means opacity = SA = 255 gives 254, and any product below 256 gives 0.
        // For example, 15 * 17 = 255 gives 0, so that pixel is left as it was.
        const uint32_t w = (opacity * AlphaOf(src[i])) >> 8;
        if (w != 0) dst[i] = MmxBlend(dst[i], src[i], w);
    }
}

void PlainAddRow32(uint32_t* dst, const uint32_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i) dst[i] = AddColorSaturated(dst[i], src[i]);
}

void MmxAddRow32(uint32_t* dst, const uint32_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i) dst[i] = AddSaturated(dst[i], src[i]);
}

// Each output pixel is the truncated mean of a 2x2 block from rows a and b, so each of those rows
// needs 2n pixels. For example, channels 1, 2, 2 and 2 give 7 >> 2 = 1.
void HalveBox32Scalar(const uint32_t* a, const uint32_t* b, uint32_t* dst, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t* pa = a + 2 * i;
        const uint32_t* pb = b + 2 * i;
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8)
            result |=
                ((Channel(pa[0], shift) + Channel(pa[1], shift) + Channel(pb[0], shift) + Channel(pb[1], shift)) >> 2)
                << shift;
        dst[i] = result;
    }
}

uint32_t Average(uint32_t a, uint32_t b) {
    // Truncates on every channel: 1 and 2 average to 1.
    return EachChannel(a, b, [](uint32_t ac, uint32_t bc) { return (ac + bc) >> 1; });
}

void AverageRows32Scalar(const uint32_t* a, const uint32_t* b, uint32_t* dst, int32_t n) {
    for (int32_t i = 0; i < n; ++i) dst[i] = Average(a[i], b[i]);
}

void HalveRow32Scalar(const uint32_t* src, uint32_t* dst, int32_t n) {
    // src needs 2n pixels. Each output is the truncated mean of a horizontal pair.
    for (int32_t i = 0; i < n; ++i) dst[i] = Average(src[2 * i], src[2 * i + 1]);
}

// Turns each 4x4 source block into 3x3. Edge outputs weight outer pixels 3:1 against inner ones,
// corners use 9:3:3:1, and the centre averages the inner 2x2. Both pitches are in bytes and n
// counts blocks, so one call reads 4n pixels from each of four rows and writes 3n to each of
// three.
void ScaleDown4To3Scalar(const uint32_t* src, uint32_t* dst, int32_t n, int32_t dstPitch, int32_t srcPitch) {
    const auto* srcBytes = reinterpret_cast<const uint8_t*>(src);
    auto* dstBytes = reinterpret_cast<uint8_t*>(dst);
    for (int32_t block = 0; block < n; ++block) {
        const uint32_t* r[4];
        for (int row = 0; row < 4; ++row)
            r[row] = reinterpret_cast<const uint32_t*>(srcBytes + ptrdiff_t(row) * srcPitch) + 4 * block;
        uint32_t* out[3];
        for (int row = 0; row < 3; ++row)
            out[row] = reinterpret_cast<uint32_t*>(dstBytes + ptrdiff_t(row) * dstPitch) + 3 * block;
        // Only blue, green and red are computed. Each output pixel's alpha byte is left as it was.
        for (int shift = 0; shift < 24; shift += 8) {
            auto c = [&](int row, int col) { return Channel(r[row][col], shift); };
            // Corner: 9, 3, 3, 1 towards (row, col) from its inner neighbours (innerRow, innerCol).
            auto corner = [&](int row, int col, int innerRow, int innerCol) {
                // For example, the values 160, 32, 32 and 0 give (1440 + 96 + 96 + 0) / 16 = 102.
                return (9 * c(row, col) + 3 * c(row, innerCol) + 3 * c(innerRow, col) + c(innerRow, innerCol)) / 16;
            };
            const uint32_t values[3][3] = {
                {corner(0, 0, 1, 1), (3 * (c(0, 1) + c(0, 2)) + c(1, 1) + c(1, 2)) / 8, corner(0, 3, 1, 2)},
                {(3 * (c(1, 0) + c(2, 0)) + c(1, 1) + c(2, 1)) / 8, (c(1, 1) + c(1, 2) + c(2, 1) + c(2, 2)) / 4,
                 (3 * (c(1, 3) + c(2, 3)) + c(1, 2) + c(2, 2)) / 8},
                {corner(3, 0, 2, 1), (3 * (c(3, 1) + c(3, 2)) + c(2, 1) + c(2, 2)) / 8, corner(3, 3, 2, 2)},
            };
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col)
                    out[row][col] = (out[row][col] & ~(0xFFu << shift)) | (values[row][col] << shift);
        }
    }
}

inline uint32_t BlendScaledPixel(uint32_t d, uint32_t s) {
    const uint32_t a = AlphaOf(s);
    // Lerp255 rounding, with exact results at alpha 0 (keep d) and 255 (copy s).
    return a == 0 ? d : a == 255 ? s : Lerp255(d, s, a);
}

void BlendScaledRow32Scalar(uint32_t* dst, const uint32_t* src, int32_t n, int32_t x, int32_t step) {
    // x and step are 16.16 fixed-point source positions. For example, x = 0 and step = 0x8000
    // sample pixels 0, 0, 1, 1, 2 and so on, doubling the picture. The 64-bit position cannot
    // overflow over a row.
    int64_t position = x;
    for (int32_t i = 0; i < n; ++i, position += step) dst[i] = BlendScaledPixel(dst[i], src[position >> 16]);
}

// Red, green, blue clamp(D + S * SA >> 8), an opaque source adding S whole; alpha kept.
void AddRowSrcAlphaScalar(uint32_t* dst, const uint32_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t a = AlphaOf(src[i]);
        if (a == 255)
            dst[i] = AddColorSaturated(dst[i], src[i]);
        else if (a != 0)
            dst[i] = AddWeighted(dst[i], src[i], a, 8);
    }
}

void BlendRowWeight32Scalar(uint32_t* dst, const uint32_t* src, uint8_t weight, int32_t n) {
    for (int32_t i = 0; i < n; ++i) dst[i] = Lerp255(dst[i], src[i], weight);
}

// ---- SIMD forms: four (SSE2) or eight (AVX2) pixels a step, the tail through the scalar code ----

#if defined(__x86_64__)

inline __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// A bitwise choice of yes where the mask bits are set and no elsewhere. The masks come from 32-bit
// compares, so each pixel is taken whole.
inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}
// The alpha lane of each pixel of 16-bit channels, copied into its four lanes.
inline __m128i SpreadAlpha(__m128i pixels16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, 0xFF), 0xFF); }
// (d * (256 - a) + s * a) >> 8 per 16-bit lane.
inline __m128i Lerp256Lanes(__m128i d, __m128i s, __m128i a) {
    // a reaches 256 here, and d * (256 - a) + s * a <= 255 * 256 = 65280, which fits an unsigned
    // 16-bit lane before the logical shift.
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(256), a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, inverse), _mm_mullo_epi16(s, a)), 8);
}
// The same lerp with 255 - a, matching Lerp255. The sum stays below 65536 for any alpha byte.
inline __m128i Lerp255Lanes(__m128i d, __m128i s, __m128i a) {
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, inverse), _mm_mullo_epi16(s, a)), 8);
}

// 64 bytes a step while they last. (memcpy is the copy at every level: nothing written here beats it.)
void FillRow32Sse2(uint32_t* row, uint32_t color, int32_t n) {
    const __m128i c = _mm_set1_epi32(int32_t(color));
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        Store(row + i, c);
        Store(row + i + 4, c);
        Store(row + i + 8, c);
        Store(row + i + 12, c);
    }
    for (; i + 4 <= n; i += 4) Store(row + i, c);
    // The last 0 to 3 pixels are filled by the scalar fill.
    FillRow32Scalar(row + i, color, n - i);
}

// The MMX blend of d and s by s's own alpha, 0 and 255 exact.
inline __m128i BlendBySourceAlpha(__m128i d, __m128i s, __m128i opaque) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i sLow = _mm_unpacklo_epi8(s, zero), sHigh = _mm_unpackhi_epi8(s, zero);
    // Bytes are widened to 16-bit lanes, two pixels per half, blended with each pixel's alpha
    // copied across its lanes, then packed back to bytes.
    const __m128i blended = _mm_packus_epi16(Lerp256Lanes(_mm_unpacklo_epi8(d, zero), sLow, SpreadAlpha(sLow)),
                                             Lerp256Lanes(_mm_unpackhi_epi8(d, zero), sHigh, SpreadAlpha(sHigh)));
    // Opaque lanes take s exactly, because the lerp at a = 255 gives (D + 255 * S) >> 8 and not S.
    // A clear lane gives D * 256 >> 8 = D on its own.
    return Select(opaque, s, blended);
}

void BlendRow32Sse2(uint32_t* dst, const uint32_t* src, int32_t n) {
    // Masks the alpha byte of each pixel. The compares below mark fully opaque and fully clear
    // pixels with all-ones lanes.
    const __m128i alpha = _mm_set1_epi32(int32_t(kAlphaMask));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = Load(src + i);
        const __m128i sa = _mm_and_si128(s, alpha);
        const __m128i opaque = _mm_cmpeq_epi32(sa, alpha);
        const __m128i clear = _mm_cmpeq_epi32(sa, _mm_setzero_si128());
        // movemask gives one bit per byte, so 0xFFFF means all four pixels matched.
        const int opaqueBits = _mm_movemask_epi8(opaque), clearBits = _mm_movemask_epi8(clear);
        // All four transparent: the destination is neither loaded nor stored.
        if (clearBits == 0xFFFF) continue;
        if (opaqueBits == 0xFFFF)
            Store(dst + i, s);
        else if ((opaqueBits | clearBits) == 0xFFFF)  // only 0 and 255: no arithmetic
            Store(dst + i, Select(opaque, s, Load(dst + i)));
        else
            Store(dst + i, BlendBySourceAlpha(Load(dst + i), s, opaque));
    }
    // The 0 to 3 remaining pixels go through the scalar MMX blend, which uses the same formula.
    BlendRow32Scalar<MmxBlend>(dst + i, src + i, n - i);
}

// How a row's opacity lets its blend be computed. Up to 128 the weight W = opacity * SA >> 8 stays
// below 128, so (S - D) * W fits a signed 16-bit lane, and D + ((S - D) * W >> 8) (arithmetic shift)
// is (D * (256 - W) + S * W) >> 8 exactly, 256 D being a whole multiple of 256: one multiply a lane
// instead of two. At 128 the weight is SA >> 1, a shift instead of a multiply.
enum class TOpacity { Any, AtMost128, Half };

// Half gives SA >> 1, which equals SA * 128 >> 8. Otherwise SA * opacity <= 65025 fits an unsigned
// lane, so mullo's low 16 bits are exact before the logical shift.
template <TOpacity kind>
inline __m128i OpacityWeights(__m128i alpha16, __m128i factor) {
    if constexpr (kind == TOpacity::Half) return _mm_srli_epi16(alpha16, 1);
    return _mm_srli_epi16(_mm_mullo_epi16(alpha16, factor), 8);
}

template <TOpacity kind>
inline __m128i LerpByWeight(__m128i d, __m128i s, __m128i w) {
    // Above 128 the weight can reach 254, and (S - D) * W, for example 255 * 254 = 64770, no
    // longer fits a signed lane, so the two-multiply form is used. At or below 128, W <= 127, and
    // 255 * 127 = 32385 fits.
    if constexpr (kind == TOpacity::Any) return Lerp256Lanes(d, s, w);
    // srai keeps the sign, so a darker source lowers D. For example, D = 200, S = 100, W = 64
    // gives 200 + (-6400 >> 8) = 175, the same as (200 * 192 + 100 * 64) >> 8.
    return _mm_add_epi16(d, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(s, d), w), 8));
}

// Four pixels of the MMX blend by opacity * SA.
template <TOpacity kind>
inline __m128i BlendAlpha4(__m128i d, __m128i s, __m128i factor) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i sLow = _mm_unpacklo_epi8(s, zero), sHigh = _mm_unpackhi_epi8(s, zero);
    const __m128i wLow = OpacityWeights<kind>(SpreadAlpha(sLow), factor);
    const __m128i wHigh = OpacityWeights<kind>(SpreadAlpha(sHigh), factor);
    return _mm_packus_epi16(LerpByWeight<kind>(_mm_unpacklo_epi8(d, zero), sLow, wLow),
                            LerpByWeight<kind>(_mm_unpackhi_epi8(d, zero), sHigh, wHigh));
}

// The last n < 4 pixels of a row in the same lanes (narrow pictures spend much of a row here): two
// through the low half of a step, the last one alone; the unused lanes are never stored.
template <TOpacity kind>
inline void BlendAlphaLast3(uint32_t* dst, const uint32_t* src, int32_t n, __m128i factor) {
    // An 8-byte load puts two pixels in the low half. The zero high half yields results that
    // storel_epi64 never writes.
    if (n >= 2) {
        const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst));
        const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), BlendAlpha4<kind>(d, s, factor));
        dst += 2, src += 2, n -= 2;
    }
    // One pixel takes the same four-lane step, and only lane 0 is read back.
    if (n == 1)
        *dst = uint32_t(_mm_cvtsi128_si32(
            BlendAlpha4<kind>(_mm_cvtsi32_si128(int32_t(*dst)), _mm_cvtsi32_si128(int32_t(*src)), factor)));
}

template <TOpacity kind>
void BlendRowAlpha32Sse2With(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n) {
    const __m128i factor = _mm_set1_epi16(opacity);
    int32_t i = 0;
    // Full groups of four, with the 0 to 3 remaining pixels handled in vector lanes below rather
    // than by scalar code.
    for (; i + 4 <= n; i += 4) Store(dst + i, BlendAlpha4<kind>(Load(dst + i), Load(src + i), factor));
    BlendAlphaLast3<kind>(dst + i, src + i, n - i, factor);
}

void BlendRowAlpha32Sse2(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n) {
    // Opacity 128 takes the shift form, below 128 the one-multiply form, and above 128 the general
    // form; all three compute the MMX family's weight and rounding.
    if (opacity == 128) return BlendRowAlpha32Sse2With<TOpacity::Half>(dst, src, opacity, n);
    if (opacity < 128) return BlendRowAlpha32Sse2With<TOpacity::AtMost128>(dst, src, opacity, n);
    BlendRowAlpha32Sse2With<TOpacity::Any>(dst, src, opacity, n);
}

void BlendColorRow32Sse2(uint32_t* row, uint32_t color, int32_t n) {
    const uint32_t a = AlphaOf(color);
    if (a == 0) return;
    if (a == 255) return FillRow32Sse2(row, color, n);
    const __m128i zero = _mm_setzero_si128();
    // The colour is widened into two pixels' worth of 16-bit lanes. colorTerm = C * CA is computed
    // once per row, leaving one multiply per lane. colorTerm + D * (255 - CA) <= 255 * 255, so no
    // lane overflows.
    const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(color)), zero);
    const __m128i colorTerm = _mm_mullo_epi16(c, _mm_set1_epi16(int16_t(a)));
    const __m128i inverse = _mm_set1_epi16(int16_t(255 - a));
    auto blend = [&](__m128i d16) {
        return _mm_srli_epi16(_mm_add_epi16(colorTerm, _mm_mullo_epi16(d16, inverse)), 8);
    };
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i d = Load(row + i);
        Store(row + i, _mm_packus_epi16(blend(_mm_unpacklo_epi8(d, zero)), blend(_mm_unpackhi_epi8(d, zero))));
    }
    // CA is already known to be neither 0 nor 255, so the tail uses the bare Lerp255 step.
    BlendColorStep32(row + i, color, n - i, 4);
}

void ModulateRow32Sse2(uint32_t* dst, const uint32_t* src, uint32_t color, int32_t n) {
    const __m128i zero = _mm_setzero_si128();
    // All four channels are multiplied, alpha included, as in the scalar Modulate. S * C <= 65025
    // fits the unsigned lane.
    const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(color)), zero);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = Load(src + i);
        Store(dst + i, _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), c), 8),
                                        _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), c), 8)));
    }
    ModulateRow32Scalar(dst + i, src + i, color, n - i);
}

void AddRow32Sse2(uint32_t* dst, const uint32_t* src, int32_t n) {
    int32_t i = 0;
    // adds_epu8 saturates each byte at 255, alpha included, exactly as MmxAddRow32 does for the
    // tail.
    for (; i + 4 <= n; i += 4) Store(dst + i, _mm_adds_epu8(Load(dst + i), Load(src + i)));
    MmxAddRow32(dst + i, src + i, n - i);
}

// The colour terms (S * w) >> 8 of four pixels, w = SA except 256 for an opaque source (so it adds S
// whole, as the scalar code does), the alpha lanes zero.
inline __m128i SourceAlphaTerms(__m128i s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i sLow = _mm_unpacklo_epi8(s, zero), sHigh = _mm_unpackhi_epi8(s, zero);
    const __m128i aLow = SpreadAlpha(sLow), aHigh = SpreadAlpha(sHigh);
    // cmpeq gives -1 where alpha is 255, so subtracting it turns the weight into 256. For example,
    // S = 200 then adds 200 * 256 >> 8 = 200 whole, instead of 199.
    const __m128i wLow = _mm_sub_epi16(aLow, _mm_cmpeq_epi16(aLow, full));
    const __m128i wHigh = _mm_sub_epi16(aHigh, _mm_cmpeq_epi16(aHigh, full));
    const __m128i terms = _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(sLow, wLow), 8),
                                           _mm_srli_epi16(_mm_mullo_epi16(sHigh, wHigh), 8));
    // Alpha bytes are cleared, so the saturating add leaves D's alpha untouched.
    return _mm_and_si128(terms, _mm_set1_epi32(int32_t(kColorMask)));
}

void AddRowSrcAlpha32Sse2(uint32_t* dst, const uint32_t* src, int32_t n) {
    const __m128i alpha = _mm_set1_epi32(int32_t(kAlphaMask));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = Load(src + i);
        // Transparent runs (most of a light's square) leave the destination untouched.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alpha), _mm_setzero_si128())) == 0xFFFF) continue;
        Store(dst + i, _mm_adds_epu8(Load(dst + i), SourceAlphaTerms(s)));
    }
    AddRowSrcAlphaScalar(dst + i, src + i, n - i);
}

void BlendRowWeight32Sse2(uint32_t* dst, const uint32_t* src, uint8_t weight, int32_t n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(weight);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = Load(src + i), d = Load(dst + i);
        Store(dst + i, _mm_packus_epi16(Lerp255Lanes(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), w),
                                        Lerp255Lanes(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), w)));
    }
    BlendRowWeight32Scalar(dst + i, src + i, weight, n - i);
}

void BlendScaledRow32Sse2(uint32_t* dst, const uint32_t* src, int32_t n, int32_t x, int32_t step) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi32(int32_t(kAlphaMask));
    int64_t position = x;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4, position += 4 * int64_t(step)) {
        // Four samples are gathered one at a time at position + k * step in 16.16, with the index
        // arithmetic in 64 bits.
        const __m128i s = _mm_setr_epi32(int32_t(src[position >> 16]), int32_t(src[(position + step) >> 16]),
                                         int32_t(src[(position + 2 * int64_t(step)) >> 16]),
                                         int32_t(src[(position + 3 * int64_t(step)) >> 16]));
        const __m128i d = Load(dst + i);
        const __m128i sa = _mm_and_si128(s, alpha);
        const __m128i sLow = _mm_unpacklo_epi8(s, zero), sHigh = _mm_unpackhi_epi8(s, zero);
        __m128i r = _mm_packus_epi16(Lerp255Lanes(_mm_unpacklo_epi8(d, zero), sLow, SpreadAlpha(sLow)),
                                     Lerp255Lanes(_mm_unpackhi_epi8(d, zero), sHigh, SpreadAlpha(sHigh)));
        // Opaque samples copy and clear ones keep d, as BlendScaledPixel does. Lerp255 alone gives
        // one less than s at 255, and d * 255 >> 8 at 0.
        r = Select(_mm_cmpeq_epi32(sa, alpha), s, r);
        Store(dst + i, Select(_mm_cmpeq_epi32(sa, zero), d, r));
    }
    // The tail restarts from the position reached, narrowed to 32 bits. src is not advanced
    // because position always counts from its start.
    BlendScaledRow32Scalar(dst + i, src, n - i, int32_t(position), step);
}

// Marks single functions for AVX2 code generation, so the rest of the file builds without it.
// AcceleratedAt installs them only when the probed level is AVX2.
#define MORVEK_AVX2 __attribute__((target("avx2")))

MORVEK_AVX2 inline __m256i Load8(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
MORVEK_AVX2 inline void Store8(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
// blendv picks by the top bit of each byte. The compare masks set every bit of a pixel, so whole
// pixels are chosen.
MORVEK_AVX2 inline __m256i Select8(__m256i mask, __m256i yes, __m256i no) { return _mm256_blendv_epi8(no, yes, mask); }
// Shuffles, unpacks and packs all work within each 128-bit half, so pixel order survives the
// widen-and-pack round trip.
MORVEK_AVX2 inline __m256i SpreadAlpha8(__m256i pixels16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pixels16, 0xFF), 0xFF);
}
// one is 256 for the MMX blend and 255 for the Lerp255 blends.
MORVEK_AVX2 inline __m256i LerpLanes8(__m256i d, __m256i s, __m256i a, int16_t one) {
    const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(one), a);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, inverse), _mm256_mullo_epi16(s, a)), 8);
}

MORVEK_AVX2 void BlendRow32Avx2(uint32_t* dst, const uint32_t* src, int32_t n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_set1_epi32(int32_t(kAlphaMask));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = Load8(src + i);
        const __m256i sa = _mm256_and_si256(s, alpha);
        const __m256i opaque = _mm256_cmpeq_epi32(sa, alpha);
        const __m256i clear = _mm256_cmpeq_epi32(sa, zero);
        const __m256i ones = _mm256_set1_epi32(-1);
        // testc(mask, ones) is true only when every bit of mask is set, here meaning all eight
        // pixels are transparent.
        if (_mm256_testc_si256(clear, ones)) continue;
        if (_mm256_testc_si256(opaque, ones)) {
            Store8(dst + i, s);
            continue;
        }
        // The destination is loaded only once some pixel needs a select or a blend.
        const __m256i d = Load8(dst + i);
        if (_mm256_testc_si256(_mm256_or_si256(opaque, clear), ones)) {  // only 0 and 255: no arithmetic
            Store8(dst + i, Select8(opaque, s, d));
            continue;
        }
        const __m256i sLow = _mm256_unpacklo_epi8(s, zero), sHigh = _mm256_unpackhi_epi8(s, zero);
        const __m256i blended =
            _mm256_packus_epi16(LerpLanes8(_mm256_unpacklo_epi8(d, zero), sLow, SpreadAlpha8(sLow), 256),
                                LerpLanes8(_mm256_unpackhi_epi8(d, zero), sHigh, SpreadAlpha8(sHigh), 256));
        Store8(dst + i, Select8(opaque, s, blended));
    }
    // The tail uses the scalar MMX blend, the same formula as the vector lanes.
    BlendRow32Scalar<MmxBlend>(dst + i, src + i, n - i);
}

template <TOpacity kind>
MORVEK_AVX2 inline __m256i OpacityWeights8(__m256i alpha16, __m256i factor) {
    if constexpr (kind == TOpacity::Half) return _mm256_srli_epi16(alpha16, 1);
    return _mm256_srli_epi16(_mm256_mullo_epi16(alpha16, factor), 8);
}

template <TOpacity kind>
MORVEK_AVX2 inline __m256i LerpByWeight8(__m256i d, __m256i s, __m256i w) {
    if constexpr (kind == TOpacity::Any) return LerpLanes8(d, s, w, 256);
    return _mm256_add_epi16(d, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(s, d), w), 8));
}

template <TOpacity kind>
MORVEK_AVX2 void BlendRowAlpha32Avx2With(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i factor = _mm256_set1_epi16(opacity);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = Load8(src + i), d = Load8(dst + i);
        const __m256i sLow = _mm256_unpacklo_epi8(s, zero), sHigh = _mm256_unpackhi_epi8(s, zero);
        const __m256i wLow = OpacityWeights8<kind>(SpreadAlpha8(sLow), factor);
        const __m256i wHigh = OpacityWeights8<kind>(SpreadAlpha8(sHigh), factor);
        Store8(dst + i, _mm256_packus_epi16(LerpByWeight8<kind>(_mm256_unpacklo_epi8(d, zero), sLow, wLow),
                                            LerpByWeight8<kind>(_mm256_unpackhi_epi8(d, zero), sHigh, wHigh)));
    }
    // Narrow pictures (a card strip is 15 pixels wide) would leave up to seven pixels to the scalar code.
    // The narrower steps are inlined here, in this function's encoding (calling the SSE2 routine from
    // AVX2 code costs a state switch that dwarfs the row).
    const __m128i factor4 = _mm_set1_epi16(opacity);
    // Of up to seven leftover pixels, four take one SSE step here, and the rest go two and one at
    // a time.
    if (i + 4 <= n) {
        Store(dst + i, BlendAlpha4<kind>(Load(dst + i), Load(src + i), factor4));
        i += 4;
    }
    BlendAlphaLast3<kind>(dst + i, src + i, n - i, factor4);
}

MORVEK_AVX2 void BlendRowAlpha32Avx2(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n) {
    if (opacity == 128) return BlendRowAlpha32Avx2With<TOpacity::Half>(dst, src, opacity, n);
    if (opacity < 128) return BlendRowAlpha32Avx2With<TOpacity::AtMost128>(dst, src, opacity, n);
    BlendRowAlpha32Avx2With<TOpacity::Any>(dst, src, opacity, n);
}

MORVEK_AVX2 void BlendColorRow32Avx2(uint32_t* row, uint32_t color, int32_t n) {
    const uint32_t a = AlphaOf(color);
    if (a == 0) return;
    // An opaque colour is a plain fill, done by the SSE2 fill, which the AVX2 level also installs.
    if (a == 255) return FillRow32Sse2(row, color, n);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c = _mm256_unpacklo_epi8(_mm256_set1_epi32(int32_t(color)), zero);
    const __m256i colorTerm = _mm256_mullo_epi16(c, _mm256_set1_epi16(int16_t(a)));
    const __m256i inverse = _mm256_set1_epi16(int16_t(255 - a));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i d = Load8(row + i);
        const __m256i low = _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), inverse);
        const __m256i high = _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), inverse);
        Store8(row + i, _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(colorTerm, low), 8),
                                            _mm256_srli_epi16(_mm256_add_epi16(colorTerm, high), 8)));
    }
    BlendColorStep32(row + i, color, n - i, 4);
}

MORVEK_AVX2 void BlendScaledRow32Avx2(uint32_t* dst, const uint32_t* src, int32_t n, int32_t x, int32_t step) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_set1_epi32(int32_t(kAlphaMask));
    int64_t position = x;
    int32_t i = 0;
    for (; i + 8 <= n; i += 8, position += 8 * int64_t(step)) {
        alignas(32) int32_t gathered[8];
        // The eight samples are collected into an aligned array, then loaded as one vector.
        for (int k = 0; k < 8; ++k) gathered[k] = int32_t(src[(position + k * int64_t(step)) >> 16]);
        const __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(gathered));
        const __m256i d = Load8(dst + i);
        const __m256i sa = _mm256_and_si256(s, alpha);
        const __m256i sLow = _mm256_unpacklo_epi8(s, zero), sHigh = _mm256_unpackhi_epi8(s, zero);
        __m256i r = _mm256_packus_epi16(LerpLanes8(_mm256_unpacklo_epi8(d, zero), sLow, SpreadAlpha8(sLow), 255),
                                        LerpLanes8(_mm256_unpackhi_epi8(d, zero), sHigh, SpreadAlpha8(sHigh), 255));
        r = Select8(_mm256_cmpeq_epi32(sa, alpha), s, r);
        Store8(dst + i, Select8(_mm256_cmpeq_epi32(sa, zero), d, r));
    }
    // The tail goes through the scalar Lerp255 form with exact 0 and 255, as the vector lanes use.
    BlendScaledRow32Scalar(dst + i, src, n - i, int32_t(position), step);
}

#endif  // __x86_64__

// The accelerated entries of the MMX family at one level.
struct TAccelerated {
    decltype(TBlendTable::FillRow32) FillRow32;
    decltype(TBlendTable::CopyRow32) CopyRow32;
    decltype(TBlendTable::BlendColorRow32) BlendColorRow32;
    decltype(TBlendTable::ModulateRow32) ModulateRow32;
    decltype(TBlendTable::BlendRow32) BlendRow32;
    decltype(TBlendTable::BlendRowAlpha32) BlendRowAlpha32;
    decltype(TBlendTable::AddRow32) AddRow32;
    decltype(TBlendTable::BlendScaledRow32) BlendScaledRow32;
    decltype(TBlendTable::AddRowSrcAlpha) AddRowSrcAlpha;
    decltype(TBlendTable::BlendRowWeight32) BlendRowWeight32;
};

TAccelerated AcceleratedAt(TSimdLevel level) {
#if defined(__x86_64__)
    // AVX2 forms only where they beat SSE2 on a whole frame; the others are bound by memory there (the
    // source-alpha add and the weighted blend measured no faster at eight pixels a step).
    if (level == TSimdLevel::AVX2)
        return {FillRow32Sse2,       CopyRow32Scalar, BlendColorRow32Avx2,  ModulateRow32Sse2,    BlendRow32Avx2,
                BlendRowAlpha32Avx2, AddRow32Sse2,    BlendScaledRow32Avx2, AddRowSrcAlpha32Sse2, BlendRowWeight32Sse2};
    // The SSE2 and SSSE3 levels both get the SSE2 forms; nothing below AVX2 uses more than SSE2.
    if (level != TSimdLevel::None)
        return {FillRow32Sse2,       CopyRow32Scalar, BlendColorRow32Sse2,  ModulateRow32Sse2,    BlendRow32Sse2,
                BlendRowAlpha32Sse2, AddRow32Sse2,    BlendScaledRow32Sse2, AddRowSrcAlpha32Sse2, BlendRowWeight32Sse2};
#endif
    (void)level;
    // With no SIMD level, or off x86-64, the MMX family's scalar routines are used, with the same
    // formulas as its vector forms.
    return {
        FillRow32Scalar,    CopyRow32Scalar, BlendColorRow32Scalar,  ModulateRow32Scalar,  BlendRow32Scalar<MmxBlend>,
        MmxBlendRowAlpha32, MmxAddRow32,     BlendScaledRow32Scalar, AddRowSrcAlphaScalar, BlendRowWeight32Scalar};
}

}  // namespace

// Each flag needs the one before it: SSE needs MMX, HasSSE and SSEUsable, and SSE2 needs SSE.
// Without MMX the level is forced to None and the plain family fills every entry. With MMX, the
// accelerated entries come from the probed level. For example, MMX with level AVX2 gives the AVX2
// row forms, while no MMX with the same level gives plain scalar routines.
TBlendTable BuildRoutineTable(const TCpuFlags& flags, TSimdLevel simdLevel) {
    TBlendTable table;
    table.UseMMX = flags.HasMMX;
    table.UseSSE = table.UseMMX && flags.HasSSE && flags.SSEUsable;
    table.UseSSE2 = table.UseSSE && flags.HasSSE2;
    table.Level = table.UseMMX ? simdLevel : TSimdLevel::None;

    // Entries with one formula for both families, or no caller to tell them apart.
    table.AddPixel32 = AddPixel32Scalar;
    table.HalveBox32 = HalveBox32Scalar;
    table.AverageRows32 = AverageRows32Scalar;
    table.HalveRow32 = HalveRow32Scalar;
    table.ScaleDown4To3 = ScaleDown4To3Scalar;
    table.BlendColorColumn32 = BlendColorColumn32Scalar;

    if (table.UseMMX) {
        const TAccelerated fast = AcceleratedAt(table.Level);
        table.BlendPixel32 = MmxBlendPixel32;
        table.BlendPixel32NoCheck = MmxBlendPixel32NoCheck;
        table.FillRow32 = fast.FillRow32;
        table.CopyRow32 = fast.CopyRow32;
        table.BlendColorRow32 = fast.BlendColorRow32;
        table.ModulateRow32 = fast.ModulateRow32;
        table.BlendRow32 = fast.BlendRow32;
        table.BlendRowAlpha32 = fast.BlendRowAlpha32;
        table.AddRow32 = fast.AddRow32;
        table.BlendScaledRow32 = fast.BlendScaledRow32;
        table.AddRowSrcAlpha = fast.AddRowSrcAlpha;
        table.BlendRowWeight32 = fast.BlendRowWeight32;
    } else {
        table.BlendPixel32 = PlainBlendPixel32;
        table.BlendPixel32NoCheck = PlainBlendPixel32NoCheck;
        table.FillRow32 = FillRow32Scalar;
        table.CopyRow32 = CopyRow32Scalar;
        table.BlendColorRow32 = BlendColorRow32Scalar;
        table.ModulateRow32 = ModulateRow32Scalar;
        table.BlendRow32 = BlendRow32Scalar<PlainBlend>;
        table.BlendRowAlpha32 = PlainBlendRowAlpha32;
        table.AddRow32 = PlainAddRow32;
        table.BlendScaledRow32 = BlendScaledRow32Scalar;
        table.AddRowSrcAlpha = AddRowSrcAlphaScalar;
        table.BlendRowWeight32 = BlendRowWeight32Scalar;
    }
    return table;
}

const TBlendTable& BlendTable() {
    // Built on the first call and kept for the process. C++ initialises the function static once,
    // even if first calls run at the same time.
    static const TBlendTable table = BuildRoutineTable(CpuFlags(), CpuSimdLevel());
    return table;
}

void InitPixelLib() {
    // Calling this early moves the CPU probe and both table builds out of the first drawing call.
    BlendTable();
    SamplerTable();
}

// ---- direct routines -----------------------------------------------------------------------

void FillColumn32(uint32_t* first, uint32_t color, int32_t n, int32_t stride) {
    auto* p = reinterpret_cast<uint8_t*>(first);
    // stride is in bytes, and a count of zero or less writes nothing.
    for (int32_t i = 0; i < n; ++i, p += stride) *reinterpret_cast<uint32_t*>(p) = color;
}

void SetAlphaRow(uint32_t* row, uint8_t alpha, int32_t n) {
    // Only the alpha byte is replaced; the colour bits stay.
    for (int32_t i = 0; i < n; ++i) row[i] = (row[i] & kColorMask) | (uint32_t(alpha) << 24);
}

void ColorKeyToAlpha(uint32_t* row, uint32_t key, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t color = row[i] & kColorMask;
        // Alpha is ignored on both sides of the compare. A pixel matching the key's colour keeps
        // that colour with alpha 0, and every other pixel becomes fully opaque.
        row[i] = color == (key & kColorMask) ? color : color | kAlphaMask;
    }
}

void AddRowAlpha(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n) {
    // Red, green and blue become clamp(D + S * opacity >> 8). The source's alpha is not used, and
    // d's alpha is kept.
    for (int32_t i = 0; i < n; ++i) dst[i] = AddWeighted(dst[i], src[i], opacity, 8);
}

void AddRowAlphaSrcAlpha(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t a = AlphaOf(src[i]);
        // opacity * SA is a 16-bit weight, hence the shift of 16. For example, opacity 255 and SA
        // 128 give 32640, so S = 200 adds 200 * 32640 >> 16 = 99.
        if (a != 0) dst[i] = AddWeighted(dst[i], src[i], opacity * a, 16);
    }
}

void TintRow32(uint32_t* dst, const uint32_t* src, uint32_t color, bool alphaToo, int32_t n) {
    for (int32_t i = 0; i < n; ++i) dst[i] = Tint(dst[i], src[i], color, alphaToo);
}

// Each table needs 256 entries, indexed by the pixel's own channel; alpha is kept.
void MapChannelsRow(uint32_t* row, int32_t n, const uint8_t* red, const uint8_t* green, const uint8_t* blue) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t p = row[i];
        row[i] = (p & kAlphaMask) | (uint32_t(red[Channel(p, 16)]) << 16) | (uint32_t(green[Channel(p, 8)]) << 8) |
                 blue[Channel(p, 0)];
    }
}

void DrawCoverageBlend(uint32_t* row, const uint8_t* coverage, int32_t n, uint32_t color) {
    // The colour's alpha is scaled by each coverage byte. For example, CA = 200 with coverage 128
    // gives a blend alpha of (200 * 128) >> 8 = 100. At CA = 255 the coverage is used as it
    // stands.
    const uint32_t a = AlphaOf(color);
    if (a == 0) return;
    const TBlendTable& table = BlendTable();
    const uint32_t rgb = color & kColorMask;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t b = coverage[i];
        if (b == 0) continue;
        // Full colour and full coverage store the colour directly. Everything else goes through
        // the table's single-pixel blend, which skips alpha 0 itself.
        if (a == 255 && b == 255)
            row[i] = color;
        else
            table.BlendPixel32(row + i, rgb | ((a == 255 ? b : (a * b) >> 8) << 24));
    }
    EndMMX();
}

// Writes instead of blending: uncovered pixels become 0, and covered ones take the colour with its
// alpha scaled by coverage, as in DrawCoverageBlend.
void DrawCoverageCopy(uint32_t* row, const uint8_t* coverage, int32_t n, uint32_t color) {
    const uint32_t a = AlphaOf(color);
    // A transparent colour clears the whole row to 0.
    if (a == 0) return FillRow32(row, 0, n);
    const uint32_t rgb = color & kColorMask;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t b = coverage[i];
        row[i] = b == 0 ? 0 : rgb | ((a == 255 ? b : (a * b) >> 8) << 24);
    }
}

// ---- stretched rows --------------------------------------------------------------------------

namespace {

// dst[i] = f(dst[i], the pixel sampled for i).
template <class F>
inline void EachSample(uint32_t* dst, const uint32_t* src, int32_t n, int32_t x, int32_t step, F f) {
    // Samples src[position >> 16] for 16.16 positions, kept in 64 bits so a long row cannot
    // overflow.
    int64_t position = x;
    for (int32_t i = 0; i < n; ++i, position += step) dst[i] = f(dst[i], src[position >> 16]);
}

}  // namespace

void ScaleRow32(uint32_t* dst, const uint32_t* src, int32_t n, int32_t x, int32_t step) {
    EachSample(dst, src, n, x, step, [](uint32_t, uint32_t s) { return s; });
}

// The plain family's formula on every processor: E = opacity * SA, where 0 keeps D and 65025
// copies S.
void BlendScaledRowAlpha32(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n, int32_t x, int32_t step) {
    EachSample(dst, src, n, x, step, [opacity](uint32_t d, uint32_t s) {
        const uint32_t e = opacity * AlphaOf(s);
        return e == 0 ? d : e == 65025 ? s : PlainBlendAlpha(d, s, e);
    });
}

// A fixed weight with no alpha test. Weight 255 gives S * 255 >> 8, one below S for any nonzero
// channel.
void BlendScaledRowWeight(uint32_t* dst, const uint32_t* src, uint8_t weight, int32_t n, int32_t x, int32_t step) {
    EachSample(dst, src, n, x, step, [weight](uint32_t d, uint32_t s) { return Lerp255(d, s, weight); });
}

void TintScaledRow32(uint32_t* dst, const uint32_t* src, uint32_t color, int32_t n, int32_t x, int32_t step) {
    // The tint here always mixes alpha too.
    EachSample(dst, src, n, x, step, [color](uint32_t d, uint32_t s) { return Tint(d, s, color, true); });
}

void AddScaledRowAlpha(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n, int32_t x, int32_t step) {
    EachSample(dst, src, n, x, step, [opacity](uint32_t d, uint32_t s) { return AddWeighted(d, s, opacity, 8); });
}

void AddScaledRowAlphaSrcAlpha(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n, int32_t x,
                               int32_t step) {
    // The sampled form of AddRowAlphaSrcAlpha: a transparent sample leaves D, and the others add
    // with the 16-bit weight opacity * SA.
    EachSample(dst, src, n, x, step, [opacity](uint32_t d, uint32_t s) {
        const uint32_t a = AlphaOf(s);
        return a == 0 ? d : AddWeighted(d, s, opacity * a, 16);
    });
}

}  // namespace morvek
