#include "graphics/Q_Draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "graphics/Q_Blend.h"
#include "graphics/Q_DrawZoom.h"
#include "graphics/Q_Filter.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace morvek {
namespace {

constexpr TARGBColor32 kWhite = 0xFFFFFFFF;
// The largest source side whose 16.16 positions and steps fit the 32 bits the row routines take.
constexpr int32_t kMaxSampledSide = 32767;

TARGBColor32* Row32(const TARGBColor32BufRef& view, int32_t x, int32_t y) { return PixelAddr32(view, x, y); }

// Clips the blit and hands each row to row(dstRow, srcRow, n).
template <class RowOp>
void BlitRows(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
              const TARGBColor32BufRef& src, RowOp row) {
    if (!ClipBlitRect(dst.Width, dst.Height, x, y, src.Width, src.Height, sx1, sy1, sx2, sy2)) return;
    const int32_t n = sx2 - sx1;
    for (int32_t r = 0; r < sy2 - sy1; ++r) row(Row32(dst, x, y + r), Row32(src, sx1, sy1 + r), n);
}

// Runs the stretch set-up and hands each destination row to row(dstRow, srcRow, n, x, step), with
// x relative to the source rectangle's left. A sample never leaves the source rectangle: where the
// rounding of the step would take the last samples past its right or bottom edge, they repeat the
// last column or row.
template <class RowOp>
void StretchRows(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                 int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src, RowOp row) {
    TStretchSetup s;
    if (!SetUpStretch(dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src, s)) return;
    const int32_t n = s.X2 - s.X1;
    const int64_t left = int64_t{sx1} << 16;
    const int64_t limit = int64_t{sx2} << 16;
    const int32_t safe = int32_t(std::clamp<int64_t>((limit - s.StartX + s.StepX - 1) / s.StepX, 0, n));
    const auto startX = int32_t(s.StartX - left);
    const auto step = int32_t(s.StepX);
    const auto lastX = int32_t(int64_t{sx2 - 1 - sx1} << 16);
    int64_t sy = s.StartY;
    for (int32_t y = s.Y1; y < s.Y2; ++y, sy += s.StepY) {
        const TARGBColor32* srcRow = Row32(src, sx1, std::min<int32_t>(int32_t(sy >> 16), sy2 - 1));
        TARGBColor32* dstRow = Row32(dst, s.X1, y);
        row(dstRow, srcRow, safe, startX, step);
        if (safe < n) row(dstRow + safe, srcRow, n - safe, lastX, 0);
    }
}

bool SameSize(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2) {
    return int64_t{x2} - x1 == int64_t{sx2} - sx1 && int64_t{y2} - y1 == int64_t{sy2} - sy1;
}

// Hands each row of the rectangle, clipped to the view, to row(pixels, n).
template <class RowOp>
void RectRows(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, RowOp row) {
    TARGBColor32BufRef part;
    SubBufClipped32(view, x1, y1, x2, y2, part);
    for (int32_t r = 0; r < part.Height; ++r) row(Row32(part, 0, r), part.Width);
}

}  // namespace

// ---- blits -----------------------------------------------------------------------------------

void BlitCopy(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
              const TARGBColor32BufRef& src) {
    BlitRows(dst, x, y, sx1, sy1, sx2, sy2, src, CopyRow32);
}

void BlitImage(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src) {
    BlitCopy(dst, x, y, 0, 0, src.Width, src.Height, src);
}

void BlitBlend(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
               const TARGBColor32BufRef& src) {
    BlitRows(dst, x, y, sx1, sy1, sx2, sy2, src, BlendRow32);
}

void BlitBlend(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src) {
    BlitBlend(dst, x, y, 0, 0, src.Width, src.Height, src);
}

void BlitBlendAlpha(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2,
                    int32_t sy2, const TARGBColor32BufRef& src, uint8_t opacity) {
    if (opacity == 255) return BlitBlend(dst, x, y, sx1, sy1, sx2, sy2, src);
    if (opacity == 0) return;
    BlitRows(dst, x, y, sx1, sy1, sx2, sy2, src,
             [opacity](TARGBColor32* d, const TARGBColor32* s, int32_t n) { BlendRowAlpha32(d, s, opacity, n); });
}

void BlitBlendAlpha(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src,
                    uint8_t opacity) {
    BlitBlendAlpha(dst, x, y, 0, 0, src.Width, src.Height, src, opacity);
}

void BlitWeight(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
                const TARGBColor32BufRef& src, uint8_t weight) {
    if (weight == 0) return;
    if (weight == 255) return BlitCopy(dst, x, y, sx1, sy1, sx2, sy2, src);
    const auto rowWeight = BlendTable().BlendRowWeight32;  // once a blit, not once a row
    BlitRows(dst, x, y, sx1, sy1, sx2, sy2, src,
             [weight, rowWeight](TARGBColor32* d, const TARGBColor32* s, int32_t n) { rowWeight(d, s, weight, n); });
}

void BlitWeight(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src, uint8_t weight) {
    BlitWeight(dst, x, y, 0, 0, src.Width, src.Height, src, weight);
}

void BlitAdd(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
             const TARGBColor32BufRef& src) {
    BlitRows(dst, x, y, sx1, sy1, sx2, sy2, src, AddRow32);
}

void BlitAdd(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src) {
    BlitAdd(dst, x, y, 0, 0, src.Width, src.Height, src);
}

void BlitAddSrcAlpha(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2,
                     int32_t sy2, const TARGBColor32BufRef& src) {
    BlitRows(dst, x, y, sx1, sy1, sx2, sy2, src, BlendTable().AddRowSrcAlpha);
}

void BlitAddSrcAlpha(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src) {
    BlitAddSrcAlpha(dst, x, y, 0, 0, src.Width, src.Height, src);
}

void BlitAddAlpha(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2,
                  int32_t sy2, const TARGBColor32BufRef& src, uint8_t opacity) {
    if (opacity == 255) return BlitAdd(dst, x, y, sx1, sy1, sx2, sy2, src);
    BlitRows(dst, x, y, sx1, sy1, sx2, sy2, src,
             [opacity](TARGBColor32* d, const TARGBColor32* s, int32_t n) { AddRowAlpha(d, s, opacity, n); });
}

