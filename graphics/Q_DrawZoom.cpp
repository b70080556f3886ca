#include "graphics/Q_DrawZoom.h"

#include <algorithm>
#include <vector>

#include "graphics/Q_Draw.h"
#include "graphics/Q_Filter.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace morvek {
namespace {

// One destination column or row: its first tap, its weights (each repeated for the four channels,
// the form the vector code reads) and whether all its taps lie inside.
struct alignas(16) TTaps {
    int16_t Weights[4][4];
    int32_t First;
    uint32_t Fraction;  // the kernel table index of the 4 x 4 kernel
    bool Inside;
};

uint32_t Channel(TARGBColor32 pixel, int shift) { return (pixel >> shift) & 0xFF; }

// Taps and weights of one sample position (16.16, relative to the source rectangle).
TTaps MakeTaps(TZoomKernel kernel, int64_t position, int32_t size, bool column) {
    TTaps taps{};
    const auto whole = int32_t(position >> 16);
    int16_t w[4] = {};
    if (kernel == TZoomKernel::Bilinear2x2) {
        taps.First = whole;
        taps.Inside = whole >= 1 && whole <= size - 2;
        if (column) {
            const auto f = int16_t((position >> 8) & 0xFF);
            w[0] = int16_t(512 - 2 * f), w[1] = int16_t(2 * f);
        } else {
            const auto g = int16_t((position >> 9) & 0x7F);
            w[0] = int16_t(128 - g), w[1] = g;
        }
    } else {
        const auto t = size_t((position >> 8) & 0xFF);
        taps.Fraction = uint32_t(t);
        taps.First = whole - 1;
        taps.Inside = whole >= 2 && whole <= size - 3;
        w[0] = CubicTable14[t + 256], w[1] = CubicTable14[t], w[2] = CubicTable14[256 - t],
        w[3] = CubicTable14[512 - t];
    }
    for (int k = 0; k < 4; ++k) std::fill_n(taps.Weights[k], 4, w[k]);
    return taps;
}

// The 2 x 2 kernel: per column c(top) * rw0 + c(bottom) * rw1, times the column weight keeping the
// high 16 bits, the two columns added.
TARGBColor32 Kernel2x2(const TARGBColor32 p[4], const TTaps& column, const TTaps& row) {
    TARGBColor32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int32_t sum = 0;
        for (int c = 0; c < 2; ++c) {
            const int32_t v = int32_t(Channel(p[c], shift)) * row.Weights[0][0] +
                              int32_t(Channel(p[2 + c], shift)) * row.Weights[1][0];
            sum += (v * column.Weights[c][0]) >> 16;
        }
        result |= uint32_t(std::clamp(sum, 0, 255)) << shift;
    }
    return result;
}

// One pixel from taps fetched inside the view, or clamped into it with the alpha of outside taps cleared.
template <int size>
TARGBColor32 ZoomPixel(const TARGBColor32BufRef& view, const TTaps& column, const TTaps& row, bool clamped) {
    TARGBColor32 p[size * size];
    for (int r = 0; r < size; ++r) {
        bool rowOutside = false;
        const int32_t y = clamped ? ClampIndexMask(row.First + r, view.Height, rowOutside) : row.First + r;
        const TARGBColor32* line = PixelAddr32(view, 0, y);
        for (int c = 0; c < size; ++c) {
            bool outside = rowOutside;
            const int32_t x = clamped ? ClampIndexMask(column.First + c, view.Width, outside) : column.First + c;
            p[r * size + c] = outside ? line[x] & 0x00FFFFFF : line[x];
        }
    }
    return size == 2 ? Kernel2x2(p, column, row) : Bicubic4x4MMX(p, column.Fraction, row.Fraction);
}

// An interior run of a row: columns [0, n) of the table, all inside, at row `row`.
using TInteriorRun = void (*)(TARGBColor32* dst, const TARGBColor32BufRef& view, const TTaps* columns, int32_t n,
                              const TTaps& row);

template <int size>
void InteriorRunScalar(TARGBColor32* dst, const TARGBColor32BufRef& view, const TTaps* columns, int32_t n,
                       const TTaps& row) {
    for (int32_t i = 0; i < n; ++i) dst[i] = ZoomPixel<size>(view, columns[i], row, false);
}

#if defined(__x86_64__)

inline __m128i Weights(const int16_t (&w)[4][4], int first) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(&w[first][0]));
}

// The 2 x 2 columns of one pixel: [column 0 | column 1] of 16-bit channels times the row weights.
inline __m128i Columns2x2(const TARGBColor32* top, const TARGBColor32* bottom, __m128i rw0, __m128i rw1) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)), zero);
    return _mm_add_epi16(_mm_mullo_epi16(t, rw0), _mm_mullo_epi16(b, rw1));
}

