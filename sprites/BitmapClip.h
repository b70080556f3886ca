#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/PropertyInterface.h"
#include "foundation/Rect.h"
#include "graphics/GraphicInter.h"
#include "graphics/graphicFactoryInter.h"

namespace morvek {

// The most frames one clip may cut its picture into.
constexpr int32_t kMaxClipFrames = 65536;

// A surface cut into Rows x Cols equal frames; frame i lies at column i mod Cols, row i div Cols.
// Frames are views on the surface, made on first request.
class VBitmapClip : public AbstractPropertyObject {
public:
    // With a new surface of the factory's, owned, and a grid of one frame.
    explicit VBitmapClip(AbstractGraphicFactory& factory = GetGraphicFactory());
    // Referring to a surface it does not own, with a grid of one frame.
    VBitmapClip(AbstractGraphicFactory& factory, AbstractSurface* surface);
    // Named, referring to a surface it does not own, cut into rows x cols at once (raising like SetGrid).
    VBitmapClip(AbstractGraphicFactory& factory, AbstractSurface* surface, const std::string& name, int32_t rows,
                int32_t cols);
    ~VBitmapClip() override;
    VBitmapClip(const VBitmapClip&) = delete;
    VBitmapClip& operator=(const VBitmapClip&) = delete;

    // With copy the clip keeps its own copy of the surface (pixels and name); without it refers to
    // the surface and frees one it owned. Then SetGrid. Raises like SetGrid, changing nothing.
    void SetSource(int32_t rows, int32_t cols, bool copy, AbstractSurface* surface);
    // Frame sizes are worked out again and every view is freed. Rows or Cols below 1, or more than
    // kMaxClipFrames frames, raise naming the clip and change nothing.
    void SetGrid(int32_t rows, int32_t cols);

    AbstractSurface* GetSurface() const { return Surface; }
    int32_t GetRows() const { return Rows; }
    int32_t GetCols() const { return Cols; }
    int32_t FrameCount() const { return Rows * Cols; }
    // These load an empty surface first (whole frames, Reload(Rows, Cols)).
    int32_t GetFrameWidth();
    int32_t GetFrameHeight();
    TRect FrameRect(int32_t index);
    // A view of the frame, owned by the clip; EListError outside 0..FrameCount-1.
    AbstractSurface* GetFrame(int32_t index);
    // A frame at its own size, or scaled into the rectangle; an index outside draws nothing.
    void DrawFrame(AbstractSurface& target, int32_t index, int32_t x, int32_t y, uint8_t alpha);
    void DrawFrameRect(AbstractSurface& target, int32_t index, const TRect& destRect, uint8_t alpha);

    // "名称", then "引用的表面", "分割行数", "分割列数", "宽度" and "高度".
    int GetPropertyCount() const override;
    std::string GetPropertyName(int index) const override;
    uint8_t GetPropertyKind(const std::string& property) const override;
    const std::type_info& GetPropertyClass(const std::string& property) const override;
    std::string GetPropertyValue(const std::string& property) const override;
    void SetPropertyValue(const std::string& property, const std::string& value) override;
    bool CheckPropertyValue(const std::string& property, const std::string& value) const override;

private:
    void EnsureFrameSize();
    bool ValidIndex(int32_t index) const { return index >= 0 && index < FrameCount(); }
    void CheckGrid(int32_t rows, int32_t cols) const;

    AbstractGraphicFactory& Factory;
    int32_t FrameWidth = 0;
    int32_t FrameHeight = 0;
    int32_t Cols = 1;
    int32_t Rows = 1;
    bool OwnsSurface = false;
    AbstractSurface* Surface = nullptr;
    // Sized to the grid at the first frame asked for: most clips of a description are never cut.
    std::vector<std::unique_ptr<VConstPixelsSurface>> Frames;
};

}  // namespace morvek