void BlitAddAlpha(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src, uint8_t opacity) {
    BlitAddAlpha(dst, x, y, 0, 0, src.Width, src.Height, src, opacity);
}

void BlitAddAlphaSrcAlpha(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2,
                          int32_t sy2, const TARGBColor32BufRef& src, uint8_t opacity) {
    if (opacity == 255) return BlitAddSrcAlpha(dst, x, y, sx1, sy1, sx2, sy2, src);
    BlitRows(dst, x, y, sx1, sy1, sx2, sy2, src,
             [opacity](TARGBColor32* d, const TARGBColor32* s, int32_t n) { AddRowAlphaSrcAlpha(d, s, opacity, n); });
}

void BlitAddAlphaSrcAlpha(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src,
                          uint8_t opacity) {
    BlitAddAlphaSrcAlpha(dst, x, y, 0, 0, src.Width, src.Height, src, opacity);
}

void BlitTint(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
              const TARGBColor32BufRef& src, TARGBColor32 color, bool alphaToo) {
    if (color == kWhite && !alphaToo) return BlitBlend(dst, x, y, sx1, sy1, sx2, sy2, src);
    if (color == 0) return;
    BlitRows(dst, x, y, sx1, sy1, sx2, sy2, src, [color, alphaToo](TARGBColor32* d, const TARGBColor32* s, int32_t n) {
        TintRow32(d, s, color, alphaToo, n);
    });
}

void BlitTint(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src, TARGBColor32 color,
              bool alphaToo) {
    BlitTint(dst, x, y, 0, 0, src.Width, src.Height, src, color, alphaToo);
}

// ---- stretched blits ------------------------------------------------------------------------------

bool SetUpStretch(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                  int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src, TStretchSetup& out) {
    if (x1 >= x2 || y1 >= y2) return false;
    if (sx1 < 0 || sy1 < 0 || sx1 >= sx2 || sy1 >= sy2 || sx2 > src.Width || sy2 > src.Height) return false;
    if (sx2 - sx1 > kMaxSampledSide || sy2 - sy1 > kMaxSampledSide) return false;
    out.StepX = ((int64_t{sx2 - sx1} << 16) / (int64_t{x2} - x1)) + 1;
    out.StepY = ((int64_t{sy2 - sy1} << 16) / (int64_t{y2} - y1)) + 1;
    out.X1 = x1, out.Y1 = y1, out.X2 = x2, out.Y2 = y2;
    if (!ClipRect(dst.Width, dst.Height, out.X1, out.Y1, out.X2, out.Y2)) return false;
    out.StartX = (int64_t{sx1} << 16) + out.StepX * (int64_t{out.X1} - x1);
    out.StartY = (int64_t{sy1} << 16) + out.StepY * (int64_t{out.Y1} - y1);
    return true;
}

void StretchCopy(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                 int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src) {
    if (SameSize(x1, y1, x2, y2, sx1, sy1, sx2, sy2)) return BlitCopy(dst, x1, y1, sx1, sy1, sx2, sy2, src);
    StretchRows(dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src, ScaleRow32);
}

void StretchBlend(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                  int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src) {
    if (SameSize(x1, y1, x2, y2, sx1, sy1, sx2, sy2)) return BlitBlend(dst, x1, y1, sx1, sy1, sx2, sy2, src);
    StretchRows(dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src, BlendScaledRow32);
}

void StretchBlendAlpha(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                       int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src, uint8_t opacity) {
    if (SameSize(x1, y1, x2, y2, sx1, sy1, sx2, sy2))
        return BlitBlendAlpha(dst, x1, y1, sx1, sy1, sx2, sy2, src, opacity);
    StretchRows(dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src,
                [opacity](TARGBColor32* d, const TARGBColor32* s, int32_t n, int32_t x, int32_t step) {
                    BlendScaledRowAlpha32(d, s, opacity, n, x, step);
                });
}

void StretchWeight(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                   int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src, uint8_t weight) {
    if (SameSize(x1, y1, x2, y2, sx1, sy1, sx2, sy2)) return BlitWeight(dst, x1, y1, sx1, sy1, sx2, sy2, src, weight);
    // The unscaled form's guards hold here too: the weighted row would darken at weight 0.
    if (weight == 0) return;
    if (weight == 255) return StretchCopy(dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src);
    StretchRows(dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src,
                [weight](TARGBColor32* d, const TARGBColor32* s, int32_t n, int32_t x, int32_t step) {
                    BlendScaledRowWeight(d, s, weight, n, x, step);
                });
}

void StretchAddAlpha(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                     int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src, uint8_t opacity) {
    if (SameSize(x1, y1, x2, y2, sx1, sy1, sx2, sy2))
        return BlitAddAlpha(dst, x1, y1, sx1, sy1, sx2, sy2, src, opacity);
    StretchRows(dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src,
                [opacity](TARGBColor32* d, const TARGBColor32* s, int32_t n, int32_t x, int32_t step) {
                    AddScaledRowAlpha(d, s, opacity, n, x, step);
                });
}

void StretchAddAlphaSrcAlpha(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                             int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src, uint8_t opacity) {
    if (SameSize(x1, y1, x2, y2, sx1, sy1, sx2, sy2))
        return BlitAddAlphaSrcAlpha(dst, x1, y1, sx1, sy1, sx2, sy2, src, opacity);
    StretchRows(dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src,
                [opacity](TARGBColor32* d, const TARGBColor32* s, int32_t n, int32_t x, int32_t step) {
                    AddScaledRowAlphaSrcAlpha(d, s, opacity, n, x, step);
                });
}

void StretchTint(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                 int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src, TARGBColor32 color) {
    if (SameSize(x1, y1, x2, y2, sx1, sy1, sx2, sy2))
        return BlitTint(dst, x1, y1, sx1, sy1, sx2, sy2, src, color, true);
    if (color == kWhite) return StretchBlend(dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src);
    if (color == 0) return;
    StretchRows(dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src,
                [color](TARGBColor32* d, const TARGBColor32* s, int32_t n, int32_t x, int32_t step) {
                    TintScaledRow32(d, s, color, n, x, step);
                });
}

