#pragma once

// The 32-bit ARGB pixel surfaces under the drawing interface: one that owns its memory, a view on
// memory owned elsewhere, and the loader surface that reads every picture format.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Q_Types.h"
#include "foundation/Rect.h"

namespace morvek {

class TDrawText;
class TQFont;
class TGameFileReadStream;
class TVirtualFile;

class TAbstractPixelsSurface : public IARGBColor32Surface {
public:
    TAbstractPixelsSurface();
    TAbstractPixelsSurface(const TAbstractPixelsSurface&) = delete;
    TAbstractPixelsSurface& operator=(const TAbstractPixelsSurface&) = delete;
    virtual ~TAbstractPixelsSurface();

    // No bounds checks: callers stay inside 0 <= x < width, 0 <= y < height.
    TARGBColor32 GetPixel(int32_t x, int32_t y);
    void SetPixel(int32_t x, int32_t y, TARGBColor32 value);
    int32_t GetHeight() { return GetBufRef().Height; }
    int32_t GetWidth() { return GetBufRef().Width; }

    virtual void LoadFromFile(const std::string& fileName, bool transparent) = 0;
    // SetSize to the source's size, then a copy of every pixel.
    virtual void AssignBuf(const TARGBColor32BufRef& source);
    // Keeps the old content at the top left and fills the rest with 0.
    virtual void Resize(int32_t width, int32_t height) = 0;
    virtual void SetSizeAndClear(int32_t width, int32_t height);

    // Text in the font's colour on the surface's own pixels, through a renderer made on first use.
    TQFont& GetFont();
    void AssignFont(const TQFont& font);
    void DrawTextClipped(int32_t x, int32_t y, const TRect& clip, const std::string& text, bool transparent);
    void TextOut(int32_t x, int32_t y, const std::string& text, bool transparent);
    void DrawTextAligned(const TRect& rect, const std::string& text, int32_t flags, bool transparent);
    void TextExtent(const std::string& text, int32_t& width, int32_t& height);

private:
    TDrawText& Text();

    std::unique_ptr<TDrawText> drawText_;
};

// Owns its pixels: top-down rows, pitch = width x 4.
class TPixelsSurface : public TAbstractPixelsSurface {
public:
    TARGBColor32BufRef GetBufRef() override;
    // To the same pixel count the buffer stays and is reinterpreted; otherwise a zeroed one.
    void SetSize(int32_t width, int32_t height) override;
    void Resize(int32_t width, int32_t height) override;
    // ".kq" through LoadKqImage, anything else through a TBmpSurface.
    void LoadFromFile(const std::string& fileName, bool transparent) override;

    // Exchanges the pixels of two surfaces: how a finished load is committed.
    void SwapPixels(TPixelsSurface& other) noexcept;

private:
    std::vector<TARGBColor32> pixels_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// A view on pixels owned elsewhere; it changes neither their size nor their owner.
class TPixelsSurfaceRef : public TAbstractPixelsSurface {
public:
    explicit TPixelsSurfaceRef(const TARGBColor32BufRef& view) : view_(view) {}

    TARGBColor32BufRef GetBufRef() override { return view_; }
    void SetSize(int32_t, int32_t) override {}
    void Resize(int32_t, int32_t) override {}
    void SetSizeAndClear(int32_t, int32_t) override {}
    void AssignBuf(const TARGBColor32BufRef&) override {}
    void LoadFromFile(const std::string&, bool) override {}

private:
    TARGBColor32BufRef view_;
};

// The loader surface (and later the screen's back buffer): a top-down ARGB buffer whose SetSize
// keeps the content, as Resize does.
class TBmpSurface : public TPixelsSurface {
public:
    void SetSize(int32_t width, int32_t height) override { Resize(width, height); }
    // By extension: .kq/.kqe, .png, .jpg/.jpeg, .gif, else BMP. A failed load leaves the surface as
    // it was.
    void LoadFromFile(const std::string& fileName, bool transparent) override;
};

// The alpha rule of the loaders: not transparent, every pixel opaque; transparent, alpha 0 exactly
// where red, green and blue equal the top-left pixel's, 255 elsewhere.
void ApplyAlphaRule(const TARGBColor32BufRef& view, bool transparent);
// Alpha 0 where red, green and blue equal the key's, 255 elsewhere.
void ApplyColorKey(const TARGBColor32BufRef& view, TARGBColor32 key);

// The extension after the last dot of the last path component, dot included, in ASCII lower case.
std::string LowerExtension(const std::string& fileName);

// A picture's bytes, from the mounted packages when they hold the name, else from the disk. An entry
// the packages hold but cannot open raises "packge open file fail!".
std::unique_ptr<TGameFileReadStream> OpenPictureFile(const std::string& fileName);
// The packaged half of OpenPictureFile: the entry opened through entry, or that error.
std::unique_ptr<TGameFileReadStream> OpenPackagedPicture(TVirtualFile& entry, const std::string& fileName);

// Loads a .kqe picture, or else a .kq one, into any surface; on failure the surface is unchanged.
void LoadKqImage(IARGBColor32Surface& target, const std::string& fileName);

}  // namespace morvek
