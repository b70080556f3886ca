/*
 * Converts rows of 1- to 32-bit pixels into 32-bit ARGB. A table indexed by the pixel format
 * number holds one scalar converter per format. RowConverter swaps in SSE2 or SSSE3 forms for
 * formats 1 and 2 when the SIMD level allows. ConvertToARGB32 clips the source to the destination
 * and builds a 256-entry palette for index formats. It then calls the converter once per clipped
 * row, with the clipped columns as first and n.
 */
#include "graphics/Q_ColorToRGB32.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "graphics/Q_Blend.h"

namespace morvek {
namespace {

// Forced onto formats whose source carries no usable alpha.
constexpr TARGBColor32 kOpaque = 0xFF000000;

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Format 0 is already ARGB, so the row is copied as it is.
void ConvertARGB(TARGBColor32* dst, const uint8_t* src, int32_t first, int32_t n, const TARGBColor32*) {
    CopyRow32(dst, reinterpret_cast<const TARGBColor32*>(src) + first, n);
}

void ConvertRGB32(TARGBColor32* dst, const uint8_t* src, int32_t first, int32_t n, const TARGBColor32*) {
    const uint8_t* p = src + ptrdiff_t{first} * 4;
    for (int32_t i = 0; i < n; ++i, p += 4) {
        uint32_t v;
        // memcpy reads the four bytes without assuming the row is aligned.
        std::memcpy(&v, p, 4);
        dst[i] = v | kOpaque;
    }
}

void ConvertRGB24(TARGBColor32* dst, const uint8_t* src, int32_t first, int32_t n, const TARGBColor32*) {
    const uint8_t* p = src + ptrdiff_t{first} * 3;
    // Bytes are B, G, R: 0x10, 0x20, 0x30 become 0xFF302010.
    for (int32_t i = 0; i < n; ++i, p += 3) dst[i] = kOpaque | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

void ConvertRGB565(TARGBColor32* dst, const uint8_t* src, int32_t first, int32_t n, const TARGBColor32*) {
    const uint8_t* p = src + ptrdiff_t{first} * 2;
    for (int32_t i = 0; i < n; ++i, p += 2) {
        const uint32_t v = Word(p);
        // Each field moves to the top of its byte with zero low bits, so 0xFFFF becomes
        // 0xFFF8FCF8.
        dst[i] = kOpaque | (v & 0xF800) << 8 | (v & 0x7E0) << 5 | (v & 0x1F) << 3;
    }
}

void ConvertRGB555(TARGBColor32* dst, const uint8_t* src, int32_t first, int32_t n, const TARGBColor32*) {
    const uint8_t* p = src + ptrdiff_t{first} * 2;
    for (int32_t i = 0; i < n; ++i, p += 2) {
        const uint32_t v = Word(p);
        // The top bit of the word is dropped; 0x7FFF becomes 0xFFF8F8F8.
        dst[i] = kOpaque | (v & 0x7C00) << 9 | (v & 0x3E0) << 6 | (v & 0x1F) << 3;
    }
}

// Palette indices of `bits` bits, the first pixel in the most significant bits of each byte.
template <int bits>
void ConvertIndexed(TARGBColor32* dst, const uint8_t* src, int32_t first, int32_t n, const TARGBColor32* palette) {
    constexpr int perByte = 8 / bits;
    constexpr uint32_t mask = (1u << bits) - 1;
    for (int32_t i = 0; i < n; ++i) {
        // 64 bits so that first + i cannot overflow.
        const int64_t index = int64_t{first} + i;
        // For 4 bits, index 2 shifts by 4 (high nibble of byte 1) and index 3 by 0 (low nibble);
        // for 1 bit, index 0 shifts by 7.
        const int shift = 8 - bits * int(index % perByte + 1);
        dst[i] = palette[(src[index / perByte] >> shift) & mask];
    }
}

#if defined(__x86_64__)

void ConvertRGB32Sse2(TARGBColor32* dst, const uint8_t* src, int32_t first, int32_t n, const TARGBColor32* palette) {
    const uint8_t* p = src + ptrdiff_t{first} * 4;
    const __m128i opaque = _mm_set1_epi32(int32_t(kOpaque));
    int32_t i = 0;
    // Four pixels per 16-byte step; the scalar loop below finishes the last n % 4 pixels.
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + ptrdiff_t{i} * 4)), opaque));
    ConvertRGB32(dst + i, p + ptrdiff_t{i} * 4, 0, n - i, palette);
}