// ---- fills and per-pixel operations --------------------------------------------------------------

void FillRect32(const TARGBColor32BufRef& view, TARGBColor32 color) {
    FillRect32(view, 0, 0, view.Width, view.Height, color);
}

void FillRect32(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TARGBColor32 color) {
    RectRows(view, x1, y1, x2, y2, [color](TARGBColor32* row, int32_t n) { FillRow32(row, color, n); });
}

void FillRectBlend32(const TARGBColor32BufRef& view, TARGBColor32 color) {
    FillRectBlend32(view, 0, 0, view.Width, view.Height, color);
}

void FillRectBlend32(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     TARGBColor32 color) {
    const uint32_t alpha = color >> 24;
    if (alpha == 255) return FillRect32(view, x1, y1, x2, y2, color);
    if (alpha == 0) return;
    RectRows(view, x1, y1, x2, y2, [color](TARGBColor32* row, int32_t n) { BlendColorRow32(row, color, n); });
}

void SetAlphaRect(const TARGBColor32BufRef& view, uint8_t alpha) {
    SetAlphaRect(view, 0, 0, view.Width, view.Height, alpha);
}

void SetAlphaRect(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t alpha) {
    RectRows(view, x1, y1, x2, y2, [alpha](TARGBColor32* row, int32_t n) { SetAlphaRow(row, alpha, n); });
}

void ColorKeyToAlphaAll(const TARGBColor32BufRef& view, TARGBColor32 key) {
    RectRows(view, 0, 0, view.Width, view.Height,
             [key](TARGBColor32* row, int32_t n) { ColorKeyToAlpha(row, key, n); });
}

void ModulateRect(const TARGBColor32BufRef& view, TARGBColor32 color) {
    ModulateRect(view, 0, 0, view.Width, view.Height, color);
}

void ModulateRect(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TARGBColor32 color) {
    if (color == kWhite) return;
    if (color == 0) return FillRect32(view, x1, y1, x2, y2, 0);
    RectRows(view, x1, y1, x2, y2, [color](TARGBColor32* row, int32_t n) { ModulateRow32(row, row, color, n); });
}

void MapChannelsRect(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* red,
                     const uint8_t* green, const uint8_t* blue) {
    if (!ClipRect(view.Width, view.Height, x1, y1, x2, y2)) return;
    for (int32_t y = y1; y < y2; ++y) MapChannelsRow(Row32(view, x1, y), x2 - x1, red, green, blue);
}

// ---- coverage ----------------------------------------------------------------------------------

void DrawCoverage(const TARGBColor32BufRef& dst, int32_t x, int32_t y, bool copy, TARGBColor32 color,
                  const TPixelsBufRef& coverage) {
    if (!copy && (color >> 24) == 0) return;
    int32_t sx1 = 0, sy1 = 0, sx2 = coverage.Width, sy2 = coverage.Height;
    if (!ClipBlitRect(dst.Width, dst.Height, x, y, coverage.Width, coverage.Height, sx1, sy1, sx2, sy2)) return;
    for (int32_t r = 0; r < sy2 - sy1; ++r) {
        const uint8_t* bytes = coverage.Bits + ptrdiff_t{sy1 + r} * coverage.Pitch + sx1;
        TARGBColor32* row = Row32(dst, x, y + r);
        if (copy)
            DrawCoverageCopy(row, bytes, sx2 - sx1, color);
        else
            DrawCoverageBlend(row, bytes, sx2 - sx1, color);
    }
}

void DrawCoverageBlendAt(const TARGBColor32BufRef& dst, int32_t x, int32_t y, TARGBColor32 color,
                         const TPixelsBufRef& coverage) {
    DrawCoverage(dst, x, y, false, color, coverage);
}

void DrawCoverageCopyAt(const TARGBColor32BufRef& dst, int32_t x, int32_t y, TARGBColor32 color,
                        const TPixelsBufRef& coverage) {
    DrawCoverage(dst, x, y, true, color, coverage);
}

}  // namespace morvek

// ---- resampling ----------------------------------------------------------------------------------

