/*
 * Implements two kinds of surface. VQSurface owns or borrows a pixel surface and draws through
 * VQCanvas. VQCanvas scales every alpha by the surface's Alpha factor and, from the source's
 * transparency, picks a copy, weighted or alpha-blended routine. VConstPixelsSurface is a
 * rectangle view of another surface. Its VConstPixelsCanvas writes no pixels in its drawing calls;
 * when OnDraw is set, it reports the rectangle each call would touch, and it forwards fonts and
 * text measuring to the source's canvas. LoadScaledPicture loads pictures, preferring a
 * pre-converted file and scaling them frame by frame.
 */
#include "graphics/q_Impl.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/VirtualFileSystem.h"
#include "graphics/Q_Draw.h"
#include "graphics/Q_DrawText.h"
#include "graphics/Q_Graphic.h"
#include "graphics/Q_PngOfPkg.h"
#include "graphics/Q_RLE.h"
#include "graphics/ScreenScale.h"
#include "platform/Paths.h"

namespace morvek {
namespace {

// A relative name is taken from the working folder, which is the program's.
std::string FullPath(const std::string& fileName) {
    // A leading slash or backslash marks a name as absolute, and it is returned unchanged.
    if (!fileName.empty() && (fileName[0] == '/' || fileName[0] == '\\')) return fileName;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    // If the working folder cannot be read, the name goes on as given.
    return error ? fileName : folder.string() + "/" + fileName;
}

// Right and Bottom are the width and height, so they lie one past the last pixel.
TRect Whole(AbstractSurface& surface) { return {0, 0, surface.GetWidth(), surface.GetHeight()}; }

}  // namespace

// ---- VQCanvas ------------------------------------------------------------------------------------

TARGBColor32BufRef VQCanvas::View() { return surface_.Pixels->GetBufRef(); }

uint8_t VQCanvas::Scaled(uint8_t alpha) const {
    // Example: alpha 200 with a factor of 0.5 gives 100. In the default rounding mode nearbyint
    // rounds halves to even, so 5 × 0.5 = 2.5 gives 2.
    const double scaled = std::nearbyint(double(alpha) * double(surface_.Alpha));
    return uint8_t(std::clamp(scaled, 0.0, 255.0));
}

TARGBColor32 VQCanvas::Scaled(TARGBColor32 color) const {
    // Only the top byte changes. With a factor of 0.5, 0x80112233 becomes 0x40112233.
    return (color & 0x00FFFFFF) | uint32_t(Scaled(uint8_t(color >> 24))) << 24;
}

TAbstractPixelsSurface& VQCanvas::TextSurface(TARGBColor32 color) {
    // The colour is set on the pixel surface's shared font and stays there after the call.
    surface_.Pixels->GetFont().SetColor(Scaled(color));
    return *surface_.Pixels;
}

void VQCanvas::TextOut(int32_t x, int32_t y, const std::string& text, TARGBColor32 color) {
    TextSurface(color).TextOut(x, y, text, surface_.IsTransparent());
}

void VQCanvas::TextOutClipped(int32_t x, int32_t y, const TRect& clip, const std::string& text, TARGBColor32 color) {
    TextSurface(color).DrawTextClipped(x, y, clip, text, surface_.IsTransparent());
}

void VQCanvas::DrawText(const TRect& rect, int32_t flags, const std::string& text, TARGBColor32 color) {
    TextSurface(color).DrawTextAligned(rect, text, flags, surface_.IsTransparent());
}

TQFont& VQCanvas::GetFont() { return surface_.Pixels->GetFont(); }

void VQCanvas::SetFont(const TQFont& font) { surface_.Pixels->AssignFont(font); }

void VQCanvas::Draw(AbstractSurface& source, int32_t x, int32_t y, uint8_t alpha) {
    const uint8_t a = Scaled(alpha);
    if (a == 0) return;
    const TARGBColor32BufRef from = ViewOf(source);
    // A transparent source blends by its own alpha times a. An opaque source is copied when a is
    // 255 and weighted otherwise.
    if (source.IsTransparent())
        BlitBlendAlpha(View(), x, y, from, a);
    else if (a == 255)
        BlitImage(View(), x, y, from);
    else
        BlitWeight(View(), x, y, from, a);
}

void VQCanvas::DrawRect(AbstractSurface& source, const TRect& s, const TRect& d, uint8_t alpha) {
    const uint8_t a = Scaled(alpha);
    if (a == 0) return;
    const TARGBColor32BufRef from = ViewOf(source);
    // Same choice as Draw, with source rectangle s stretched onto destination d.
    if (source.IsTransparent())
        StretchBlendAlpha(View(), d.Left, d.Top, d.Right, d.Bottom, s.Left, s.Top, s.Right, s.Bottom, from, a);
    else if (a == 255)
        StretchCopy(View(), d.Left, d.Top, d.Right, d.Bottom, s.Left, s.Top, s.Right, s.Bottom, from);
    else
        StretchWeight(View(), d.Left, d.Top, d.Right, d.Bottom, s.Left, s.Top, s.Right, s.Bottom, from, a);
}

void VQCanvas::Rotate(AbstractSurface& target, bool quarter,
                      void (*turn)(const TARGBColor32BufRef&, const TARGBColor32BufRef&)) {
    const int32_t width = surface_.GetWidth(), height = surface_.GetHeight();
    // A quarter turn swaps the sides, so a 30×20 surface turned right gives a 20×30 target.
    target.SetWidth(quarter ? height : width);
    target.SetHeight(quarter ? width : height);
    // The target is resized before its view is taken, so the view covers the new size.
    turn(ViewOf(target), View());
}

void VQCanvas::RotateRightTo(AbstractSurface& target) { Rotate(target, true, RotateCopy90); }
void VQCanvas::Rotate180To(AbstractSurface& target) { Rotate(target, false, RotateCopy180); }
void VQCanvas::RotateLeftTo(AbstractSurface& target) { Rotate(target, true, RotateCopy270); }

void VQCanvas::Clear(TARGBColor32 color, bool blend) { FillRect(Whole(surface_), color, blend); }

void VQCanvas::FillRect(const TRect& rect, TARGBColor32 color, bool blend) {
    if (blend)
        FillRectBlend32(View(), rect.Left, rect.Top, rect.Right, rect.Bottom, Scaled(color));
    else
        FillRect32(View(), rect.Left, rect.Top, rect.Right, rect.Bottom, Scaled(color));
}

void VQCanvas::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TARGBColor32 color) {
    const TARGBColor32 c = Scaled(color);
    DrawLineAlpha(View(), x1, y1, x2, y2, c);
    // The line routine stops before its end point: a one-pixel segment adds it, blended alike.
    DrawLineAlpha(View(), x2, y2, x2 + 1, y2, c);
}

