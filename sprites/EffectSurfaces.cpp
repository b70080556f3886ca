/*
 * Provides the cache surfaces that the effect sprites keep. NewCacheSurface makes a transparent
 * surface from the graphic factory, and SizeCache sizes and clears it within the picture limits.
 * CopyPixels mirrors a source into it through SurfacePixels views. A size outside the limits
 * leaves the surface empty and returns false, so callers stop before blitting.
 */
#include "sprites/EffectSurfaces.h"

#include "graphics/ImageLimits.h"
#include "graphics/Q_Draw.h"
#include "graphics/graphicFactoryInter.h"
#include "graphics/q_Impl.h"

namespace morvek {

TARGBColor32BufRef SurfacePixels(AbstractSurface& Surface) {
    TARGBColor32BufRef view;
    Surface.GetCanvas().GetBufRef(view);
    return view;
}

bool SizeCache(AbstractSurface& Surface, int32_t Width, int32_t Height) {
    // The product is taken in 64 bits so that two large sides cannot wrap before they are compared
    // with kMaxImagePixels.
    const bool fits = Width > 0 && Height > 0 && Width <= kMaxImageSide && Height <= kMaxImageSide &&
                      int64_t(Width) * Height <= kMaxImagePixels;
    if (!fits) Width = Height = 0;
    // A VQSurface sizes and clears its pixel buffer in one call. Other surfaces are sized first
    // and cleared only when the size fits.
    if (auto* q = dynamic_cast<VQSurface*>(&Surface)) {
        q->Pixels->SetSizeAndClear(Width, Height);
    } else {
        Surface.SetWidth(Width);
        Surface.SetHeight(Height);
        if (fits) Surface.GetCanvas().Clear(0, false);
    }
    return fits;
}

std::unique_ptr<AbstractSurface> NewCacheSurface() {
    std::unique_ptr<AbstractSurface> surface = GetGraphicFactory().CreateSurface();
    surface->SetTransparent(true);
    return surface;
}

void CopyPixels(AbstractSurface& Dest, AbstractSurface* Source) {
    if (Source == nullptr || Source->IsEmpty()) {
        SizeCache(Dest, 0, 0);
        return;
    }
    // A source beyond the limits leaves Dest empty and nothing is copied.
    if (!SizeCache(Dest, Source->GetWidth(), Source->GetHeight())) return;
    BlitImage(SurfacePixels(Dest), 0, 0, SurfacePixels(*Source));
}

}  // namespace morvek
