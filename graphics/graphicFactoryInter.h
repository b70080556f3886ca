#pragma once

#include <memory>
#include <memory_resource>

#include "foundation/Rect.h"
#include "graphics/q_Impl.h"

namespace morvek {

// Creates every surface; callers own what they get.
class AbstractGraphicFactory {
public:
    virtual ~AbstractGraphicFactory() = default;

    virtual std::unique_ptr<AbstractSurface> CreateSurface() = 0;
    // As CreateSurface, in one allocation from the storage given, for a holder of many that frees
    // it there (its destructor run, then the block given back); null where this factory does not.
    virtual AbstractSurface* CreateSurfaceIn(std::pmr::memory_resource& storage);
    // A rectangle view of the source, sharing its pixels.
    virtual std::unique_ptr<VConstPixelsSurface> CreateView(AbstractSurface& source, const TRect& rect);
    // A surface drawing straight into the rectangle of the source's pixels, with its transparency.
    // It must not outlive the source, nor a resize of it.
    virtual std::unique_ptr<VQSurface> CreateSubSurface(AbstractSurface& source, const TRect& rect);
};

class VQFactory : public AbstractGraphicFactory {
public:
    // A VQSurface with pixels of its own.
    std::unique_ptr<AbstractSurface> CreateSurface() override;
    AbstractSurface* CreateSurfaceIn(std::pmr::memory_resource& storage) override;
};

// The process's one factory, made on first use.
AbstractGraphicFactory& GetGraphicFactory();

}  // namespace morvek
