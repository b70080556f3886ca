#pragma once

// The drawing interface every sprite uses: a named, lazily loaded picture with a transparency flag,
// a UI-scaling flag and a group alpha, and the canvas that draws on it.

#include <cstdint>
#include <string>

#include "foundation/PropertyInterface.h"
#include "foundation/Q_Types.h"
#include "foundation/Rect.h"
#include "foundation/unitInter.h"

namespace morvek {

class AbstractCanvas;
class TQFont;

class AbstractSurface : public AbstractPropertyObject {
public:
    AbstractSurface() = default;
    AbstractSurface(const AbstractSurface&) = delete;
    AbstractSurface& operator=(const AbstractSurface&) = delete;

    virtual void Assign(AbstractSurface& source) = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual void SetWidth(int32_t value) = 0;
    virtual void SetHeight(int32_t value) = 0;
    virtual bool IsView() { return false; }
    virtual void SetTransparent(bool value) { Transparent = value; }
    virtual bool IsTransparent() { return Transparent; }
    // True when (x, y) lies on the surface and its alpha is above minAlpha.
    virtual bool IsOpaqueAt(int32_t x, int32_t y, uint8_t minAlpha) = 0;
    virtual void LoadFromFile(const std::string& fileName, int32_t rows, int32_t cols) = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;
    virtual AbstractCanvas& GetCanvas() = 0;

    bool IsEmpty() { return GetWidth() == 0 || GetHeight() == 0; }
    void Clear();
    void Reload(int32_t rows, int32_t cols) { LoadFromFile(FileName, rows, cols); }
    // Stores the name; a surface that holds a picture loads it again at once (one frame).
    void SetFileName(const std::string& value);
    void SetAliasName(const std::string& value) { AliasName = value; }

    // "名称", then "是否透明", "图片文件名", "宽度" and "高度".
    int GetPropertyCount() const override;
    std::string GetPropertyName(int index) const override;
    uint8_t GetPropertyKind(const std::string& property) const override;
    std::string GetPropertyValue(const std::string& property) const override;
    void SetPropertyValue(const std::string& property, const std::string& value) override;
    bool CheckPropertyValue(const std::string& property, const std::string& value) const override;

    std::string FileName;
    std::string AliasName;  // the second name a surface list may give it
    bool Transparent = false;
    bool Scalable = true;  // follows the UI scale when loaded
    float Alpha = 1.0f;    // group alpha: every alpha drawn on the surface is multiplied by it
};

// Drawing operations in the surface's pixel coordinates. Alphas are bytes, colours ARGB, rectangles
// exclusive of Right and Bottom.
class AbstractCanvas : public VObject {
public:
    virtual void TextOut(int32_t x, int32_t y, const std::string& text, TARGBColor32 color) = 0;
    virtual void TextOutClipped(int32_t x, int32_t y, const TRect& clip, const std::string& text,
                                TARGBColor32 color) = 0;
    // Flags: bit 0 centred, bit 1 right-aligned; always centred vertically.
    virtual void DrawText(const TRect& rect, int32_t flags, const std::string& text, TARGBColor32 color) = 0;
    virtual TQFont& GetFont() = 0;
    virtual void SetFont(const TQFont& font) = 0;
    virtual void Draw(AbstractSurface& source, int32_t x, int32_t y, uint8_t alpha) = 0;
    // Scaled when the rectangles differ in size.
    virtual void DrawRect(AbstractSurface& source, const TRect& sourceRect, const TRect& destRect, uint8_t alpha) = 0;
    // The target becomes this surface turned; it is sized first.
    virtual void RotateRightTo(AbstractSurface& target) = 0;
    virtual void Rotate180To(AbstractSurface& target) = 0;
    virtual void RotateLeftTo(AbstractSurface& target) = 0;
    virtual void Clear(TARGBColor32 color, bool blend) = 0;
    virtual void FillRect(const TRect& rect, TARGBColor32 color, bool blend) = 0;
    // One pixel wide, both end points included.
    virtual void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TARGBColor32 color) = 0;
    // Raised for depth >= 1, sunken below.
    virtual void Bevel(const TRect& rect, int32_t depth) = 0;
    virtual void TextExtent(const std::string& text, int32_t& width, int32_t& height) = 0;
    // The whole pixel buffer; all zero here.
    virtual void GetBufRef(TARGBColor32BufRef& out);
    // GetBufRef clipped to the rectangle.
    virtual void GetSubBufRef(const TRect& rect, TARGBColor32BufRef& out);
    virtual void DrawAdd(AbstractSurface&, int32_t, int32_t, uint8_t) {}
    virtual void DrawAddRect(AbstractSurface&, const TRect&, const TRect&, uint8_t) {}
    // The source's channels multiplied by the colour's.
    virtual void DrawModulated(AbstractSurface&, int32_t, int32_t, TARGBColor32, bool) {}
    virtual void DrawModulatedRect(AbstractSurface&, const TRect&, const TRect&, TARGBColor32, bool) {}
    // A fill that always blends.
    virtual void BlendRect(const TRect&, TARGBColor32) {}
};

// The surface's whole pixel buffer (all zero for a recording view).
inline TARGBColor32BufRef ViewOf(AbstractSurface& surface) {
    TARGBColor32BufRef view;
    surface.GetCanvas().GetBufRef(view);
    return view;
}

}  // namespace morvek
