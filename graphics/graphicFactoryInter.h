#pragma once

#include <memory>

#include "foundation/Rect.h"
#include "graphics/q_Impl.h"

namespace morvek {

// Creates every surface; callers own what they get.
class AbstractGraphicFactory {
public:
    virtual ~AbstractGraphicFactory() = default;

    virtual std::unique_ptr<AbstractSurface> CreateSurface() = 0;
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
};

// The process's one factory, made on first use.
AbstractGraphicFactory& GetGraphicFactory();

}  // namespace morvek
