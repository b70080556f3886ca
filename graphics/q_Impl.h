#pragma once

// The drawing interface over 32-bit pixel surfaces: VQSurface and its canvas, which applies the
// surface's group alpha to everything drawn, and the rectangle views whose canvas can record the
// rectangles drawing would touch instead of painting.

#include <memory>
#include <optional>
#include <string>

#include "foundation/Method.h"
#include "graphics/GraphicInter.h"
#include "graphics/Q_PixelsBuf.h"

namespace morvek {

class VQSurface;

class VQCanvas : public AbstractCanvas {
public:
    explicit VQCanvas(VQSurface& surface) : surface_(surface) {}

    void TextOut(int32_t x, int32_t y, const std::string& text, TARGBColor32 color) override;
    void TextOutClipped(int32_t x, int32_t y, const TRect& clip, const std::string& text, TARGBColor32 color) override;
    void DrawText(const TRect& rect, int32_t flags, const std::string& text, TARGBColor32 color) override;
    TQFont& GetFont() override;
    void SetFont(const TQFont& font) override;
    void Draw(AbstractSurface& source, int32_t x, int32_t y, uint8_t alpha) override;
    void DrawRect(AbstractSurface& source, const TRect& sourceRect, const TRect& destRect, uint8_t alpha) override;
    void RotateRightTo(AbstractSurface& target) override;
    void Rotate180To(AbstractSurface& target) override;
    void RotateLeftTo(AbstractSurface& target) override;
    void Clear(TARGBColor32 color, bool blend) override;
    void FillRect(const TRect& rect, TARGBColor32 color, bool blend) override;
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TARGBColor32 color) override;
    void Bevel(const TRect& rect, int32_t depth) override;
    void TextExtent(const std::string& text, int32_t& width, int32_t& height) override;
    void GetBufRef(TARGBColor32BufRef& out) override;
    void DrawAdd(AbstractSurface& source, int32_t x, int32_t y, uint8_t alpha) override;
    void DrawAddRect(AbstractSurface& source, const TRect& sourceRect, const TRect& destRect, uint8_t alpha) override;
    void DrawModulated(AbstractSurface& source, int32_t x, int32_t y, TARGBColor32 color, bool writeAlpha) override;
    void DrawModulatedRect(AbstractSurface& source, const TRect& sourceRect, const TRect& destRect, TARGBColor32 color,
                           bool writeAlpha) override;
    void BlendRect(const TRect& rect, TARGBColor32 color) override;

private:
    TARGBColor32BufRef View();
    // An alpha byte times the surface's Alpha, rounded half to even and kept within 0..255.
    uint8_t Scaled(uint8_t alpha) const;
    TARGBColor32 Scaled(TARGBColor32 color) const;
    // Sets the font colour for the text operations.
    TAbstractPixelsSurface& TextSurface(TARGBColor32 color);
    void Rotate(AbstractSurface& target, bool quarter,
                void (*turn)(const TARGBColor32BufRef&, const TARGBColor32BufRef&));

    VQSurface& surface_;
};

class VQSurface : public AbstractSurface {
public:
    // With no pixels given it makes and owns a TPixelsSurface.
    explicit VQSurface(TAbstractPixelsSurface* pixels = nullptr, bool ownsPixels = true);
    ~VQSurface() override;

    void Assign(AbstractSurface& source) override;
    int32_t GetWidth() override { return Pixels->GetWidth(); }
    int32_t GetHeight() override { return Pixels->GetHeight(); }
    // Resize with the other side unchanged: the content stays.
    void SetWidth(int32_t value) override { Pixels->Resize(value, GetHeight()); }
    void SetHeight(int32_t value) override { Pixels->Resize(GetWidth(), value); }
    bool IsOpaqueAt(int32_t x, int32_t y, uint8_t minAlpha) override;
    void LoadFromFile(const std::string& fileName, int32_t rows, int32_t cols) override;
    // Always PNG, whatever the extension.
    void SaveToFile(const std::string& fileName) override;
    AbstractCanvas& GetCanvas() override { return canvas_; }

    TAbstractPixelsSurface* Pixels;

private:
    bool ownsPixels_;
    // The pixels it makes itself live inside it: a surface is one allocation, not two.
    std::optional<TPixelsSurface> ownPixels_;
    VQCanvas canvas_;
};

