#include "graphics/graphicFactoryInter.h"

namespace morvek {

std::unique_ptr<VConstPixelsSurface> AbstractGraphicFactory::CreateView(AbstractSurface& source, const TRect& rect) {
    return std::make_unique<VConstPixelsSurface>(source, rect);
}

std::unique_ptr<VQSurface> AbstractGraphicFactory::CreateSubSurface(AbstractSurface& source, const TRect& rect) {
    TARGBColor32BufRef part;
    source.GetCanvas().GetSubBufRef(rect, part);
    auto surface = std::make_unique<VQSurface>(new TPixelsSurfaceRef(part), true);
    surface->SetTransparent(source.IsTransparent());
    return surface;
}

std::unique_ptr<AbstractSurface> VQFactory::CreateSurface() { return std::make_unique<VQSurface>(); }

AbstractGraphicFactory& GetGraphicFactory() {
    static VQFactory factory;
    return factory;
}

}  // namespace morvek