void InteriorRun2x2Sse2(TARGBColor32* dst, const TARGBColor32BufRef& view, const TTaps* columns, int32_t n,
                        const TTaps& row) {
    const TARGBColor32* top = PixelAddr32(view, 0, row.First);
    const TARGBColor32* bottom = PixelAddr32(view, 0, row.First + 1);
    const __m128i rw0 = _mm_set1_epi16(row.Weights[0][0]), rw1 = _mm_set1_epi16(row.Weights[1][0]);
    int32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const TTaps& a = columns[i];
        const TTaps& b = columns[i + 1];
        // Each register holds [column 0 | column 1] of one pixel, weighted; the halves are then added.
        const __m128i wa =
            _mm_mulhi_epi16(Columns2x2(top + a.First, bottom + a.First, rw0, rw1), Weights(a.Weights, 0));
        const __m128i wb =
            _mm_mulhi_epi16(Columns2x2(top + b.First, bottom + b.First, rw0, rw1), Weights(b.Weights, 0));
        const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(wa, wb), _mm_unpackhi_epi64(wa, wb));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(sum, sum));
    }
    InteriorRunScalar<2>(dst + i, view, columns + i, n - i, row);
}

// One tap row of a 4 x 4 pixel: [taps 0 + 2 | taps 1 + 3] of 16-bit channels, column-weighted.
inline __m128i TapRow4x4(const TARGBColor32* taps, const TTaps& column) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps));
    const __m128i low = _mm_mulhi_epi16(_mm_slli_epi16(_mm_unpacklo_epi8(p, zero), 7), Weights(column.Weights, 0));
    const __m128i high = _mm_mulhi_epi16(_mm_slli_epi16(_mm_unpackhi_epi8(p, zero), 7), Weights(column.Weights, 2));
    return _mm_adds_epi16(low, high);
}

void InteriorRun4x4Sse2(TARGBColor32* dst, const TARGBColor32BufRef& view, const TTaps* columns, int32_t n,
                        const TTaps& row) {
    const TARGBColor32* lines[4];
    __m128i rw[4];
    for (int r = 0; r < 4; ++r) {
        lines[r] = PixelAddr32(view, 0, row.First + r);
        rw[r] = _mm_set1_epi16(row.Weights[r][0]);
    }
    int32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const TTaps& a = columns[i];
        const TTaps& b = columns[i + 1];
        __m128i sum = _mm_setzero_si128();
        for (int r = 0; r < 4; ++r) {
            const __m128i pa = TapRow4x4(lines[r] + a.First, a), pb = TapRow4x4(lines[r] + b.First, b);
            const __m128i rows = _mm_adds_epi16(_mm_unpacklo_epi64(pa, pb), _mm_unpackhi_epi64(pa, pb));
            sum = _mm_adds_epi16(sum, _mm_mulhi_epi16(rows, rw[r]));
        }
        const __m128i result = _mm_srai_epi16(sum, 3);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(result, result));
    }
    InteriorRunScalar<4>(dst + i, view, columns + i, n - i, row);
}

#define MORVEK_AVX2 __attribute__((target("avx2")))

// Four pixels a step: each 256-bit register holds two pixels' lanes, low half and high half.
MORVEK_AVX2 inline __m256i Pair(__m128i low, __m128i high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}
MORVEK_AVX2 inline __m256i PairWeights(const TTaps& low, const TTaps& high, int first) {
    return Pair(Weights(low.Weights, first), Weights(high.Weights, first));
}
// Pixels a, b of the low half and c, d of the high half, packed per half: stores a, b, c, d.
MORVEK_AVX2 inline void StoreFour(TARGBColor32* dst, __m256i sums) {
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(sums, sums), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(packed));
}

// One tap row of two pixels, [p | q]: per pixel [taps 0 + 2 | taps 1 + 3], column-weighted.
MORVEK_AVX2 inline __m256i TapRow4x4x2(const TARGBColor32* line, const TTaps& p, const TTaps& q) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i taps = Pair(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + p.First)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + q.First)));
    const __m256i low =
        _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpacklo_epi8(taps, zero), 7), PairWeights(p, q, 0));
    const __m256i high =
        _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpackhi_epi8(taps, zero), 7), PairWeights(p, q, 2));
    return _mm256_adds_epi16(low, high);
}

MORVEK_AVX2 void InteriorRun4x4Avx2(TARGBColor32* dst, const TARGBColor32BufRef& view, const TTaps* columns, int32_t n,
                                    const TTaps& row) {
    const TARGBColor32* lines[4];
    __m256i rw[4];
    for (int r = 0; r < 4; ++r) {
        lines[r] = PixelAddr32(view, 0, row.First + r);
        rw[r] = _mm256_set1_epi16(row.Weights[r][0]);
    }
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const TTaps &a = columns[i], &b = columns[i + 1], &c = columns[i + 2], &d = columns[i + 3];
        __m256i sum = _mm256_setzero_si256();
        for (int r = 0; r < 4; ++r) {
            const __m256i ac = TapRow4x4x2(lines[r], a, c), bd = TapRow4x4x2(lines[r], b, d);
            const __m256i rows = _mm256_adds_epi16(_mm256_unpacklo_epi64(ac, bd), _mm256_unpackhi_epi64(ac, bd));
            sum = _mm256_adds_epi16(sum, _mm256_mulhi_epi16(rows, rw[r]));
        }
        StoreFour(dst + i, _mm256_srai_epi16(sum, 3));
    }
    InteriorRun4x4Sse2(dst + i, view, columns + i, n - i, row);
}