// Four pixels from 12 bytes a step; the 16-byte load stays inside the row while 6 pixels remain.
__attribute__((target("ssse3"))) void ConvertRGB24Ssse3(TARGBColor32* dst, const uint8_t* src, int32_t first, int32_t n,
                                                        const TARGBColor32* palette) {
    const uint8_t* p = src + ptrdiff_t{first} * 3;
    // The -1 lanes zero the fourth byte of each pixel, where the OR then puts the opaque alpha.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int32_t(kOpaque));
    int32_t i = 0;
    for (; i + 6 <= n; i += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + ptrdiff_t{i} * 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_shuffle_epi8(bytes, spread), opaque));
    }
    ConvertRGB24(dst + i, p + ptrdiff_t{i} * 3, 0, n - i, palette);
}

#endif

// The order must follow the format numbers 0 to 7, since RowConverter indexes this table by
// format.
constexpr std::array<TRowConverter, kPixelFormatCount> kConverters = {
    ConvertARGB,   ConvertRGB32,      ConvertRGB24,      ConvertRGB565,
    ConvertRGB555, ConvertIndexed<8>, ConvertIndexed<4>, ConvertIndexed<1>,
};

// Index bits of formats 5, 6 and 7; 0 for direct formats, which need no palette.
int IndexBits(uint8_t pixelFormat) { return pixelFormat == 5 ? 8 : pixelFormat == 6 ? 4 : pixelFormat == 7 ? 1 : 0; }

}  // namespace

TRowConverter RowConverter(uint8_t pixelFormat, TSimdLevel level) {
#if defined(__x86_64__)
    if (pixelFormat == 1 && level >= TSimdLevel::SSE2) return ConvertRGB32Sse2;
    if (pixelFormat == 2 && level >= TSimdLevel::SSSE3) return ConvertRGB24Ssse3;
#endif
    (void)level;
    // Formats past the table give nullptr, which ConvertToARGB32 takes as nothing to do.
    return pixelFormat < kPixelFormatCount ? kConverters[pixelFormat] : nullptr;
}

void ConvertToARGB32(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TPixelsBufRef& src) {
    const TRowConverter convert = RowConverter(src.PixelFormat);
    if (!convert) return;
    int32_t sx1 = 0, sy1 = 0, sx2 = src.Width, sy2 = src.Height;
    // When the source does not overlap the destination, nothing is written.
    if (!ClipBlitRect(dst.Width, dst.Height, x, y, src.Width, src.Height, sx1, sy1, sx2, sy2)) return;
    // Every index reads inside the palette: entries the source lacks are opaque black.
    std::array<TARGBColor32, 256> palette;
    const int bits = IndexBits(src.PixelFormat);
    if (bits) {
        // For example, a 4-bit source with a 10-entry palette leaves indices 10 to 15 reading
        // opaque black. Direct formats skip the fill and never read the palette.
        const size_t entries = size_t{1} << bits;
        palette.fill(kOpaque);
        if (src.Palette) std::copy_n(src.Palette->begin(), std::min(entries, src.Palette->size()), palette.begin());
    }
    // Source row r starts r * Pitch bytes from Bits; the converter skips its first sx1 pixels
    // itself.
    for (int32_t r = sy1; r < sy2; ++r)
        convert(PixelAddr32(dst, x, y + r - sy1), src.Bits + ptrdiff_t{r} * src.Pitch, sx1, sx2 - sx1, palette.data());
}

}  // namespace morvek
