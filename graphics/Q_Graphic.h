#pragma once

// Quarter turns, lines and bevel frames on 32-bit ARGB views, each clipped to the view.

#include <cstdint>

#include "foundation/Q_Types.h"

namespace morvek {

// The source turned a quarter turn clockwise, a half turn, or a quarter turn counter-clockwise into
// the destination, as much of it as the destination holds.
void RotateCopy90(const TARGBColor32BufRef& dst, const TARGBColor32BufRef& src);
void RotateCopy180(const TARGBColor32BufRef& dst, const TARGBColor32BufRef& src);
void RotateCopy270(const TARGBColor32BufRef& dst, const TARGBColor32BufRef& src);

// Both ends inclusive, in either order; an opaque colour is stored, any other blended.
void DrawHLine(const TARGBColor32BufRef& view, int32_t x1, int32_t x2, int32_t y, TARGBColor32 color);
void DrawVLine(const TARGBColor32BufRef& view, int32_t x, int32_t y1, int32_t y2, TARGBColor32 color);

// From (x1, y1) towards (x2, y2), the end point itself left out. DrawLine stores the colour;
// DrawLineAlpha blends it by its alpha.
void DrawLine(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TARGBColor32 color);
void DrawLineAlpha(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TARGBColor32 color);

// A bevel: level > 0 raises it (white top and left, black bottom and right), level <= 0 sinks it;
// the edges' alpha is |level|.
void Frame3D(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t level);

}  // namespace morvek
