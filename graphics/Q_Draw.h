#pragma once

// Clipped drawing on 32-bit ARGB views: blits in every blend mode, at the same size or stretched,
// fills and per-pixel operations, coverage (glyph) drawing, smooth stretching and rotation. Nothing
// here fails or allocates: whatever clipping leaves nothing of draws nothing. Rectangles are left,
// top, right, bottom with right and bottom exclusive.

#include <cstdint>
#include <vector>

#include "foundation/Q_Types.h"
#include "graphics/Q_Filter.h"

namespace morvek {

// ---- Blits: the source rectangle (sx1, sy1)-(sx2, sy2) of src to (x, y) of dst. Each has a
// whole-source form (BlitImage for the copy).
void BlitCopy(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
              const TARGBColor32BufRef& src);
void BlitImage(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src);

void BlitBlend(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
               const TARGBColor32BufRef& src);
void BlitBlend(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src);

void BlitBlendAlpha(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2,
                    int32_t sy2, const TARGBColor32BufRef& src, uint8_t opacity);
void BlitBlendAlpha(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src,
                    uint8_t opacity);

void BlitWeight(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
                const TARGBColor32BufRef& src, uint8_t weight);
void BlitWeight(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src, uint8_t weight);

void BlitAdd(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
             const TARGBColor32BufRef& src);
void BlitAdd(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src);

void BlitAddSrcAlpha(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2,
                     int32_t sy2, const TARGBColor32BufRef& src);
void BlitAddSrcAlpha(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src);

void BlitAddAlpha(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2,
                  int32_t sy2, const TARGBColor32BufRef& src, uint8_t opacity);
void BlitAddAlpha(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src, uint8_t opacity);

void BlitAddAlphaSrcAlpha(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2,
                          int32_t sy2, const TARGBColor32BufRef& src, uint8_t opacity);
void BlitAddAlphaSrcAlpha(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src,
                          uint8_t opacity);

void BlitTint(const TARGBColor32BufRef& dst, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
              const TARGBColor32BufRef& src, TARGBColor32 color, bool alphaToo);
void BlitTint(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src, TARGBColor32 color,
              bool alphaToo);

// ---- Stretched blits: the source rectangle onto the destination rectangle (x1, y1)-(x2, y2).
// At equal size each calls its unscaled form.
void StretchCopy(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                 int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src);
void StretchBlend(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                  int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src);
void StretchBlendAlpha(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                       int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src, uint8_t opacity);
void StretchWeight(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                   int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src, uint8_t weight);
void StretchAddAlpha(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                     int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src, uint8_t opacity);
void StretchAddAlphaSrcAlpha(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                             int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src, uint8_t opacity);
void StretchTint(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                 int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src, TARGBColor32 color);

// The shared stretch set-up: the clipped destination rectangle, the 16.16 source position of its
// first pixel and the steps. Positions are relative to the source view's origin.
struct TStretchSetup {
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    int64_t StartX = 0, StartY = 0;
    int64_t StepX = 0, StepY = 0;
};
// False when nothing is to be drawn: an empty or reversed rectangle, a source rectangle outside the
// source or with a side above 32767 pixels, or a destination rectangle clipped away.
bool SetUpStretch(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                  int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src, TStretchSetup& out);

// ---- Fills and per-pixel operations, on the whole view or a rectangle clipped to it.
void FillRect32(const TARGBColor32BufRef& view, TARGBColor32 color);
void FillRect32(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TARGBColor32 color);
void FillRectBlend32(const TARGBColor32BufRef& view, TARGBColor32 color);
void FillRectBlend32(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     TARGBColor32 color);
void SetAlphaRect(const TARGBColor32BufRef& view, uint8_t alpha);
void SetAlphaRect(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t alpha);
void ColorKeyToAlphaAll(const TARGBColor32BufRef& view, TARGBColor32 key);
void ModulateRect(const TARGBColor32BufRef& view, TARGBColor32 color);
void ModulateRect(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TARGBColor32 color);
// Blue, green and red through three 256-entry tables.
void MapChannelsRect(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* red,
                     const uint8_t* green, const uint8_t* blue);

// ---- Coverage: an 8-bit coverage view (a glyph) drawn in a colour at (x, y), copied (coverage
// becomes alpha) or blended.
void DrawCoverage(const TARGBColor32BufRef& dst, int32_t x, int32_t y, bool copy, TARGBColor32 color,
                  const TPixelsBufRef& coverage);
void DrawCoverageBlendAt(const TARGBColor32BufRef& dst, int32_t x, int32_t y, TARGBColor32 color,
                         const TPixelsBufRef& coverage);
void DrawCoverageCopyAt(const TARGBColor32BufRef& dst, int32_t x, int32_t y, TARGBColor32 color,
                        const TPixelsBufRef& coverage);

// ---- Resampling.
// The whole source onto (x1, y1)-(x2, y2): a copy at equal size, else by the filter: 0 nearest,
// 1 bilinear, 2 (or more) bicubic.
void StretchBlitFiltered(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, uint8_t filter,
                         const TARGBColor32BufRef& src, int32_t x2, int32_t y2);
// Smooth stretches of a source rectangle: the zoom of the processor, or the plain path.
void SmoothStretchBilinear(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                           int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src);
void SmoothStretchBicubic(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                          int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src);
// The plain path with the given samplers (filter 1 or 2): fast samplers inside, clamped ones on the border.
void SmoothStretchWith(const TSamplerTable& samplers, uint8_t filter, const TARGBColor32BufRef& dst, int32_t x1,
                       int32_t y1, int32_t x2, int32_t y2, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
                       const TARGBColor32BufRef& src);
// The whole source stretched onto (x1, y1)-(x2, y2), bilinear samples blended in.
void SmoothStretchBlend(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, const TARGBColor32BufRef& src,
                        int32_t x2, int32_t y2);
// The framed copy DrawRotated makes of a picture, kept by whoever turns the same picture on frame
// after frame (a card in flight) so that it is made once. It is made again when the picture's
// place or size changes; the picture's pixels are taken to stay as they are while it is kept: the
// keeper drops it when they may have changed.
class TFramedPicture {
private:
    friend struct TFramedPictureAccess;
    std::vector<TARGBColor32> Pixels;
    TARGBColor32BufRef Of{};
    TARGBColor32BufRef Framed{};
};

// The source's centre at (x, y), turned by angle (radians) and scaled; filter 0 nearest, 1
// bilinear, 2 (or more) bicubic with soft edges; each sample blended or stored. With kept, the
// source's framed copy is taken from it (made there first when it is not of this source).
void DrawRotated(const TARGBColor32BufRef& dst, int32_t x, int32_t y, const TARGBColor32BufRef& src, double angle,
                 double scaleX, double scaleY, uint8_t filter, bool blend, TFramedPicture* kept = nullptr);

}  // namespace morvek