#endif

TInteriorRun InteriorRun(TZoomKernel kernel, TSimdLevel level) {
#if defined(__x86_64__)
    // AVX2 pays for the 4 x 4 kernel only; the 2 x 2 one is bound by its loads.
    if (level == TSimdLevel::AVX2 && kernel == TZoomKernel::Bicubic4x4) return InteriorRun4x4Avx2;
    if (level != TSimdLevel::None) return kernel == TZoomKernel::Bilinear2x2 ? InteriorRun2x2Sse2 : InteriorRun4x4Sse2;
#endif
    (void)level;
    return kernel == TZoomKernel::Bilinear2x2 ? InteriorRunScalar<2> : InteriorRunScalar<4>;
}

// The column table of a call, kept between calls of the thread.
std::vector<TTaps>& ColumnBuffer() {
    thread_local std::vector<TTaps> buffer;
    return buffer;
}

}  // namespace

void ZoomAt(TZoomKernel kernel, TSimdLevel level, bool fastInterior, const TARGBColor32BufRef& dst, int32_t x1,
            int32_t y1, int32_t x2, int32_t y2, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
            const TARGBColor32BufRef& src) {
    if (int64_t{x2} - x1 == int64_t{sx2} - sx1 && int64_t{y2} - y1 == int64_t{sy2} - sy1)
        return BlitCopy(dst, x1, y1, sx1, sy1, sx2, sy2, src);
    TStretchSetup s;
    if (!SetUpStretch(dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src, s)) return;
    // The source rectangle is the whole world of the taps, so a frame never bleeds into its neighbour.
    TARGBColor32BufRef view;
    SubBuf32(src, sx1, sy1, sx2, sy2, view);
    // The first sample sits at the centre of its destination pixel.
    const int64_t startX = s.StartX - (int64_t{sx1} << 16) + s.StepX / 2 - 0x8000;
    const int64_t startY = s.StartY - (int64_t{sy1} << 16) + s.StepY / 2 - 0x8000;

    const int32_t n = s.X2 - s.X1;
    std::vector<TTaps>& columns = ColumnBuffer();
    columns.resize(size_t(n));
    int32_t firstInside = n, endInside = n;  // the interior columns are [firstInside, endInside)
    for (int32_t i = 0; i < n; ++i) {
        columns[size_t(i)] = MakeTaps(kernel, startX + i * s.StepX, view.Width, true);
        if (columns[size_t(i)].Inside && fastInterior) {
            if (firstInside == n) firstInside = i;
            endInside = i + 1;
        }
    }
    if (firstInside == n) endInside = n;
    const TInteriorRun interior = InteriorRun(kernel, level);
    const int size = kernel == TZoomKernel::Bilinear2x2 ? 2 : 4;
    auto border = [&](TARGBColor32* row, int32_t from, int32_t to, const TTaps& rowTaps) {
        for (int32_t i = from; i < to; ++i)
            row[i] = size == 2 ? ZoomPixel<2>(view, columns[size_t(i)], rowTaps, true)
                               : ZoomPixel<4>(view, columns[size_t(i)], rowTaps, true);
    };
    for (int32_t y = s.Y1; y < s.Y2; ++y) {
        const TTaps rowTaps = MakeTaps(kernel, startY + (y - s.Y1) * s.StepY, view.Height, false);
        TARGBColor32* row = PixelAddr32(dst, s.X1, y);
        if (!rowTaps.Inside || !fastInterior) {
            border(row, 0, n, rowTaps);
            continue;
        }
        border(row, 0, firstInside, rowTaps);
        interior(row + firstInside, view, columns.data() + firstInside, endInside - firstInside, rowTaps);
        border(row, endInside, n, rowTaps);
    }
}

void ZoomBilinearMMX(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                     int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src) {
    ZoomAt(TZoomKernel::Bilinear2x2, TSimdLevel::None, true, dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src);
}

void ZoomBilinearSSE2(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                      int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src) {
    ZoomAt(TZoomKernel::Bilinear2x2, CpuSimdLevel(), true, dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src);
}

void ZoomBicubicMMX(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                    int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src) {
    ZoomAt(TZoomKernel::Bicubic4x4, TSimdLevel::None, true, dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src);
}

void ZoomBicubicSSE2(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                     int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src) {
    ZoomAt(TZoomKernel::Bicubic4x4, CpuSimdLevel(), true, dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src);
}

}  // namespace morvek