namespace morvek {
namespace {

// A run [First, End) of pixel indices along a destination row.
struct TRun {
    int32_t First = 0;
    int32_t End = 0;
};

// One axis of a turn: the 16.16 step along a destination row and its reciprocal, so that a row's
// runs take a multiplication and a check or two instead of four divisions.
struct TAxisStep {
    int64_t Step = 0;
    double Inverse = 0;
    explicit TAxisStep(int64_t step) : Step(step), Inverse(step != 0 ? 1.0 / double(step) : 0.0) {}
};

// The first k in [0, n] where start + k * step has reached the bound (at or above it rising, below it
// falling); n when none does. The reciprocal's estimate is off by a step at most; the integer checks
// make the answer exact.
[[gnu::always_inline]] inline int32_t FirstReaching(int64_t start, const TAxisStep& axis, int64_t bound, int32_t n) {
    const auto reached = [&](int64_t k) {
        const int64_t p = start + k * axis.Step;
        return axis.Step > 0 ? p >= bound : p < bound;
    };
    auto k = int64_t(std::clamp(double(bound - start) * axis.Inverse, 0.0, double(n)));
    while (k > 0 && reached(k - 1)) --k;
    while (k < n && !reached(k)) ++k;
    return int32_t(k);
}

// The indices k in [0, n) with low <= start + k * step < high.
TRun RunInside(int64_t start, const TAxisStep& axis, int64_t low, int64_t high, int32_t n) {
    if (axis.Step == 0) return start < low || start >= high ? TRun{0, 0} : TRun{0, n};
    const int64_t enter = axis.Step > 0 ? low : high, leave = axis.Step > 0 ? high : low;
    const int32_t first = FirstReaching(start, axis, enter, n);
    return {first, std::max(first, FirstReaching(start, axis, leave, n))};
}

// Rounds to the nearest integer, halves to even, as llrint does in the default rounding mode.
inline int64_t RoundToInt64(double value) {
#if defined(__x86_64__)
    return _mm_cvtsd_si64(_mm_set_sd(value));
#else
    return std::llrint(value);
#endif
}

TRun Meet(TRun a, TRun b) {
    const int32_t first = std::max(a.First, b.First);
    return {first, std::max(first, std::min(a.End, b.End))};
}

#if defined(__x86_64__)
constexpr bool kHasLineSamplers = true;

// Per fraction index t: the 2 x 2 weights (256 - t, t) in four lanes each, and the 4 x 4 kernel's
// column weights of taps -1 and 0 and of taps +1 and +2 and its four row weights.
struct TLineWeights {
    __m128i Linear[256];
    __m128i CubicLow[256];
    __m128i CubicHigh[256];
    __m128i CubicRow[256][4];
};

const TLineWeights& LineWeights() {
    static const TLineWeights weights = [] {
        TLineWeights made;
        const auto& k = CubicTable14;
        for (int t = 0; t < 256; ++t) {
            const auto w = int16_t(t), inverse = int16_t(256 - t);
            made.Linear[t] = _mm_set_epi16(w, w, w, w, inverse, inverse, inverse, inverse);
            made.CubicLow[t] = _mm_set_epi16(k[t], k[t], k[t], k[t], k[t + 256], k[t + 256], k[t + 256], k[t + 256]);
            made.CubicHigh[t] = _mm_set_epi16(k[512 - t], k[512 - t], k[512 - t], k[512 - t], k[256 - t], k[256 - t],
                                              k[256 - t], k[256 - t]);
            const int16_t rows[4] = {k[t + 256], k[t], k[256 - t], k[512 - t]};
            for (int r = 0; r < 4; ++r) made.CubicRow[t][r] = _mm_set1_epi16(rows[r]);
        }
        return made;
    }();
    return weights;
}

// The 2 x 2 kernel of the MMX family on the taps from (x >> 16, y >> 16): a + f (b - a) / 256 along
// both rows, then down, each step a * (256 - f) + b * f below 65536 and shifted down 8. Four 16-bit lanes.
inline __m128i LinearSample(const uint8_t* bits, ptrdiff_t pitch, int32_t x, int32_t y, const TLineWeights& w) {
    const __m128i zero = _mm_setzero_si128();
    const uint8_t* p = bits + ptrdiff_t{FixedToInt(y)} * pitch + ptrdiff_t{FixedToInt(x)} * 4;
    const __m128i wx = w.Linear[FractionIndex(x)];
    const __m128i top =
        _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero), wx);
    const __m128i bottom =
        _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + pitch)), zero), wx);
    // Low halves: the rows' sums, the top one in lanes 0-3 and the bottom one in lanes 4-7.
    const __m128i sums =
        _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(top, bottom), _mm_unpackhi_epi64(top, bottom)), 8);
    const __m128i down = _mm_mullo_epi16(sums, w.Linear[FractionIndex(y)]);
    return _mm_srli_epi16(_mm_add_epi16(down, _mm_srli_si128(down, 8)), 8);
}

// The 4 x 4 kernel of the MMX family (as Bicubic4x4Sse2) on the taps from (x >> 16 - 1, y >> 16 - 1).
inline __m128i CubicSample(const uint8_t* bits, ptrdiff_t pitch, int32_t x, int32_t y, const TLineWeights& w) {
    const __m128i zero = _mm_setzero_si128();
    const uint8_t* p = bits + ptrdiff_t{FixedToInt(y) - 1} * pitch + ptrdiff_t{FixedToInt(x) - 1} * 4;
    const uint32_t tx = FractionIndex(x), ty = FractionIndex(y);
    const __m128i cwLow = w.CubicLow[tx], cwHigh = w.CubicHigh[tx];
    __m128i sum = zero;
    for (int r = 0; r < 4; ++r, p += pitch) {
        const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i m01 = _mm_mulhi_epi16(_mm_slli_epi16(_mm_unpacklo_epi8(row, zero), 7), cwLow);
        const __m128i m23 = _mm_mulhi_epi16(_mm_slli_epi16(_mm_unpackhi_epi8(row, zero), 7), cwHigh);
        __m128i acc = _mm_adds_epi16(m01, _mm_srli_si128(m01, 8));
        acc = _mm_adds_epi16(acc, m23);
        acc = _mm_adds_epi16(acc, _mm_srli_si128(m23, 8));
        sum = _mm_adds_epi16(sum, _mm_mulhi_epi16(acc, w.CubicRow[ty][r]));
    }
    return _mm_srai_epi16(sum, 3);
}

// The MMX family's BlendPixel32: alpha 0 leaves the pixel, 255 stores the sample, else
// (D * (256 - a) + S * a) >> 8 per channel.
inline void BlendSample(TARGBColor32* pixel, TARGBColor32 sample) {
    const uint32_t a = sample >> 24;
    if (a == 0) return;
    if (a == 255) {
        *pixel = sample;
        return;
    }
    const uint32_t d = *pixel, inverse = 256 - a;
    const uint32_t low = (((d & 0x00FF00FF) * inverse + (sample & 0x00FF00FF) * a) >> 8) & 0x00FF00FF;
    const uint32_t high = (((d >> 8) & 0x00FF00FF) * inverse + ((sample >> 8) & 0x00FF00FF) * a) & 0xFF00FF00;
    *pixel = low | high;
}

#define MORVEK_AVX2 __attribute__((target("avx2")))

