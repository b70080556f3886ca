/*
 * Surfaces expose their pixels through the GetBufRef view, so the same code serves owned buffers
 * and borrowed ones. Loads decode into a temporary surface and commit with SwapPixels or a final
 * CopyInto, which leaves the target untouched when a decoder throws. The extension picks the
 * decoder; .kq/.kqe bytes are tried as .kqe first and fall back to the run-length reader. Text
 * drawing goes through one renderer per surface, created on first use.
 */
#include "graphics/Q_PixelsBuf.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>

#include "foundation/Exception.h"
#include "foundation/VirtualFileSystem.h"
#include "graphics/GifReader.h"
#include "graphics/JpegReader.h"
#include "graphics/Q_Blend.h"
#include "graphics/Q_BmpOfPkg.h"
#include "graphics/Q_DrawText.h"
#include "graphics/Q_PngOfPkg.h"
#include "graphics/Q_RLE.h"
#include "graphics/Q_Stream.h"
#include "graphics/kqeReader.h"

namespace morvek {
namespace {

uint32_t* Row(const TARGBColor32BufRef& view, int32_t y) { return PixelAddr32(view, 0, y); }

// Sizes target to the source and copies every row.
void CopyInto(IARGBColor32Surface& target, const TARGBColor32BufRef& source) {
    target.SetSize(source.Width, source.Height);
    const TARGBColor32BufRef view = target.GetBufRef();
    // This relies on SetSize having made the target at least as large as the source, because rows
    // are indexed by the source's width and height.
    for (int32_t y = 0; y < source.Height; ++y) CopyRow32(Row(view, y), Row(source, y), source.Width);
}

// The .kqe decoder on the bytes: false when they are not a .kqe picture it can decode.
bool DecodeKqe(const uint8_t* first, const uint8_t* last, TPixelsSurface& picture) {
    TKqeInfo info;
    // A false return here makes LoadKqImage fall back to the .kq reader.
    if (!ReadKqeHeader(first, last, info) || !CheckKqeSizes(info)) return false;
    picture.SetSize(info.Width, info.Height);  // a new surface: zero-filled
    // The decoder writes every scratch byte it reads first: no need to clear it.
    const auto scratch = std::make_unique_for_overwrite<uint8_t[]>(info.ScratchSize);
    const TARGBColor32BufRef view = picture.GetBufRef();
    const TKqeTarget target{reinterpret_cast<uint32_t*>(view.Bits), view.Width, view.Height, view.Pitch,
                            kKqeFormatArgb32};
    return DecodeKqeImage(first, last, target, scratch.get(), scratch.get() + info.ScratchSize);
}

}  // namespace

// ---- TAbstractPixelsSurface ----------------------------------------------------------------------

TAbstractPixelsSurface::TAbstractPixelsSurface() = default;
TAbstractPixelsSurface::~TAbstractPixelsSurface() = default;

TARGBColor32 TAbstractPixelsSurface::GetPixel(int32_t x, int32_t y) {
    const TARGBColor32BufRef view = GetBufRef();
    assert(x >= 0 && x < view.Width && y >= 0 && y < view.Height);
    return GetPixel32(view, x, y);
}

void TAbstractPixelsSurface::SetPixel(int32_t x, int32_t y, TARGBColor32 value) {
    const TARGBColor32BufRef view = GetBufRef();
    assert(x >= 0 && x < view.Width && y >= 0 && y < view.Height);
    SetPixel32(view, x, y, value);
}

void TAbstractPixelsSurface::AssignBuf(const TARGBColor32BufRef& source) { CopyInto(*this, source); }

void TAbstractPixelsSurface::SetSizeAndClear(int32_t width, int32_t height) {
    SetSize(width, height);
    const TARGBColor32BufRef view = GetBufRef();
    // A surface 0 wide or 0 high holds no memory: its rows are null and there is nothing to clear.
    if (view.Width <= 0 || view.Height <= 0) return;
    // Each row is cleared from its own start, so only Width*4 bytes per row are zeroed and any
    // pitch beyond that is left alone.
    for (int32_t y = 0; y < view.Height; ++y) std::memset(Row(view, y), 0, size_t(view.Width) * 4);
}

TDrawText& TAbstractPixelsSurface::Text() {
    // The renderer is created on the first text call, GetFont included, and then lives as long as
    // the surface.
    if (!drawText_) drawText_ = std::make_unique<TDrawText>();
    return *drawText_;
}

TQFont& TAbstractPixelsSurface::GetFont() { return Text().Font(); }

void TAbstractPixelsSurface::AssignFont(const TQFont& font) { Text().AssignFont(font); }

void TAbstractPixelsSurface::DrawTextClipped(int32_t x, int32_t y, const TRect& clip, const std::string& text,
                                             bool transparent) {
    Text().DrawTextClipped(GetBufRef(), x, y, transparent, text, clip);
}

void TAbstractPixelsSurface::TextOut(int32_t x, int32_t y, const std::string& text, bool transparent) {
    Text().TextOut(GetBufRef(), x, y, transparent, text);
}

void TAbstractPixelsSurface::DrawTextAligned(const TRect& rect, const std::string& text, int32_t flags,
                                             bool transparent) {
    Text().DrawTextAligned(GetBufRef(), rect, transparent, text, flags);
}

void TAbstractPixelsSurface::TextExtent(const std::string& text, int32_t& width, int32_t& height) {
    Text().TextExtent(text, width, height);
}

// ---- TPixelsSurface ------------------------------------------------------------------------------

TARGBColor32BufRef TPixelsSurface::GetBufRef() {
    // Pitch is width*4 bytes. For an empty surface the view holds the vector's data pointer, which
    // may be null.
    return {reinterpret_cast<uint8_t*>(pixels_.data()), width_ * 4, width_, height_};
}

void TPixelsSurface::SetSize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The buffer is replaced only when the pixel count changes. Going from 4x2 to 2x4 keeps the
    // eight pixels and reinterprets them as new rows; going from 4x2 to 3x3 gives nine zeroed
    // pixels. Negative sizes count as 0.
    if (int64_t(width) * height != int64_t(width_) * height_)
        std::vector<TARGBColor32>(size_t(width) * height).swap(pixels_);
    width_ = width;
    height_ = height;
}

