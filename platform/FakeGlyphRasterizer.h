#pragma once

#include <unordered_map>
#include <vector>

#include "platform/GlyphRasterizer.h"

namespace morvek::platform {

// A rasterizer for tests: fixed widths, a coverage pattern that names the character and the
// column within it (so a glyph cut at the wrong edge shows), and a log of every run.
class FakeGlyphRasterizer final : public IGlyphRasterizer {
public:
    struct Call {
        GlyphFont Font;
        std::u16string Run;
    };

    int ScreenDpi() const override { return dpi_; }
    void RenderRun(const GlyphFont& font, std::u16string_view run, GlyphRun& out) override;

    void SetScreenDpi(int dpi) { dpi_ = dpi; }
    void SetHeight(int height) { height_ = height; }
    // Widths default to 7 below U+0080 and 15 from there on.
    void SetWidth(char16_t c, int width) { widths_[c] = width; }
    int WidthOf(char16_t c) const;
    int Height() const { return height_; }

    // Coverage of (column, row) inside the cell of c: row 0 is blank, every other byte non-zero.
    static uint8_t Pattern(char16_t c, int column, int row);

    const std::vector<Call>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

private:
    int dpi_ = 96;
    int height_ = 12;
    std::unordered_map<char16_t, int> widths_;
    std::vector<Call> calls_;
};

}  // namespace morvek::platform