// Two pixels of the 4 x 4 kernel at once, one in each 128-bit half: the same lanes, products and
// saturating sums as CubicSample.
template <bool blend>
MORVEK_AVX2 void CubicLineAvx2(TARGBColor32* dst, const TARGBColor32BufRef& src, int32_t n, int64_t x, int64_t y,
                               int64_t stepX, int64_t stepY) {
    const TLineWeights& w = LineWeights();
    const __m256i zero = _mm256_setzero_si256();
    const uint8_t* bits = src.Bits;
    const ptrdiff_t pitch = src.Pitch;
    int32_t i = 0;
    for (; i + 2 <= n; i += 2, x += 2 * stepX, y += 2 * stepY) {
        const auto x0 = int32_t(x), y0 = int32_t(y), x1 = int32_t(x + stepX), y1 = int32_t(y + stepY);
        const uint8_t* p0 = bits + ptrdiff_t{FixedToInt(y0) - 1} * pitch + ptrdiff_t{FixedToInt(x0) - 1} * 4;
        const uint8_t* p1 = bits + ptrdiff_t{FixedToInt(y1) - 1} * pitch + ptrdiff_t{FixedToInt(x1) - 1} * 4;
        const uint32_t tx0 = FractionIndex(x0), ty0 = FractionIndex(y0), tx1 = FractionIndex(x1),
                       ty1 = FractionIndex(y1);
        const __m256i cwLow = _mm256_inserti128_si256(_mm256_castsi128_si256(w.CubicLow[tx0]), w.CubicLow[tx1], 1);
        const __m256i cwHigh = _mm256_inserti128_si256(_mm256_castsi128_si256(w.CubicHigh[tx0]), w.CubicHigh[tx1], 1);
        __m256i sum = zero;
        for (int r = 0; r < 4; ++r, p0 += pitch, p1 += pitch) {
            const __m256i row =
                _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p0))),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1)), 1);
            const __m256i m01 = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpacklo_epi8(row, zero), 7), cwLow);
            const __m256i m23 = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpackhi_epi8(row, zero), 7), cwHigh);
            __m256i acc = _mm256_adds_epi16(m01, _mm256_srli_si256(m01, 8));
            acc = _mm256_adds_epi16(acc, m23);
            acc = _mm256_adds_epi16(acc, _mm256_srli_si256(m23, 8));
            const __m256i rw =
                _mm256_inserti128_si256(_mm256_castsi128_si256(w.CubicRow[ty0][r]), w.CubicRow[ty1][r], 1);
            sum = _mm256_adds_epi16(sum, _mm256_mulhi_epi16(acc, rw));
        }
        const __m256i packed = _mm256_packus_epi16(_mm256_srai_epi16(sum, 3), zero);
        const auto first = TARGBColor32(_mm256_cvtsi256_si32(packed));
        const auto second = TARGBColor32(_mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1)));
        if (blend) {
            BlendSample(dst + i, first);
            BlendSample(dst + i + 1, second);
        } else {
            dst[i] = first;
            dst[i + 1] = second;
        }
    }
    if (i < n) {
        const auto sample = TARGBColor32(_mm_cvtsi128_si32(
            _mm_packus_epi16(CubicSample(bits, pitch, int32_t(x), int32_t(y), w), _mm_setzero_si128())));
        if (blend)
            BlendSample(dst + i, sample);
        else
            dst[i] = sample;
    }
}

// BlendSample on two pixels: the samples' channels as eight words, the targets' as eight bytes.
inline __m128i BlendWords(__m128i targetBytes, __m128i samples) {
    const __m128i d = _mm_unpacklo_epi8(targetBytes, _mm_setzero_si128());
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(samples, 0xFF), 0xFF);
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(256), a);
    // At most 255 * 256 per word: no carry, and alpha 0 gives the target back exactly.
    const __m128i mixed = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, inverse), _mm_mullo_epi16(samples, a)), 8);
    const __m128i opaque = _mm_cmpeq_epi16(a, _mm_set1_epi16(255));
    return _mm_or_si128(_mm_and_si128(opaque, samples), _mm_andnot_si128(opaque, mixed));
}

// Two 128-bit halves in one register.
MORVEK_AVX2 inline __m256i Halves(__m128i first, __m128i second) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
}

MORVEK_AVX2 inline __m256i PairOfTaps(const uint8_t* p0, const uint8_t* p1) {
    return Halves(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0)),
                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1)));
}

// The weights of w.Linear for the fraction of a position, looked up by the fraction index times the
// size of an entry straight from the position.
inline __m128i LinearWeights(const TLineWeights& w, uint32_t position) {
    static_assert(sizeof(w.Linear[0]) == 16);
    return _mm_load_si128(
        reinterpret_cast<const __m128i*>(reinterpret_cast<const uint8_t*>(w.Linear) + ((position >> 4) & 0xFF0)));
}

// Two pixels of the bilinear kernel at once, one in each 128-bit half: the same lanes, products and
// shifts as LinearSample. A position's low 32 bits are all a sample reads, so positions step as
// 32-bit numbers.
template <bool blend>
MORVEK_AVX2 void LinearLineAvx2(TARGBColor32* dst, const TARGBColor32BufRef& src, int32_t n, int64_t x, int64_t y,
                                int64_t stepX, int64_t stepY) {
    const TLineWeights& w = LineWeights();
    const __m256i zero = _mm256_setzero_si256();
    const uint8_t* bits = src.Bits;
    const ptrdiff_t pitch = src.Pitch;
    auto px = uint32_t(x), py = uint32_t(y);
    const auto sx = uint32_t(stepX), sy = uint32_t(stepY);
    int32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const uint32_t qx = px + sx, qy = py + sy;
        const uint8_t* p0 = bits + ptrdiff_t{int32_t(py) >> 16} * pitch + ptrdiff_t{int32_t(px) >> 16} * 4;
        const uint8_t* p1 = bits + ptrdiff_t{int32_t(qy) >> 16} * pitch + ptrdiff_t{int32_t(qx) >> 16} * 4;
        const __m256i wx = Halves(LinearWeights(w, px), LinearWeights(w, qx));
        const __m256i top = _mm256_mullo_epi16(_mm256_unpacklo_epi8(PairOfTaps(p0, p1), zero), wx);
        const __m256i bottom = _mm256_mullo_epi16(_mm256_unpacklo_epi8(PairOfTaps(p0 + pitch, p1 + pitch), zero), wx);
        const __m256i sums = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_unpacklo_epi64(top, bottom), _mm256_unpackhi_epi64(top, bottom)), 8);
        const __m256i down = _mm256_mullo_epi16(sums, Halves(LinearWeights(w, py), LinearWeights(w, qy)));
        const __m256i lanes = _mm256_srli_epi16(_mm256_add_epi16(down, _mm256_srli_si256(down, 8)), 8);
        // The two samples' channels side by side as words: lanes 0-3 and 8-11 hold them.
        const __m128i words = _mm_unpacklo_epi64(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
        // Two opaque samples replace the target as they are: the blend would give them back.
        constexpr int kAlphaBytes = 0xC0C0;
        __m128i* target = reinterpret_cast<__m128i*>(dst + i);
        if (blend && (_mm_movemask_epi8(_mm_cmpeq_epi16(words, _mm_set1_epi16(255))) & kAlphaBytes) != kAlphaBytes)
            _mm_storel_epi64(target, _mm_packus_epi16(BlendWords(_mm_loadl_epi64(target), words), words));
        else
            _mm_storel_epi64(target, _mm_packus_epi16(words, words));
        px = qx + sx;
        py = qy + sy;
    }
    if (i < n) {
        const auto sample = TARGBColor32(_mm_cvtsi128_si32(
            _mm_packus_epi16(LinearSample(bits, pitch, int32_t(px), int32_t(py), w), _mm_setzero_si128())));
        if (blend)
            BlendSample(dst + i, sample);
        else
            dst[i] = sample;
    }
}

