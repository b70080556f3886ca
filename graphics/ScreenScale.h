#pragma once

// The UI scale: one factor (1.0, never changed by the program) with its rounding, and the resizing
// of pictures by it. The pure forms take the factor as an argument.

#include <cstdint>

#include "foundation/Q_Types.h"

namespace morvek {

inline constexpr long double kScreenScale = 1.0L;

inline long double ScaleValueBy(long double x, long double factor) { return x * factor; }
inline int32_t ScaleIntBy(int32_t n, long double factor) { return int32_t(n * factor + 0.4999L); }
inline bool IsScaledBy(long double factor) { return factor != 1.0L; }

inline long double ScaleValue(long double x) { return ScaleValueBy(x, kScreenScale); }
inline int32_t ScaleInt(int32_t n) { return ScaleIntBy(n, kScreenScale); }
inline bool IsScaled() { return IsScaledBy(kScreenScale); }

// The whole source, bicubic, onto the whole destination.
void ScaleSurfaceBicubic(IARGBColor32Surface& dst, IARGBColor32Surface& src);
// Sizes dst to columns x rows frames of the scaled frame size of src and stretches src into it.
void ResizeSurfaceByScale(IARGBColor32Surface& dst, IARGBColor32Surface& src, int32_t rows, int32_t columns);
void ResizeSurfaceByScaleBy(IARGBColor32Surface& dst, IARGBColor32Surface& src, int32_t rows, int32_t columns,
                            long double factor);

}  // namespace morvek