void TPixelsSurface::Resize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // An unchanged size keeps the pixels without copying them.
    if (width == width_ && height == height_) return;
    TPixelsSurface resized;
    resized.SetSize(width, height);
    const TARGBColor32BufRef from = GetBufRef();
    const TARGBColor32BufRef to = resized.GetBufRef();
    // Only the overlap is copied. Going from 4x3 to 2x5 copies two columns of three rows, and rows
    // 3 and 4 stay zero from SetSize.
    for (int32_t y = 0; y < std::min(height, height_); ++y)
        CopyRow32(Row(to, y), Row(from, y), std::min(width, width_));
    // The old buffer moves into resized and is freed when resized goes out of scope.
    SwapPixels(resized);
}

void TPixelsSurface::LoadFromFile(const std::string& fileName, bool transparent) {
    // Only the exact extension .kq bypasses the loader surface, and transparent is then not
    // applied. A .kqe file reaches LoadKqImage through TBmpSurface instead.
    if (LowerExtension(fileName) == ".kq") {
        LoadKqImage(*this, fileName);
        return;
    }
    TBmpSurface picture;
    // The file is loaded into a temporary, so a throw leaves this surface as it was.
    picture.LoadFromFile(fileName, transparent);
    SwapPixels(picture);
}

void TPixelsSurface::SwapPixels(TPixelsSurface& other) noexcept {
    pixels_.swap(other.pixels_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
}

// ---- TBmpSurface ---------------------------------------------------------------------------------

void TBmpSurface::LoadFromFile(const std::string& fileName, bool transparent) {
    const std::string ext = LowerExtension(fileName);
    TBmpSurface picture;
    if (ext == ".kq" || ext == ".kqe") {
        LoadKqImage(picture, fileName);  // the picture's own alpha stays
    } else if (ext == ".png") {
        LoadPngIntoBmpSurface(picture, fileName, transparent);
    } else {
        if (ext == ".jpg" || ext == ".jpeg")
            LoadJpegIntoBmpSurface(picture, fileName);
        else if (ext == ".gif")
            LoadGifIntoBmpSurface(picture, fileName);
        else
            LoadBmpIntoSurface(picture, fileName);
        ApplyAlphaRule(picture.GetBufRef(), transparent);
    }
    SwapPixels(picture);
}

// ---- Loading -------------------------------------------------------------------------------------

std::string LowerExtension(const std::string& fileName) {
    // The last of '.', '\' and '/' is found; when it is a separator, the last component has no
    // dot. "Dir.v2/Pic" gives "", "Pic.PNG" gives ".png", and "a." gives ".".
    const size_t dot = fileName.find_last_of(".\\/");
    if (dot == std::string::npos || fileName[dot] != '.') return {};
    std::string ext = fileName.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

void ApplyColorKey(const TARGBColor32BufRef& view, TARGBColor32 key) {
    for (int32_t y = 0; y < view.Height; ++y) ColorKeyToAlpha(Row(view, y), key, view.Width);
}

void ApplyAlphaRule(const TARGBColor32BufRef& view, bool transparent) {
    if (!transparent) {
        for (int32_t y = 0; y < view.Height; ++y) SetAlphaRow(Row(view, y), 255, view.Width);
    } else if (view.Width > 0 && view.Height > 0) {
        ApplyColorKey(view, GetPixel32(view, 0, 0));
    }
}

std::unique_ptr<TGameFileReadStream> OpenPictureFile(const std::string& fileName) {
    // Names the packages do not hold are opened from disk.
    if (!FileExistsInPackages(fileName)) return std::make_unique<TGameFileReadStream>(fileName);
    TVirtualFile entry;
    return OpenPackagedPicture(entry, fileName);
}

std::unique_ptr<TGameFileReadStream> OpenPackagedPicture(TVirtualFile& entry, const std::string& fileName) {
    if (!entry.Open(fileName)) throw Exception("packge open file fail!");
    return std::make_unique<TGameFileReadStream>(entry);
}

void LoadKqImage(IARGBColor32Surface& target, const std::string& fileName) {
    const std::unique_ptr<TGameFileReadStream> stream = OpenPictureFile(fileName);
    // The whole file is treated as the contiguous range from first to first + Size.
    const uint8_t* first = stream->PointerAt(0);
    TPixelsSurface picture;
    if (!DecodeKqe(first, first + stream->Size(), picture)) {
        // Not a .kqe picture, or a damaged one: the .kq reader decides, and raises for a bad file.
        TRLEPixelsBuf rle;
        rle.LoadFromStream(*stream);
        // The clear is needed because SetSize keeps the buffer when the pixel count matches.
        // Without it, pixels left by a failed .kqe decode could remain wherever the .kq picture
        // draws nothing.
        picture.SetSizeAndClear(rle.Width, rle.Height);
        rle.DrawTo(picture.GetBufRef(), 0, 0);
    }
    // The target is written only after a full decode, so a throw before this point leaves it
    // unchanged.
    CopyInto(target, picture.GetBufRef());
}

}  // namespace morvek