template <bool cubic, bool blend>
void SampleLineWith(TARGBColor32* dst, const TARGBColor32BufRef& src, int32_t n, int64_t x, int64_t y, int64_t stepX,
                    int64_t stepY) {
    const TLineWeights& w = LineWeights();
    const __m128i zero = _mm_setzero_si128();
    for (int32_t i = 0; i < n; ++i, x += stepX, y += stepY) {
        const __m128i lanes = cubic ? CubicSample(src.Bits, src.Pitch, int32_t(x), int32_t(y), w)
                                    : LinearSample(src.Bits, src.Pitch, int32_t(x), int32_t(y), w);
        const auto sample = TARGBColor32(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, zero)));
        if (blend)
            BlendSample(dst + i, sample);
        else
            dst[i] = sample;
    }
}

// Destination pixel i takes the fast bilinear (filter 1) or bicubic sample of the MMX family at
// (x + i * stepX, y + i * stepY), blended in by the family's BlendPixel32 or stored; every tap inside.
void SampleLine(uint8_t filter, bool blend, TARGBColor32* dst, const TARGBColor32BufRef& src, int32_t n, int64_t x,
                int64_t y, int64_t stepX, int64_t stepY) {
    const bool avx2 = CpuSimdLevel() == TSimdLevel::AVX2;
    if (filter == 1 && avx2)
        (blend ? LinearLineAvx2<true> : LinearLineAvx2<false>)(dst, src, n, x, y, stepX, stepY);
    else if (filter == 1)
        (blend ? SampleLineWith<false, true> : SampleLineWith<false, false>)(dst, src, n, x, y, stepX, stepY);
    else if (avx2)
        (blend ? CubicLineAvx2<true> : CubicLineAvx2<false>)(dst, src, n, x, y, stepX, stepY);
    else
        (blend ? SampleLineWith<true, true> : SampleLineWith<true, false>)(dst, src, n, x, y, stepX, stepY);
}
#else
constexpr bool kHasLineSamplers = false;
void SampleLine(uint8_t, bool, TARGBColor32*, const TARGBColor32BufRef&, int32_t, int64_t, int64_t, int64_t, int64_t) {}
#endif

// The reach of the soft edge's taps outside the source (bicubic: two pixels on either side), and the
// largest side whose framed copy a thread keeps for the next turn.
constexpr int32_t kEdgePad = 2;
constexpr int32_t kMaxFramedSide = 512;

// The source framed by kEdgePad pixels on every side, each the nearest source pixel with its alpha
// cleared (GetPixel32Edge's answer there), in the given storage.
TARGBColor32BufRef FramedCopy(const TARGBColor32BufRef& source, std::vector<TARGBColor32>& storage) {
    const int32_t width = source.Width + 2 * kEdgePad, height = source.Height + 2 * kEdgePad;
    storage.resize(size_t(width) * size_t(height));
    TARGBColor32BufRef framed;
    framed.Bits = reinterpret_cast<uint8_t*>(storage.data());
    framed.Pitch = width * int32_t(sizeof(TARGBColor32));
    framed.Width = width;
    framed.Height = height;
    for (int32_t y = 0; y < height; ++y) {
        TARGBColor32* row = PixelAddr32(framed, 0, y);
        const int32_t sy = y - kEdgePad;
        if (sy < 0 || sy >= source.Height) {
            for (int32_t x = 0; x < width; ++x) row[x] = GetPixel32Edge(source, x - kEdgePad, sy);
            continue;
        }
        for (int32_t x = 0; x < kEdgePad; ++x) {
            row[x] = GetPixel32Edge(source, x - kEdgePad, sy);
            row[width - 1 - x] = GetPixel32Edge(source, source.Width + kEdgePad - 1 - x, sy);
        }
        std::memcpy(row + kEdgePad, PixelAddr32(source, 0, sy), size_t(source.Width) * sizeof(TARGBColor32));
    }
    return framed;
}

}  // namespace

struct TFramedPictureAccess {
    // The kept copy when it is of this source, else one made there (or in the thread's scratch).
    static TARGBColor32BufRef Framed(const TARGBColor32BufRef& source, TFramedPicture* kept) {
        if (!kept) {
            thread_local std::vector<TARGBColor32> scratch;
            return FramedCopy(source, scratch);
        }
        const TARGBColor32BufRef& of = kept->Of;
        if (!kept->Framed.Bits || of.Bits != source.Bits || of.Pitch != source.Pitch || of.Width != source.Width ||
            of.Height != source.Height) {
            kept->Framed = FramedCopy(source, kept->Pixels);
            kept->Of = source;
        }
        return kept->Framed;
    }
};

namespace {

// The first and one past the last index i in [0, n) whose sample start + i * step has an integer
// part in [low, high]; positions increase with i.
std::pair<int32_t, int32_t> InsideRange(int64_t start, int64_t step, int32_t n, int32_t low, int32_t high) {
    int32_t first = 0;
    while (first < n && ((start + first * step) >> 16) < low) ++first;
    int32_t end = first;
    while (end < n && ((start + end * step) >> 16) <= high) ++end;
    return {first, end};
}

}  // namespace

void StretchBlitFiltered(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, uint8_t filter,
                         const TARGBColor32BufRef& src, int32_t x2, int32_t y2) {
    if (SameSize(x1, y1, x2, y2, 0, 0, src.Width, src.Height)) return BlitImage(dst, x1, y1, src);
    if (filter == 0) return StretchCopy(dst, x1, y1, x2, y2, 0, 0, src.Width, src.Height, src);
    if (filter == 1) return SmoothStretchBilinear(dst, x1, y1, x2, y2, 0, 0, src.Width, src.Height, src);
    SmoothStretchBicubic(dst, x1, y1, x2, y2, 0, 0, src.Width, src.Height, src);
}

