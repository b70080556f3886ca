#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/Q_DrawTextCache.h"
#include "graphics/q_Impl.h"
#include "platform/FakeClock.h"
#include "platform/FakeGlyphRasterizer.h"
#include "sprites/MemoSprite.h"

namespace morvek::test {

// Glyphs of fixed widths for the memo: "A" 6 x 12, so the memo's cells are 6 wide; "中" 12.
class MemoGlyphs {
public:
    MemoGlyphs() {
        rasterizer_.SetWidth(u'A', 6);
        rasterizer_.SetWidth(u'中', 12);
        rasterizer_.SetHeight(12);
    }
    platform::FakeGlyphRasterizer& Rasterizer() { return rasterizer_; }

private:
    platform::FakeGlyphRasterizer rasterizer_;
    platform::FakeClock clock_;
    TDrawTextCache cache_{rasterizer_, clock_};
    ScopedDrawTextCache scoped_{cache_};
};

// What a canvas was asked to draw, one entry per call: "text@x,y" with the colour and style when
// they are not white and plain, "icon WxH@x,y" for a picture.
class LoggingCanvas final : public VQCanvas {
public:
    using VQCanvas::VQCanvas;

    void TextOut(int32_t x, int32_t y, const std::string& text, TARGBColor32 color) override {
        std::string entry = text + "@" + std::to_string(x) + "," + std::to_string(y);
        if (color != 0xFFFFFFFF) entry += " colour " + Hex(color);
        if (GetFont().Style() != 0) entry += " style " + std::to_string(GetFont().Style());
        Log.push_back(entry);
    }
    void Draw(AbstractSurface& source, int32_t x, int32_t y, uint8_t alpha) override {
        Log.push_back("icon " + std::to_string(source.GetWidth()) + "x" + std::to_string(source.GetHeight()) + "@" +
                      std::to_string(x) + "," + std::to_string(y) + " alpha " + std::to_string(alpha));
    }

    static std::string Hex(uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", value);
        return text;
    }

    std::vector<std::string> Log;
};

class LoggingSurface final : public VQSurface {
public:
    LoggingSurface() { Pixels->SetSize(400, 300); }
    AbstractCanvas& GetCanvas() override { return canvas_; }
    LoggingCanvas& Logger() { return canvas_; }

private:
    LoggingCanvas canvas_{*this};
};

// "text@X" for each section of each line, sections joined by "|", one string a line.
inline std::vector<std::string> LinesOf(VDocument& document) {
    std::vector<std::string> lines;
    for (int32_t p = 0; p < document.GetParagraphCount(); ++p) {
        for (const auto& line : document.GetParagraph(p)->Lines) {
            std::string text;
            for (const auto& section : line->Sections)
                text += (text.empty() ? "" : "|") + section->Text + "@" + std::to_string(section->X);
            lines.push_back(text);
        }
    }
    return lines;
}

}  // namespace morvek::test
