/*
 * Lays a GBK text out glyph by glyph through the process-wide glyph cache, each glyph drawn at the
 * running x and x then moved on by its width. TQFont holds the settings and fires OnChange only
 * when one really changes. TDrawText owns one TQTextBuf and stores the text into it before every
 * draw or measure, so the buffer always holds the last text handled. A glyph view from the cache
 * is drawn before the next glyph is asked for, because the cache may free it on its next call.
 */
#include "graphics/Q_DrawText.h"

#include "graphics/Q_Draw.h"
#include "platform/CodePage.h"

namespace morvek {
namespace {

// Calls visit(glyph view) for every character of the GBK text, after making the whole text
// resident in one go. A view lives only until the next call of the cache, so each is used at once.
// This is PrepareText and GetCharImage with the key scaled once for the whole text.
template <typename Visit>
void ForEachGlyph(const std::string& text, const TCharKey& key, Visit visit) {
    // An empty text returns before any conversion or cache call, so it also causes no purge.
    if (text.empty()) return;
    const std::u16string chars = platform::GbkToUtf16(text);
    TDrawTextCache& cache = DrawTextCache();
    const TCharKey scaled = cache.ScaleCharKey(key);
    // Rendering every missing glyph first lets them share a few runs, rather than one render for
    // each miss that GetGlyph would otherwise make.
    cache.AddGlyphs(scaled, chars);
    for (const char16_t c : chars) {
        TPixelsBufRef glyph;
        cache.GetGlyph(scaled, c, glyph);
        visit(glyph);
    }
}

}  // namespace

template <typename T>
void TQFont::Store(T& field, const T& value) {
    // Setting a value equal to the current one fires no OnChange.
    if (field == value) return;
    field = value;
    Changed();
}

void TQFont::Changed() {
    // With no handler bound, a change is only stored.
    if (OnChange) OnChange(this);
}

void TQFont::SetName(const std::string& name) { Store(name_, name); }
void TQFont::SetSize(int32_t size) { Store(size_, size); }
void TQFont::SetStyle(uint8_t style) { Store(style_, style); }
void TQFont::SetColor(TARGBColor32 color) { Store(color_, color); }
void TQFont::SetAlign(int32_t align) { Store(align_, align); }
void TQFont::SetAntialias(bool antialias) { Store(antialias_, antialias); }

bool TQFont::Equals(const TQFont& other) const {
    return name_ == other.name_ && size_ == other.size_ && color_ == other.color_ && style_ == other.style_ &&
           antialias_ == other.antialias_;
}

void TQFont::Assign(const TQFont& other) {
    // Align is not compared, so a font that differs only in Align leaves this one, and its Align,
    // as they are.
    if (Equals(other)) return;
    name_ = other.name_;
    size_ = other.size_;
    color_ = other.color_;
    style_ = other.style_;
    antialias_ = other.antialias_;
    Changed();
}

void TQTextBuf::DrawTo(const TARGBColor32BufRef& view, int32_t x, int32_t y, bool transparent, TARGBColor32 color) {
    ForEachGlyph(Text, Font.Key(), [&](const TPixelsBufRef& glyph) {
        if (transparent)
            DrawCoverageCopyAt(view, x, y, color, glyph);
        else
            DrawCoverageBlendAt(view, x, y, color, glyph);
        // No kerning: widths 6, 12 and 6 put the glyphs at x, x + 6 and x + 18.
        x += glyph.Width;
    });
}

void TQTextBuf::TextExtent(int32_t& width, int32_t& height) {
    DrawTextCache().TextExtent(Font.Key(), Text, width, height);
}

void TDrawText::DrawTextClipped(const TARGBColor32BufRef& view, int32_t x, int32_t y, bool transparent,
                                const std::string& text, const TRect& clip) {
    // Positions are the view's; the text is drawn into the clipped part, from its top-left.
    int32_t left = clip.Left, top = clip.Top, right = clip.Right, bottom = clip.Bottom;
    // A clip rectangle with nothing inside the view draws nothing.
    if (!ClipRect(view.Width, view.Height, left, top, right, bottom)) return;
    TARGBColor32BufRef part;
    SubBuf32(view, left, top, right, bottom, part);
    SetText(text);
    // The origin is moved into the part's coordinates: x = 50 with left = 20 draws at 30 in the
    // part, which is 50 in the view. The colour always comes from the font, not from the caller.
    buf_.DrawTo(part, x - left, y - top, transparent, buf_.Font.Color());
}

void TDrawText::TextOut(const TARGBColor32BufRef& view, int32_t x, int32_t y, bool transparent,
                        const std::string& text) {
    // The whole view is the clip.
    DrawTextClipped(view, x, y, transparent, text, {0, 0, view.Width, view.Height});
}

void TDrawText::DrawTextAligned(const TARGBColor32BufRef& view, const TRect& rect, bool transparent,
                                const std::string& text, int32_t flags) {
    int32_t width = 0, height = 0;
    TextExtent(text, width, height);
    int32_t x = rect.Left;
    // Rect width 100 and text width 40 give x = Left + 30; right alignment gives Right - 40. A
    // text wider than rect starts left of it and is cut by the clip.
    if ((flags & kAlignCenter) != 0)
        x = rect.Left + (rect.Width() - width) / 2;
    else if ((flags & kAlignRight) != 0)
        x = rect.Right - width;
    // Integer division: a height gap of 5 puts the text 2 pixels down.
    const int32_t y = rect.Top + (rect.Height() - height) / 2;
    // This can fire the font's OnChange when the flags differ from the stored Align.
    buf_.Font.SetAlign(flags);
    DrawTextClipped(view, x, y, transparent, text, rect);
}

void TDrawText::TextExtent(const std::string& text, int32_t& width, int32_t& height) {
    // Measuring replaces the buffer's text, so it holds this text afterwards.
    SetText(text);
    buf_.TextExtent(width, height);
}

}  // namespace morvek