void SmoothStretchBilinear(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                           int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src) {
    if (SameSize(x1, y1, x2, y2, sx1, sy1, sx2, sy2)) return BlitCopy(dst, x1, y1, sx1, sy1, sx2, sy2, src);
    if (UseSSE2()) return ZoomBilinearSSE2(dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src);
    if (UseMMX()) return ZoomBilinearMMX(dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src);
    SmoothStretchWith(SamplerTable(), 1, dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src);
}

void SmoothStretchBicubic(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                          int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src) {
    if (SameSize(x1, y1, x2, y2, sx1, sy1, sx2, sy2)) return BlitCopy(dst, x1, y1, sx1, sy1, sx2, sy2, src);
    if (UseSSE2()) return ZoomBicubicSSE2(dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src);
    if (UseMMX()) return ZoomBicubicMMX(dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src);
    SmoothStretchWith(SamplerTable(), 2, dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src);
}

void SmoothStretchWith(const TSamplerTable& samplers, uint8_t filter, const TARGBColor32BufRef& dst, int32_t x1,
                       int32_t y1, int32_t x2, int32_t y2, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
                       const TARGBColor32BufRef& src) {
    if (SameSize(x1, y1, x2, y2, sx1, sy1, sx2, sy2)) return BlitCopy(dst, x1, y1, sx1, sy1, sx2, sy2, src);
    filter = std::clamp<uint8_t>(filter, 1, 2);
    TStretchSetup s;
    if (!SetUpStretch(dst, x1, y1, x2, y2, sx1, sy1, sx2, sy2, src, s)) return;
    TARGBColor32BufRef view;
    SubBuf32(src, sx1, sy1, sx2, sy2, view);
    const int64_t startX = s.StartX - (int64_t{sx1} << 16) + s.StepX / 2 - 0x8000;
    const int64_t startY = s.StartY - (int64_t{sy1} << 16) + s.StepY / 2 - 0x8000;
    const int32_t margin = filter;  // taps reach this far left (bicubic: one left, two right)
    const int32_t n = s.X2 - s.X1;
    const auto [first, end] = InsideRange(startX, s.StepX, n, margin, view.Width - 1 - margin);
    const auto [firstRow, endRow] = InsideRange(startY, s.StepY, s.Y2 - s.Y1, margin, view.Height - 1 - margin);
    const TPointSampler fast = samplers.Fast[filter], clamped = samplers.Clamped[filter];
    const auto step = int32_t(s.StepX);
    for (int32_t r = 0; r < s.Y2 - s.Y1; ++r) {
        const auto y = int32_t(startY + r * s.StepY);
        TARGBColor32* row = Row32(dst, s.X1, s.Y1 + r);
        if (r < firstRow || r >= endRow) {
            SampleRow(row, view, n, step, int32_t(startX), y, clamped);
            continue;
        }
        SampleRow(row, view, first, step, int32_t(startX), y, clamped);
        SampleRow(row + first, view, end - first, step, int32_t(startX + first * s.StepX), y, fast);
        SampleRow(row + end, view, n - end, step, int32_t(startX + end * s.StepX), y, clamped);
    }
}

void SmoothStretchBlend(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, const TARGBColor32BufRef& src,
                        int32_t x2, int32_t y2) {
    TStretchSetup s;
    if (!SetUpStretch(dst, x1, y1, x2, y2, 0, 0, src.Width, src.Height, src, s)) return;
    const int64_t startX = s.StartX + s.StepX / 2 - 0x8000;
    const int64_t startY = s.StartY + s.StepY / 2 - 0x8000;
    // Columns and rows whose sample lies outside 1 .. size - 2 are dropped; the rest sample a quarter
    // pixel back.
    const auto [first, end] = InsideRange(startX, s.StepX, s.X2 - s.X1, 1, src.Width - 2);
    const auto [firstRow, endRow] = InsideRange(startY, s.StepY, s.Y2 - s.Y1, 1, src.Height - 2);
    const TPointSampler bilinear = SamplerTable().Fast[1];
    const TBlendTable& table = BlendTable();
    for (int32_t r = firstRow; r < endRow; ++r) {
        const auto y = int32_t(startY + r * s.StepY - 0x4000);
        TARGBColor32* row = Row32(dst, s.X1, s.Y1 + r);
        for (int32_t i = first; i < end; ++i)
            table.BlendPixel32(row + i, bilinear(src, int32_t(startX + i * s.StepX - 0x4000), y));
    }
    EndMMX();
}

