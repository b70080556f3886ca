/*
 * Lays out a run of UTF-16 characters as fixed-width cells, filling each cell with a deterministic
 * pattern and logging every call.
 */
#include "platform/FakeGlyphRasterizer.h"

namespace morvek::platform {

int FakeGlyphRasterizer::WidthOf(char16_t c) const {
    const auto it = widths_.find(c);
    if (it != widths_.end()) return it->second;
    return c < 0x80 ? 7 : 15;
}

// The +1 keeps every byte below row 0 in 1..254. For example, 'A' (65) at column 0, row 1 gives
// 65*37+3 = 2408, and 2408 % 254 = 122, so the byte is 123.
uint8_t FakeGlyphRasterizer::Pattern(char16_t c, int column, int row) {
    if (row == 0) return 0;
    return static_cast<uint8_t>(1 + (c * 37u + static_cast<unsigned>(column) * 11u + static_cast<unsigned>(row) * 3u) %
                                        254u);
}

void FakeGlyphRasterizer::RenderRun(const GlyphFont& font, std::u16string_view run, GlyphRun& out) {
    calls_.push_back({font, std::u16string(run)});
    out.Edges.clear();
    int width = 0;
    // Edges holds each character's cumulative right edge. For "Ab" at the default width of 7 each,
    // that is 7 and 14, so Width is 14.
    for (const char16_t c : run) out.Edges.push_back(width += WidthOf(c));
    out.Width = width;
    out.Height = height_;
    out.Coverage.assign(static_cast<size_t>(width) * height_, 0);
    int left = 0;
    for (size_t i = 0; i < run.size(); ++i) {
        for (int y = 0; y < height_; ++y)
            for (int x = left; x < out.Edges[i]; ++x)
                out.Coverage[static_cast<size_t>(y) * width + x] = Pattern(run[i], x - left, y);
        left = out.Edges[i];
    }
}

}  // namespace morvek::platform
