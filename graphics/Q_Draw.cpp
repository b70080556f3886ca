#include "graphics/Q_Draw.h"

#include <algorithm>

#include "graphics/Q_Blend.h"

namespace morvek {
namespace {

constexpr TARGBColor32 kWhite = 0xFFFFFFFF;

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
    BlitRows(dst, x, y, sx1, sy1, sx2, sy2, src,
             [weight](TARGBColor32* d, const TARGBColor32* s, int32_t n) { BlendRowWeight32(d, s, weight, n); });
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
    BlitRows(dst, x, y, sx1, sy1, sx2, sy2, src, AddRowSrcAlpha);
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

void StretchAddAlphaSrcAlpha(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src,
                             uint8_t opacity) {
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

void SetAlphaRect(const TARGBColor32BufRef& view, uint8_t alpha) { SetAlphaRect(view, 0, 0, view.Width, view.Height, alpha); }

void SetAlphaRect(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t alpha) {
    RectRows(view, x1, y1, x2, y2, [alpha](TARGBColor32* row, int32_t n) { SetAlphaRow(row, alpha, n); });
}

void ColorKeyToAlphaAll(const TARGBColor32BufRef& view, TARGBColor32 key) {
    RectRows(view, 0, 0, view.Width, view.Height, [key](TARGBColor32* row, int32_t n) { ColorKeyToAlpha(row, key, n); });
}

void ModulateRect(const TARGBColor32BufRef& view, TARGBColor32 color) {
    ModulateRect(view, 0, 0, view.Width, view.Height, color);
}

void ModulateRect(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TARGBColor32 color) {
    if (color == kWhite) return;
    if (color == 0) return FillRect32(view, x1, y1, x2, y2, 0);
    RectRows(view, x1, y1, x2, y2, [color](TARGBColor32* row, int32_t n) { ModulateRow32(row, row, color, n); });
}

void MapChannelsRect(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     const uint8_t* red, const uint8_t* green, const uint8_t* blue) {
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
