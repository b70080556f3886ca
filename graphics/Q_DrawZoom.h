#pragma once

// The fast zoom: a source rectangle resampled onto a destination rectangle with the 2 x 2
// (bilinear) or 4 x 4 (bicubic) kernel, each column's taps and weights computed once per call.
// Taps never leave the source rectangle: the border fetches them clamped into it, with the alpha of
// a tap outside cleared. The MMX forms are the scalar reference; the SSE2 forms give the same bits
// at the best vector level of the processor.

#include <cstdint>

#include "foundation/Q_Types.h"
#include "graphics/CPUInf.h"

namespace morvek {

enum class TZoomKernel : uint8_t { Bilinear2x2, Bicubic4x4 };

void ZoomBilinearMMX(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                     int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src);
void ZoomBilinearSSE2(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                      int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src);
void ZoomBicubicMMX(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                    int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src);
void ZoomBicubicSSE2(const TARGBColor32BufRef& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx1,
                     int32_t sy1, int32_t sx2, int32_t sy2, const TARGBColor32BufRef& src);

// The zoom at a given level (None is the scalar reference). With fastInterior false every pixel
// takes the clamped border path, which must give the same result where the taps are inside.
void ZoomAt(TZoomKernel kernel, TSimdLevel level, bool fastInterior, const TARGBColor32BufRef& dst, int32_t x1,
            int32_t y1, int32_t x2, int32_t y2, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
            const TARGBColor32BufRef& src);

}  // namespace morvek