void VQCanvas::Bevel(const TRect& rect, int32_t depth) {
    // Right and Bottom lie one past the rectangle, so 0,0,10,10 gives Frame3D the corners 0,0 and
    // 9,9.
    Frame3D(View(), rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1, depth);
}

void VQCanvas::TextExtent(const std::string& text, int32_t& width, int32_t& height) {
    surface_.Pixels->TextExtent(text, width, height);
}

void VQCanvas::GetBufRef(TARGBColor32BufRef& out) { out = View(); }

void VQCanvas::DrawAdd(AbstractSurface& source, int32_t x, int32_t y, uint8_t alpha) {
    const uint8_t a = Scaled(alpha);
    if (a == 0) return;
    // Additive drawing also weighs by the source's own alpha when the source is transparent.
    if (source.IsTransparent())
        BlitAddAlphaSrcAlpha(View(), x, y, ViewOf(source), a);
    else
        BlitAddAlpha(View(), x, y, ViewOf(source), a);
}

void VQCanvas::DrawAddRect(AbstractSurface& source, const TRect& s, const TRect& d, uint8_t alpha) {
    const uint8_t a = Scaled(alpha);
    if (a == 0) return;
    const TARGBColor32BufRef from = ViewOf(source);
    if (source.IsTransparent())
        StretchAddAlphaSrcAlpha(View(), d.Left, d.Top, d.Right, d.Bottom, s.Left, s.Top, s.Right, s.Bottom, from, a);
    else
        StretchAddAlpha(View(), d.Left, d.Top, d.Right, d.Bottom, s.Left, s.Top, s.Right, s.Bottom, from, a);
}

void VQCanvas::DrawModulated(AbstractSurface& source, int32_t x, int32_t y, TARGBColor32 color, bool writeAlpha) {
    BlitTint(View(), x, y, ViewOf(source), Scaled(color), writeAlpha);
}

void VQCanvas::DrawModulatedRect(AbstractSurface& source, const TRect& s, const TRect& d, TARGBColor32 color, bool) {
    StretchTint(View(), d.Left, d.Top, d.Right, d.Bottom, s.Left, s.Top, s.Right, s.Bottom, ViewOf(source),
                Scaled(color));
}

void VQCanvas::BlendRect(const TRect& rect, TARGBColor32 color) {
    FillRectBlend32(View(), rect.Left, rect.Top, rect.Right, rect.Bottom, Scaled(color));
}

