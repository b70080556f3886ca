#include "platform/GlyphRasterizer.h"

#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

#include <set>

namespace morvek::platform {
namespace {

constexpr char kCjkHint[] = "the CJK face is missing: install fonts-wqy-zenhei (scripts/install-deps)";
constexpr char kLatinHint[] = "the Latin face is missing: install fonts-dejavu-core (scripts/install-deps)";

class FreeTypeGlyphRasterizerTest : public ::testing::Test {
protected:
    GlyphRun Render(const std::string& name, std::u16string_view text, uint8_t style = 0, bool antialias = true,
                    int points = 11) {
        GlyphRun run;
        rasterizer_.RenderRun({name, points, style, antialias}, text, run);
        EXPECT_EQ(run.Edges.size(), text.size());
        EXPECT_EQ(run.Coverage.size(), static_cast<size_t>(run.Width) * run.Height);
        return run;
    }

    void RequireFaces() {
        ASSERT_EQ(rasterizer_.FaceFamily({"DejaVu Sans", 11, 0, true}), "DejaVu Sans") << kLatinHint;
        ASSERT_EQ(rasterizer_.FaceFamily({"宋体", 11, 0, true}), "WenQuanYi Zen Hei Mono") << kCjkHint;
    }

    FreeTypeGlyphRasterizer rasterizer_;
};

// Rows of the cell [left, right) that hold any ink.
int InkRows(const GlyphRun& run, int left, int right) {
    int rows = 0;
    for (int y = 0; y < run.Height; ++y) {
        bool ink = false;
        for (int x = left; x < right; ++x) ink = ink || run.Coverage[y * run.Width + x] != 0;
        rows += ink;
    }
    return rows;
}

std::set<int> Levels(const GlyphRun& run) { return {run.Coverage.begin(), run.Coverage.end()}; }

TEST_F(FreeTypeGlyphRasterizerTest, LatinFaceIsGreyWhenAntialiasedAndBinaryInMono) {
    RequireFaces();
    for (const bool antialias : {true, false}) {
        SCOPED_TRACE(antialias);
        const GlyphRun run = Render("DejaVu Sans", u"Ag", 0, antialias);
        EXPECT_GT(run.Edges[0], 0);
        EXPECT_GT(run.Edges[1], run.Edges[0]);
        EXPECT_EQ(run.Width, run.Edges[1]);
        // One cell height for the whole font: a descender does not make 'g' taller than 'A'.
        EXPECT_EQ(run.Height, Render("DejaVu Sans", u"A", 0, antialias).Height);
        EXPECT_GT(InkRows(run, run.Edges[0], run.Edges[1]), InkRows(run, 0, run.Edges[0]) / 2);
        if (antialias)
            EXPECT_GT(Levels(run).size(), 2u);
        else
            EXPECT_EQ(Levels(run), (std::set<int>{0, 255}));
    }
}

TEST_F(FreeTypeGlyphRasterizerTest, ChineseFontNamesMapToTheCjkFacesWithGdiMetrics) {
    RequireFaces();
    EXPECT_EQ(rasterizer_.FaceFamily({"新宋体", 11, 0, true}), "WenQuanYi Zen Hei Mono");
    EXPECT_EQ(rasterizer_.FaceFamily({"黑体", 11, 0, true}), "WenQuanYi Zen Hei");
    // em = 11 pt at 96 DPI = 15 px; ASCII takes half the CJK advance (7.5 hinted to 8).
    const GlyphRun run = Render("宋体", u"A中");
    EXPECT_EQ(run.Edges, (std::vector<int>{8, 23}));
    EXPECT_EQ(run.Height, 18);
    EXPECT_GT(InkRows(run, 8, 23), 8);
    // Points to pixels round half away from zero: 9 -> 12, 10 -> 13 (13.33), 12 -> 16.
    EXPECT_EQ(Render("宋体", u"中", 0, true, 9).Width, 12);
    EXPECT_EQ(Render("宋体", u"中", 0, true, 10).Width, 13);
    EXPECT_EQ(Render("宋体", u"中", 0, true, 12).Width, 16);
}

TEST_F(FreeTypeGlyphRasterizerTest, UnderlineStrikeOutAndSyntheticBold) {
    RequireFaces();
    const GlyphRun plain = Render("宋体", u"A");
    const GlyphRun underlined = Render("宋体", u"A", kGlyphUnderline);
    EXPECT_GT(InkRows(underlined, 0, underlined.Width), InkRows(plain, 0, plain.Width));
    // The line spans the whole advance: its rows are full ink from the first to the last column.
    int fullRows = 0;
    for (int y = 0; y < underlined.Height; ++y) {
        bool full = true;
        for (int x = 0; x < underlined.Width; ++x) full = full && underlined.Coverage[y * underlined.Width + x] == 255;
        fullRows += full;
    }
    EXPECT_GE(fullRows, 1);
    EXPECT_NE(Render("宋体", u"o", kGlyphStrikeOut).Coverage, Render("宋体", u"o").Coverage);
    // The CJK face has no bold: bold widens the outline and the advance by one pixel.
    EXPECT_EQ(Render("宋体", u"A", kGlyphBold).Width, plain.Width + 1);
    EXPECT_EQ(Render("宋体", u"中", kGlyphBold).Width, 16);
    // DejaVu has a real bold face, used as it is, and an oblique one.
    EXPECT_EQ(Render("DejaVu Sans", u"M").Width, 13);
    EXPECT_EQ(Render("DejaVu Sans", u"M", kGlyphBold).Width, 15);  // its own advance, not 13 + 1
    EXPECT_NE(Render("DejaVu Sans", u"l", kGlyphItalic).Coverage, Render("DejaVu Sans", u"l").Coverage);
}

TEST_F(FreeTypeGlyphRasterizerTest, MissingCharactersUnknownNamesAndControlCharacters) {
    RequireFaces();
    // "中" is not in DejaVu Sans: it comes from a face that holds it, on DejaVu's baseline and cell.
    const GlyphRun latin = Render("DejaVu Sans", u"A");
    const GlyphRun mixed = Render("DejaVu Sans", u"A中");
    EXPECT_EQ(mixed.Height, latin.Height);
    EXPECT_GT(mixed.Edges[1] - mixed.Edges[0], latin.Width);
    EXPECT_GT(InkRows(mixed, mixed.Edges[0], mixed.Edges[1]), 5);
    // A name no face carries still renders through fontconfig's substitute.
    const GlyphRun unknown = Render("No Such Face 12345", u"Ab");
    EXPECT_GT(unknown.Width, 0);
    EXPECT_GT(unknown.Height, 0);
    // Control characters take the space advance and no ink.
    const GlyphRun control = Render("宋体", std::u16string(u"\x01\t ", 3));
    EXPECT_EQ(control.Edges, (std::vector<int>{8, 16, 24}));
    EXPECT_EQ(Levels(control), (std::set<int>{0}));
    // A private-use character no face has draws as the .notdef box and keeps the run intact.
    const GlyphRun notdef = Render("宋体",
                                   u"A\xE000"
                                   u"A");
    EXPECT_EQ(notdef.Edges[0], 8);
    EXPECT_EQ(notdef.Edges[2] - notdef.Edges[1], 8);
    EXPECT_EQ(Render("宋体", u"").Width, 0);
}

TEST_F(FreeTypeGlyphRasterizerTest, AFreeTypeErrorGivesAnEmptyRunAndOneDebugLine) {
    RequireFaces();
    ScopedDebugOutputCapture capture;
    // At 100000 points FreeType cannot load the outline: the glyph is empty, with one line.
    const GlyphRun run = Render("宋体", u"A", 0, true, 100000);
    EXPECT_EQ(run.Width, 0);
    EXPECT_EQ(run.Edges, std::vector<int>{0});
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"GlyphRasterizer: FreeType cannot render U+0041"});
    // The face is still good for the next run.
    EXPECT_EQ(Render("宋体", u"A").Width, 8);
}

TEST_F(FreeTypeGlyphRasterizerTest, EachCharacterStaysInsideItsOwnCell) {
    RequireFaces();
    // Italic 'f' leans out of its cell; the neighbours' cells must look as they do alone.
    const GlyphRun alone = Render("DejaVu Sans", u"M", kGlyphItalic);
    const GlyphRun run = Render("DejaVu Sans", u"fMf", kGlyphItalic);
    const int left = run.Edges[0];
    ASSERT_EQ(run.Edges[1] - left, alone.Width);
    for (int y = 0; y < run.Height; ++y)
        for (int x = 0; x < alone.Width; ++x)
            ASSERT_EQ(run.Coverage[y * run.Width + left + x], alone.Coverage[y * alone.Width + x]) << x << "," << y;
}

}  // namespace
}  // namespace morvek::platform
