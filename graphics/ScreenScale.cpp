/*
 * Stretches whole surfaces bicubically and resizes a sheet of frames so each frame takes the
 * scaled frame size.
 */
#include "graphics/ScreenScale.h"

#include "graphics/Q_Draw.h"

namespace morvek {

void ScaleSurfaceBicubic(IARGBColor32Surface& dst, IARGBColor32Surface& src) {
    const TARGBColor32BufRef to = dst.GetBufRef(), from = src.GetBufRef();
    SmoothStretchBicubic(to, 0, 0, to.Width, to.Height, 0, 0, from.Width, from.Height, from);
}

void ResizeSurfaceByScale(IARGBColor32Surface& dst, IARGBColor32Surface& src, int32_t rows, int32_t columns) {
    ResizeSurfaceByScaleBy(dst, src, rows, columns, kScreenScale);
}

void ResizeSurfaceByScaleBy(IARGBColor32Surface& dst, IARGBColor32Surface& src, int32_t rows, int32_t columns,
                            long double factor) {
    // Non-positive rows or columns leave dst untouched.
    if (rows <= 0 || columns <= 0) return;
    const TARGBColor32BufRef from = src.GetBufRef();
    // Integer division drops any remainder: a 302 x 100 sheet with 3 columns and 1 row gives 100 x
    // 100 frames at factor 1, so dst becomes 300 x 100.
    const int32_t frameWidth = ScaleIntBy(from.Width / columns, factor);
    const int32_t frameHeight = ScaleIntBy(from.Height / rows, factor);
    dst.SetSize(columns * frameWidth, rows * frameHeight);
    ScaleSurfaceBicubic(dst, src);
}

}  // namespace morvek
