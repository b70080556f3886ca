#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvek::platform {

// Bits of GlyphFont::Style.
inline constexpr uint8_t kGlyphBold = 1;
inline constexpr uint8_t kGlyphItalic = 2;
inline constexpr uint8_t kGlyphUnderline = 4;
inline constexpr uint8_t kGlyphStrikeOut = 8;

struct GlyphFont {
    std::string Name;  // GBK bytes
    int Points = 0;
    uint8_t Style = 0;
    bool Antialias = true;
};

// One rendered run: every character in its own cell, side by side.
struct GlyphRun {
    int Width = 0;
    int Height = 0;
    std::vector<int> Edges;         // cumulative right edge of every character of the run
    std::vector<uint8_t> Coverage;  // Width x Height, rows top-down, 0 background, 255 full ink
};

// Renders runs of characters into 8-bit coverage, as the screen's text output did. Never throws.
class IGlyphRasterizer {
public:
    virtual ~IGlyphRasterizer() = default;
    // Pixels per logical inch of the screen the text is drawn for.
    virtual int ScreenDpi() const = 0;
    virtual void RenderRun(const GlyphFont& font, std::u16string_view run, GlyphRun& out) = 0;
};

// FreeType outlines of the face fontconfig matches for the font's name and style, with GDI-like
// metrics: em = points at 96 DPI, cell height = Windows ascent + descent, no kerning or shaping.
class FreeTypeGlyphRasterizer final : public IGlyphRasterizer {
public:
    FreeTypeGlyphRasterizer();
    ~FreeTypeGlyphRasterizer() override;
    FreeTypeGlyphRasterizer(const FreeTypeGlyphRasterizer&) = delete;
    FreeTypeGlyphRasterizer& operator=(const FreeTypeGlyphRasterizer&) = delete;

    int ScreenDpi() const override { return 96; }
    void RenderRun(const GlyphFont& font, std::u16string_view run, GlyphRun& out) override;

    // Family name of the face the font's characters come from ("" when none opens).
    std::string FaceFamily(const GlyphFont& font);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace morvek::platform
