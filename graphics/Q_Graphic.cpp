/*
 * Quarter turns share one loop that fills each destination pixel from the source pixel a per-angle
 * mapping names. Sloped lines share a Bresenham walk that clips the line, then plots through a
 * callback that stores or blends. Horizontal and vertical lines clamp their span and fill or blend
 * it in one call, and Frame3D is built from those two.
 */
#include "graphics/Q_Graphic.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/Q_Blend.h"

namespace morvek {
namespace {

// Copies dst(i, r) = src(sourceX(i, r), sourceY(i, r)) over the given extent, limited to dst.
template <class Map>
void RotateCopy(const TARGBColor32BufRef& dst, const TARGBColor32BufRef& src, int32_t width, int32_t height, Map map) {
    if (!ClampExtent(width, height, dst.Width, dst.Height)) return;
    for (int32_t r = 0; r < height; ++r) {
        TARGBColor32* row = PixelAddr32(dst, 0, r);
        for (int32_t i = 0; i < width; ++i) {
            const auto [x, y] = map(i, r);
            row[i] = GetPixel32(src, x, y);
        }
    }
}

// The Bresenham walk from (x1, y1), the end point left out; plot(pixel) for each pixel inside the view.
template <class Plot>
void WalkLine(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Plot plot) {
    if (!ClipLine(x1, y1, x2, y2, 0, 0, view.Width, view.Height)) return;
    const int32_t dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int32_t sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
    const bool xMajor = dx >= dy;
    const int32_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    // A minor-axis step is taken whenever error is not negative. For (0,0) to (3,1): major 3,
    // minor 1, error starts at -1; the walk plots (0,0), (1,0), (2,1) and stops before (3,1). A
    // zero-length line plots nothing.
    int32_t error = 2 * minor - major;
    int32_t x = x1, y = y1;
    for (int32_t i = 0; i < major; ++i) {
        // One pass of the line clipper can leave an end outside near a corner.
        if (x >= 0 && y >= 0 && x < view.Width && y < view.Height) plot(PixelAddr32(view, x, y));
        if (error >= 0) {
            (xMajor ? y += sy : x += sx);
            error -= 2 * major;
        }
        error += 2 * minor;
        (xMajor ? x += sx : y += sy);
    }
}

}  // namespace

void RotateCopy90(const TARGBColor32BufRef& dst, const TARGBColor32BufRef& src) {
    // The destination is src.Height wide and src.Width high, and dst(i, r) reads src(r, H-1-i).
    // With a 3x2 source, dst(0,0) takes the bottom-left pixel (0,1), which makes a clockwise turn.
    RotateCopy(dst, src, src.Height, src.Width, [&](int32_t i, int32_t r) { return std::pair{r, src.Height - 1 - i}; });
}

void RotateCopy180(const TARGBColor32BufRef& dst, const TARGBColor32BufRef& src) {
    RotateCopy(dst, src, src.Width, src.Height, [&](int32_t i, int32_t r) {
        return std::pair{src.Width - 1 - i, src.Height - 1 - r};
    });
}

void RotateCopy270(const TARGBColor32BufRef& dst, const TARGBColor32BufRef& src) {
    // dst(0,0) reads src(W-1, 0), the top-right pixel, which makes a counter-clockwise turn.
    RotateCopy(dst, src, src.Height, src.Width, [&](int32_t i, int32_t r) { return std::pair{src.Width - 1 - r, i}; });
}

void DrawHLine(const TARGBColor32BufRef& view, int32_t x1, int32_t x2, int32_t y, TARGBColor32 color) {
    if (x1 > x2) std::swap(x1, x2);
    if (y < 0 || y >= view.Height) return;
    // A span wholly left or right of the view ends up with x1 > x2 after clamping and draws
    // nothing.
    x1 = std::max(x1, 0);
    x2 = std::min(x2, view.Width - 1);
    if (x1 > x2) return;
    TARGBColor32* row = PixelAddr32(view, x1, y);
    // Only alpha 255 takes the plain fill; every other alpha, 0 included, goes through the blend.
    if ((color >> 24) == 255)
        FillRow32(row, color, x2 - x1 + 1);
    else
        BlendColorRow32(row, color, x2 - x1 + 1);
}

void DrawVLine(const TARGBColor32BufRef& view, int32_t x, int32_t y1, int32_t y2, TARGBColor32 color) {
    if (y1 > y2) std::swap(y1, y2);
    if (x < 0 || x >= view.Width) return;
    y1 = std::max(y1, 0);
    y2 = std::min(y2, view.Height - 1);
    if (y1 > y2) return;
    TARGBColor32* first = PixelAddr32(view, x, y1);
    if ((color >> 24) == 255)
        FillColumn32(first, color, y2 - y1 + 1, view.Pitch);
    else
        BlendColorColumn32(first, color, y2 - y1 + 1, view.Pitch);
}

void DrawLine(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TARGBColor32 color) {
    WalkLine(view, x1, y1, x2, y2, [color](TARGBColor32* pixel) { *pixel = color; });
}

void DrawLineAlpha(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TARGBColor32 color) {
    const uint32_t alpha = color >> 24;
    if (alpha == 0) return;
    if (alpha == 255) return DrawLine(view, x1, y1, x2, y2, color);
    // The colour-row blend is the line's: (colour * a + pixel * (255 - a)) >> 8, alpha from a * a.
    WalkLine(view, x1, y1, x2, y2, [color](TARGBColor32* pixel) { BlendColorRow32(pixel, color, 1); });
}

void Frame3D(const TARGBColor32BufRef& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t level) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // The absolute value is taken in 64 bits so INT32_MIN cannot overflow. Only the low byte is
    // kept, so level 300 gives alpha 44 and level 256 gives alpha 0.
    const TARGBColor32 alpha = (uint32_t(std::abs(int64_t{level})) & 0xFF) << 24;
    const TARGBColor32 white = alpha | 0x00FFFFFF, black = alpha;
    const TARGBColor32 light = level > 0 ? white : black, dark = level > 0 ? black : white;
    // The dark edges are drawn first and the light ones over them, so with opaque colours the
    // bottom-left and top-right corners end light. With translucent colours every corner is
    // blended twice.
    DrawHLine(view, x1, x2, y2, dark);
    DrawVLine(view, x2, y1, y2, dark);
    DrawVLine(view, x1, y1, y2, light);
    DrawHLine(view, x1, x2, y1, light);
}

}  // namespace morvek
