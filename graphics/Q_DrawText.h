#pragma once

#include <cstdint>
#include <string>

#include "foundation/Method.h"
#include "foundation/Q_Types.h"
#include "foundation/Rect.h"
#include "graphics/Q_DrawTextCache.h"

namespace morvek {

// Bits of TQFont::Align and of DrawTextAligned's flags; text is always centred vertically.
inline constexpr int32_t kAlignCenter = 1;
inline constexpr int32_t kAlignRight = 2;

// The font of a text renderer. Every setter stores only a different value and then fires OnChange.
class TQFont {
public:
    using ChangeEvent = Method<void(TQFont*)>;

    const std::string& Name() const { return name_; }
    int32_t Size() const { return size_; }
    uint8_t Style() const { return style_; }  // bits of platform::GlyphFont::Style
    TARGBColor32 Color() const { return color_; }
    int32_t Align() const { return align_; }
    bool Antialias() const { return antialias_; }

    void SetName(const std::string& name);
    void SetSize(int32_t size);
    void SetStyle(uint8_t style);
    void SetColor(TARGBColor32 color);
    void SetAlign(int32_t align);
    void SetAntialias(bool antialias);

    // Name (case-sensitive), size, colour, style and antialias; Align is not compared.
    bool Equals(const TQFont& other) const;
    // Copies the five compared fields when the fonts differ, then fires OnChange once.
    void Assign(const TQFont& other);

    // The glyph cache's key for this font.
    TCharKey Key() const { return {name_, size_, style_, antialias_}; }

    ChangeEvent OnChange;

private:
    template <typename T>
    void Store(T& field, const T& value);
    void Changed();

    std::string name_ = "宋体";
    int32_t size_ = 11;
    uint8_t style_ = 0;
    TARGBColor32 color_ = 0xFFACFF8C;
    int32_t align_ = 0;
    bool antialias_ = true;
};

// A text and its font, drawn and measured through the process-wide glyph cache.
class TQTextBuf {
public:
    std::string Text;  // GBK
    TQFont Font;

    // Copies the glyphs' coverage as alpha of the colour when transparent, else blends them.
    void DrawTo(const TARGBColor32BufRef& view, int32_t x, int32_t y, bool transparent, TARGBColor32 color);
    // The sum of the glyph widths and the height of the last glyph; 0 x 0 for an empty text.
    void TextExtent(int32_t& width, int32_t& height);
};

// The text operations of a pixel surface.
class TDrawText {
public:
    void SetText(const std::string& text) { buf_.Text = text; }
    // (x, y) in the view's coordinates; nothing outside clip is touched.
    void DrawTextClipped(const TARGBColor32BufRef& view, int32_t x, int32_t y, bool transparent,
                         const std::string& text, const TRect& clip);
    void TextOut(const TARGBColor32BufRef& view, int32_t x, int32_t y, bool transparent, const std::string& text);
    // Flags: kAlignCenter, kAlignRight (stored in the font's Align); drawn clipped to rect.
    void DrawTextAligned(const TARGBColor32BufRef& view, const TRect& rect, bool transparent, const std::string& text,
                         int32_t flags);
    TQFont& Font() { return buf_.Font; }
    void TextExtent(const std::string& text, int32_t& width, int32_t& height);
    void AssignFont(const TQFont& font) { buf_.Font.Assign(font); }

private:
    TQTextBuf buf_;
};

}  // namespace morvek