// Loads a picture into pixels as VQSurface does: the pre-converted .kq file when one exists, and,
// for a scalable surface at a scale other than 1, each of the rows x cols frames resized to
// Trunc((side div frames) x scale + 0.4999) and the whole picture resampled into them.
void LoadScaledPicture(TAbstractPixelsSurface& pixels, const std::string& fileName, int32_t rows, int32_t cols,
                       bool transparent, bool scalable, long double scale);

class VConstPixelsSurface;

// A view's canvas. Without OnDraw it is a source only; with OnDraw every drawing operation reports
// the rectangle it would touch and paints nothing.
class VConstPixelsCanvas : public AbstractCanvas {
public:
    using TDrawEvent = Method<void(AbstractSurface*, const TRect&)>;

    explicit VConstPixelsCanvas(VConstPixelsSurface& surface) : surface_(surface) {}

    void TextOut(int32_t x, int32_t y, const std::string& text, TARGBColor32 color) override;
    void TextOutClipped(int32_t x, int32_t y, const TRect& clip, const std::string& text, TARGBColor32 color) override;
    void DrawText(const TRect& rect, int32_t flags, const std::string& text, TARGBColor32 color) override;
    TQFont& GetFont() override;
    void SetFont(const TQFont& font) override;
    void Draw(AbstractSurface& source, int32_t x, int32_t y, uint8_t alpha) override;
    void DrawRect(AbstractSurface& source, const TRect& sourceRect, const TRect& destRect, uint8_t alpha) override;
    void RotateRightTo(AbstractSurface& target) override;
    void Rotate180To(AbstractSurface& target) override;
    void RotateLeftTo(AbstractSurface& target) override;
    void Clear(TARGBColor32 color, bool blend) override;
    void FillRect(const TRect& rect, TARGBColor32 color, bool blend) override;
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TARGBColor32 color) override;
    void Bevel(const TRect& rect, int32_t depth) override;
    void TextExtent(const std::string& text, int32_t& width, int32_t& height) override;
    void GetBufRef(TARGBColor32BufRef& out) override;
    void GetSubBufRef(const TRect& rect, TARGBColor32BufRef& out) override;
    void DrawAdd(AbstractSurface& source, int32_t x, int32_t y, uint8_t alpha) override;
    void DrawAddRect(AbstractSurface& source, const TRect& sourceRect, const TRect& destRect, uint8_t alpha) override;
    void DrawModulated(AbstractSurface& source, int32_t x, int32_t y, TARGBColor32 color, bool writeAlpha) override;
    void DrawModulatedRect(AbstractSurface& source, const TRect& sourceRect, const TRect& destRect, TARGBColor32 color,
                           bool writeAlpha) override;
    void BlendRect(const TRect& rect, TARGBColor32 color) override;

    TDrawEvent OnDraw;

private:
    // Reports the rectangle when recording; an empty one of R = L and B = T is not reported.
    void Report(const TRect& rect);
    void ReportWhole();
    AbstractCanvas& SourceCanvas();

    VConstPixelsSurface& surface_;
};

// A rectangle of another surface, in that surface's coordinates, not clipped: its users keep it
// inside the source.
class VConstPixelsSurface : public AbstractSurface {
public:
    VConstPixelsSurface(AbstractSurface& source, const TRect& rect) : source_(&source), rect_(rect), canvas_(*this) {}

    void SetSource(AbstractSurface& source, const TRect& rect);
    AbstractSurface& Source() { return *source_; }
    const TRect& Rect() const { return rect_; }

    void Assign(AbstractSurface&) override {}
    int32_t GetWidth() override { return rect_.Width(); }
    int32_t GetHeight() override { return rect_.Height(); }
    void SetWidth(int32_t) override {}
    void SetHeight(int32_t) override {}
    bool IsView() override { return true; }
    void SetTransparent(bool) override {}
    bool IsTransparent() override { return source_->IsTransparent(); }
    bool IsOpaqueAt(int32_t x, int32_t y, uint8_t minAlpha) override;
    void LoadFromFile(const std::string&, int32_t, int32_t) override {}
    void SaveToFile(const std::string&) override {}
    AbstractCanvas& GetCanvas() override { return canvas_; }
    VConstPixelsCanvas& GetViewCanvas() { return canvas_; }

private:
    AbstractSurface* source_;
    TRect rect_;
    VConstPixelsCanvas canvas_;
};

}  // namespace morvek
