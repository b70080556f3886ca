/*
 * Implements the surface factory. Views and sub-surfaces share the pixels of their source.
 * VQFactory makes VQSurfaces with pixels of their own, either on the heap or placed in a memory
 * resource the caller gives. GetGraphicFactory hands out one function-local static VQFactory.
 */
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

AbstractSurface* AbstractGraphicFactory::CreateSurfaceIn(std::pmr::memory_resource&) { return nullptr; }

AbstractSurface* VQFactory::CreateSurfaceIn(std::pmr::memory_resource& storage) {
    void* place = storage.allocate(sizeof(VQSurface), alignof(VQSurface));
    try {
        return ::new (place) VQSurface();
    } catch (...) {
        // A constructor that throws leaves no object behind, so the raw block is handed back
        // before the exception goes on.
        storage.deallocate(place, sizeof(VQSurface), alignof(VQSurface));
        throw;
    }
}

AbstractGraphicFactory& GetGraphicFactory() {
    static VQFactory factory;
    return factory;
}

}  // namespace morvek