// ---- VQSurface -----------------------------------------------------------------------------------

VQSurface::VQSurface(TAbstractPixelsSurface* pixels, bool ownsPixels)
    : Pixels(pixels), ownsPixels_(pixels && ownsPixels), canvas_(*this) {
    // With no pixel surface given, the one held inside is used. ownsPixels_ stays false for it, so
    // the destructor leaves it alone.
    if (!Pixels) Pixels = &ownPixels_.emplace();
}

VQSurface::~VQSurface() {
    // Only a surface handed over with ownership is deleted, such as the reference made by
    // CreateSubSurface.
    if (ownsPixels_) delete Pixels;
}

void VQSurface::Assign(AbstractSurface& source) {
    FileName = source.FileName;
    Name = source.GetName();
    Transparent = source.IsTransparent();
    // The pixels come from the source's view through AssignBuf, along with FileName, name and
    // transparency; Scalable is not copied.
    Pixels->AssignBuf(ViewOf(source));
}

bool VQSurface::IsOpaqueAt(int32_t x, int32_t y, uint8_t minAlpha) {
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return false;
    // Alpha must be strictly above minAlpha, so with 0 any pixel whose alpha is not zero counts.
    // Points outside the surface are never opaque.
    return (Pixels->GetPixel(x, y) >> 24) > minAlpha;
}

void VQSurface::LoadFromFile(const std::string& fileName, int32_t rows, int32_t cols) {
    LoadScaledPicture(*Pixels, fileName, rows, cols, Transparent, Scalable, kScreenScale);
}

void VQSurface::SaveToFile(const std::string& fileName) { SavePngFromBmpSurface(*Pixels, fileName); }

void LoadScaledPicture(TAbstractPixelsSurface& pixels, const std::string& fileName, int32_t rows, int32_t cols,
                       bool transparent, bool scalable, long double scale) {
    std::string name = FullPath(fileName);
    // A picture converted ahead of time lies beside it as name_ext.kq (a .kq name stays itself).
    const std::string converted = RleFileName(name);
    // The converted file is looked up in the packages first, then on disk. If neither has it, the
    // original name stays.
    if (FileExistsInPackages(converted) || platform::Paths::FileExists(converted)) name = converted;
    // Without a real scale, or for a non-scalable picture, the picture is loaded straight into the
    // target.
    if (!scalable || !IsScaledBy(scale)) {
        pixels.LoadFromFile(name, transparent);
        return;
    }
    // Every frame gets the same whole size, so a clip of rows x cols frames stays aligned.
    TPixelsSurface picture;
    picture.LoadFromFile(name, transparent);
    // rows and cols below 1 count as 1, which keeps the divisions defined.
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    // Example: a 100-pixel-wide strip of 3 frames gives each frame 33 pixels before scaling,
    // dropping the leftover column. The width becomes 3 times the scaled 33.
    pixels.SetSize(cols * ScaleIntBy(picture.GetWidth() / cols, scale),
                   rows * ScaleIntBy(picture.GetHeight() / rows, scale));
    ScaleSurfaceBicubic(pixels, picture);
}

// ---- VConstPixelsCanvas --------------------------------------------------------------------------

AbstractCanvas& VConstPixelsCanvas::SourceCanvas() { return surface_.Source().GetCanvas(); }

void VConstPixelsCanvas::Report(const TRect& rect) {
    // The rectangle is dropped only when both sides are empty. Example: {5,5,5,9} is reported, but
    // {5,5,5,5} is not.
    if (OnDraw && !(rect.Right == rect.Left && rect.Bottom == rect.Top)) OnDraw(&surface_, rect);
}

void VConstPixelsCanvas::ReportWhole() { Report(Whole(surface_)); }

void VConstPixelsCanvas::TextOut(int32_t x, int32_t y, const std::string& text, TARGBColor32 color) {
    // Without a callback there is nothing to measure for, and text with zero alpha is not
    // reported.
    if (!OnDraw || (color >> 24) == 0) return;
    int32_t width = 0, height = 0;
    TextExtent(text, width, height);
    Report({x, y, x + width, y + height});
}

void VConstPixelsCanvas::TextOutClipped(int32_t x, int32_t y, const TRect& clip, const std::string& text,
                                        TARGBColor32 color) {
    if (!OnDraw || (color >> 24) == 0) return;
    int32_t width = 0, height = 0;
    TextExtent(text, width, height);
    // The text box is clipped to clip. Example: text at x 5 and 20 wide, with clip Left 10 and
    // Right 15, reports 10 to 15 across.
    Report({std::max(x, clip.Left), std::max(y, clip.Top), std::min(x + width, clip.Right),
            std::min(y + height, clip.Bottom)});
}

