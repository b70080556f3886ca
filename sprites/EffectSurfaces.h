#pragma once

// Small helpers the effect sprites share for the surfaces they keep.

#include <cstdint>
#include <memory>

#include "foundation/Q_Types.h"
#include "graphics/GraphicInter.h"

namespace morvek {

// The surface's own pixels (an empty view for a surface that has none to give).
TARGBColor32BufRef SurfacePixels(AbstractSurface& Surface);
// Sized and cleared to 0; a size of nothing or beyond the picture limits leaves it empty (false).
bool SizeCache(AbstractSurface& Surface, int32_t Width, int32_t Height);
// A new transparent surface of the graphic factory's.
std::unique_ptr<AbstractSurface> NewCacheSurface();
// Dest becomes a copy of Source's pixels (empty when Source is null or empty).
void CopyPixels(AbstractSurface& Dest, AbstractSurface* Source);

}  // namespace morvek