void DrawRotated(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src, double angle,
                 double scaleX, double scaleY, uint8_t filter, bool blend, TFramedPicture* kept) {
    if (!std::isfinite(angle) || !std::isfinite(scaleX) || !std::isfinite(scaleY)) return;
    if (scaleX == 0 || scaleY == 0 || src.Width <= 0 || src.Height <= 0 || dst.Width <= 0 || dst.Height <= 0) return;
    if (src.Width > kMaxSampledSide || src.Height > kMaxSampledSide) return;
    TARGBColor32BufRef source = src;
    if (scaleX < 0 && scaleY < 0) {
        angle += std::numbers::pi;
        scaleX = -scaleX, scaleY = -scaleY;
    } else if (scaleY < 0) {
        FlipBufRef(source);
        scaleY = -scaleY;
    } else if (scaleX < 0) {
        FlipBufRef(source);
        angle += std::numbers::pi;
        scaleX = -scaleX;
    }
    angle -= std::trunc(angle / (2 * std::numbers::pi)) * 2 * std::numbers::pi;
    if (angle < 0) angle += 2 * std::numbers::pi;
    filter = std::min<uint8_t>(filter, 2);

    const double c = std::cos(angle), s = std::sin(angle);
    // Source position of destination offset (dx, dy): centre + dx * (c, s) / scaleX + dy * (-s, c) / scaleY.
    const double ax = c / scaleX, ay = s / scaleX, bx = -s / scaleY, by = c / scaleY;
    for (double v : {ax, ay, bx, by})
        if (std::fabs(v) > 32768) return;  // the whole picture is far below one pixel
    const double cx = (source.Width - 1) / 2.0, cy = (source.Height - 1) / 2.0;

    // The destination box of the source corners (with a pixel of soft edge), clipped to the destination.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool firstCorner = true;
    for (double ux : {-1 - cx, source.Width - cx})
        for (double uy : {-1 - cy, source.Height - cy}) {
            // The inverse of the mapping: d = (scaleX (c ux + s uy), scaleY (c uy - s ux)).
            const double dx = scaleX * (c * ux + s * uy), dy = scaleY * (c * uy - s * ux);
            minX = firstCorner ? dx : std::min(minX, dx), maxX = firstCorner ? dx : std::max(maxX, dx);
            minY = firstCorner ? dy : std::min(minY, dy), maxY = firstCorner ? dy : std::max(maxY, dy);
            firstCorner = false;
        }
    const double left = std::max(x + std::floor(minX) - 1, 0.0),
                 right = std::min(x + std::ceil(maxX) + 2, double(dst.Width));
    const double top = std::max(y + std::floor(minY) - 1, 0.0),
                 bottom = std::min(y + std::ceil(maxY) + 2, double(dst.Height));
    if (left >= right || top >= bottom) return;

    const int64_t stepX = RoundToInt64(ax * 65536), stepY = RoundToInt64(ay * 65536);
    const TAxisStep alongX(stepX), alongY(stepY);
    const int64_t w = int64_t{source.Width} << 16, h = int64_t{source.Height} << 16;
    // Half-open bounds on the 16.16 position: the fast run's taps stay inside, the soft edge's within a pixel.
    const int64_t innerLow = filter == 2 ? 0x10000 : 0;
    const int64_t innerHighX = filter == 0 ? w : filter == 1 ? w - 0x10000 : w - 0x20000;
    const int64_t innerHighY = filter == 0 ? h : filter == 1 ? h - 0x10000 : h - 0x20000;
    const TSamplerTable& samplers = SamplerTable();
    const TPointSampler fast = samplers.Fast[filter], clamped = samplers.Clamped[filter];
    const TBlendTable& table = BlendTable();
    const auto x0 = int32_t(left), x1 = int32_t(right);
    const int32_t n = x1 - x0;
    // The MMX family's bilinear and bicubic runs have a vector form giving the same bits.
    const bool vectorRuns = kHasLineSamplers && filter != 0 && table.UseMMX;
    // The soft edge's taps lie up to two pixels outside the source, where the clamped sampler reads
    // the nearest pixel with its alpha cleared. A copy of the source framed by exactly those pixels
    // gives the vector run the same taps there, so it covers the whole row with the same bits. The
    // copy pays when the picture is not much larger than what it turns into.
    const int64_t paddedPixels = int64_t{source.Width + 2 * kEdgePad} * (source.Height + 2 * kEdgePad);
    const TARGBColor32BufRef framed = vectorRuns && source.Width <= kMaxFramedSide && source.Height <= kMaxFramedSide &&
                                              paddedPixels <= 2 * int64_t{n} * int64_t(bottom - top)
                                          ? TFramedPictureAccess::Framed(source, kept)
                                          : TARGBColor32BufRef{};
#if defined(__x86_64__)
    // The turn walks the copy across its rows, a line of the cache at a time in no order the
    // hardware foresees: asked for all at once, its lines arrive together instead of one miss after
    // another (a card in flight is turned every frame, after the lying cards have passed through
    // the caches). The copy is one block.
    if (framed.Bits)
        for (ptrdiff_t at = 0; at < ptrdiff_t{framed.Height} * framed.Pitch; at += 64)
            _mm_prefetch(reinterpret_cast<const char*>(framed.Bits + at), _MM_HINT_T0);
#endif
    for (auto py = int32_t(top); py < int32_t(bottom); ++py) {
        const double dx = double(x0) - x, dy = double(py) - y;
        const int64_t sx = RoundToInt64((cx + dx * ax + dy * bx) * 65536);
        const int64_t sy = RoundToInt64((cy + dx * ay + dy * by) * 65536);
        TARGBColor32* row = Row32(dst, x0, py);
        if (framed.Bits) {
            const TRun edge = Meet(RunInside(sx, alongX, -0xFFFF, w, n), RunInside(sy, alongY, -0xFFFF, h, n));
            constexpr int64_t kShift = int64_t{kEdgePad} << 16;
            SampleLine(filter, blend, row + edge.First, framed, edge.End - edge.First, sx + edge.First * stepX + kShift,
                       sy + edge.First * stepY + kShift, stepX, stepY);
            continue;
        }
        // The pixels of the row whose taps all lie inside, and those within a pixel of the source
        // (soft edge; none without a filter): both runs are contiguous, the inner one inside the outer.
        const TRun inner =
            Meet(RunInside(sx, alongX, innerLow, innerHighX, n), RunInside(sy, alongY, innerLow, innerHighY, n));
        const TRun outer =
            filter == 0 ? inner : Meet(RunInside(sx, alongX, -0xFFFF, w, n), RunInside(sy, alongY, -0xFFFF, h, n));
        const TRun fastRun = inner.First < inner.End ? inner : TRun{outer.End, outer.End};
        auto samplePixels = [&](int32_t first, int32_t end, TPointSampler sampler) {
            for (int32_t k = first; k < end; ++k) {
                const TARGBColor32 sample = sampler(source, int32_t(sx + k * stepX), int32_t(sy + k * stepY));
                if (blend)
                    table.BlendPixel32(row + k, sample);
                else
                    row[k] = sample;
            }
        };
        samplePixels(outer.First, fastRun.First, clamped);
        if (vectorRuns)
            SampleLine(filter, blend, row + fastRun.First, source, fastRun.End - fastRun.First,
                       sx + fastRun.First * stepX, sy + fastRun.First * stepY, stepX, stepY);
        else
            samplePixels(fastRun.First, fastRun.End, fast);
        samplePixels(fastRun.End, outer.End, clamped);
    }
    EndMMX();
}

}  // namespace morvek