// Aligned text may land anywhere in the rectangle: the rectangle itself is reported.
void VConstPixelsCanvas::DrawText(const TRect& rect, int32_t, const std::string&, TARGBColor32 color) {
    if ((color >> 24) != 0) Report(rect);
}

// Font state belongs to the source canvas, so setting it here changes the source's text as well.
TQFont& VConstPixelsCanvas::GetFont() { return SourceCanvas().GetFont(); }

void VConstPixelsCanvas::SetFont(const TQFont& font) { SourceCanvas().SetFont(font); }

void VConstPixelsCanvas::Draw(AbstractSurface& source, int32_t x, int32_t y, uint8_t alpha) {
    // Only a zero alpha suppresses the report. The rectangle is the source's size placed at x, y.
    if (alpha > 0) Report({x, y, x + source.GetWidth(), y + source.GetHeight()});
}

void VConstPixelsCanvas::DrawRect(AbstractSurface&, const TRect&, const TRect& destRect, uint8_t alpha) {
    if (alpha > 0) Report(destRect);
}

void VConstPixelsCanvas::RotateRightTo(AbstractSurface&) { ReportWhole(); }
void VConstPixelsCanvas::Rotate180To(AbstractSurface&) { ReportWhole(); }
void VConstPixelsCanvas::RotateLeftTo(AbstractSurface&) { ReportWhole(); }
void VConstPixelsCanvas::Clear(TARGBColor32, bool) { ReportWhole(); }
void VConstPixelsCanvas::FillRect(const TRect& rect, TARGBColor32, bool) { Report(rect); }

void VConstPixelsCanvas::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TARGBColor32) {
    // The box includes both end points. Example: (5,9) to (2,3) reports 2,3,6,10.
    Report({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1});
}

void VConstPixelsCanvas::Bevel(const TRect& rect, int32_t) { Report(rect); }

void VConstPixelsCanvas::TextExtent(const std::string& text, int32_t& width, int32_t& height) {
    SourceCanvas().TextExtent(text, width, height);
}

void VConstPixelsCanvas::GetBufRef(TARGBColor32BufRef& out) {
    // With a callback, the whole view is reported and an empty reference is handed back instead of
    // pixels. Without one, the reference is the source's pixels inside the view's rectangle.
    if (OnDraw) {
        ReportWhole();
        out = {};
        return;
    }
    const TRect& rect = surface_.Rect();
    SourceCanvas().GetSubBufRef(rect, out);
}

void VConstPixelsCanvas::GetSubBufRef(const TRect& rect, TARGBColor32BufRef& out) {
    if (OnDraw) {
        Report(rect);
        out = {};
        return;
    }
    AbstractCanvas::GetSubBufRef(rect, out);
}

void VConstPixelsCanvas::DrawAdd(AbstractSurface& source, int32_t x, int32_t y, uint8_t alpha) {
    // Additive drawing covers the same rectangle as Draw, so it reports the same way.
    Draw(source, x, y, alpha);
}

void VConstPixelsCanvas::DrawAddRect(AbstractSurface& source, const TRect& sourceRect, const TRect& destRect,
                                     uint8_t alpha) {
    DrawRect(source, sourceRect, destRect, alpha);
}

void VConstPixelsCanvas::DrawModulated(AbstractSurface& source, int32_t x, int32_t y, TARGBColor32, bool) {
    // This is reported whatever the colour's alpha.
    Report({x, y, x + source.GetWidth(), y + source.GetHeight()});
}

void VConstPixelsCanvas::DrawModulatedRect(AbstractSurface&, const TRect&, const TRect& destRect, TARGBColor32, bool) {
    Report(destRect);
}

void VConstPixelsCanvas::BlendRect(const TRect& rect, TARGBColor32) { Report(rect); }

// ---- VConstPixelsSurface -------------------------------------------------------------------------

void VConstPixelsSurface::SetSource(AbstractSurface& source, const TRect& rect) {
    // Only a pointer is kept, so the source must outlive the view.
    source_ = &source;
    rect_ = rect;
}

bool VConstPixelsSurface::IsOpaqueAt(int32_t x, int32_t y, uint8_t minAlpha) {
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return false;
    // Coordinates shift by the view's corner. Example: with rect Left 10 and Top 20, point (3,4)
    // reads source pixel (13,24).
    return source_->IsOpaqueAt(x + rect_.Left, y + rect_.Top, minAlpha);
}

}  // namespace morvek
