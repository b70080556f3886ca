/*
 * Tests TQFont's defaults, change events, comparison and assignment, and TDrawText's measuring and
 * drawing into 32-bit pictures. Each fixture installs its own cache over a fake rasterizer through
 * ScopedDrawTextCache. Stamp rebuilds from the fake's pattern what a transparent draw should
 * leave, so the drawing tests compare whole pixel arrays.
 */
#include "graphics/Q_DrawText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/FakeClock.h"
#include "platform/FakeGlyphRasterizer.h"

namespace morvek {
namespace {

using platform::FakeGlyphRasterizer;

// Every fresh picture is filled with this colour, so untouched pixels can be told from written
// ones. kInk is the font colour the fixture sets.
constexpr TARGBColor32 kBackground = 0xFF00FF00;
constexpr TARGBColor32 kInk = 0xFF102030;

// Records the sender of each OnChange, so a test can count how many changes fired.
class FontEvents {
public:
    void Changed(TQFont* sender) { senders.push_back(sender); }
    std::vector<TQFont*> senders;
};

// Setters fire OnChange only when the value differs: setting the six current values again fires
// nothing, and changing each one fires once. Key() carries the name, size, style and antialias
// flag, but not the colour or alignment.
TEST(QFont, DefaultsSettersAndChangeEvents) {
    TQFont font;
    EXPECT_EQ(font.Name(), "宋体");
    EXPECT_EQ(font.Size(), 11);
    EXPECT_EQ(font.Style(), 0);
    EXPECT_EQ(font.Color(), 0xFFACFF8Cu);
    EXPECT_EQ(font.Align(), 0);
    EXPECT_TRUE(font.Antialias());
    FontEvents events;
    font.OnChange = TQFont::ChangeEvent::Of<&FontEvents::Changed>(&events);
    font.SetName("宋体");
    font.SetSize(11);
    font.SetStyle(0);
    font.SetColor(0xFFACFF8C);
    font.SetAlign(0);
    font.SetAntialias(true);
    EXPECT_TRUE(events.senders.empty());
    font.SetName("黑体");
    font.SetSize(12);
    font.SetStyle(platform::kGlyphBold);
    font.SetColor(kInk);
    font.SetAlign(kAlignRight);
    font.SetAntialias(false);
    EXPECT_EQ(events.senders, std::vector<TQFont*>(6, &font));
    EXPECT_EQ(font.Key(), (TCharKey{"黑体", 12, platform::kGlyphBold, false}));
}

// Equals ignores alignment and compares names case-sensitively. Assign copies everything except
// alignment and fires a single event, or none when the fonts are already equal.
TEST(QFont, EqualsAndAssignSkipAlign) {
    TQFont a, b;
    b.SetAlign(kAlignCenter);
    EXPECT_TRUE(a.Equals(b));
    b.SetName("ARIAL");
    a.SetName("Arial");
    EXPECT_FALSE(a.Equals(b));  // case-sensitive, unlike the glyph cache
    b.SetSize(20);
    b.SetColor(kInk);
    b.SetStyle(platform::kGlyphItalic);
    b.SetAntialias(false);
    FontEvents events;
    a.OnChange = TQFont::ChangeEvent::Of<&FontEvents::Changed>(&events);
    a.Assign(b);
    EXPECT_EQ(events.senders.size(), 1u);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(a.Align(), 0);
    a.Assign(b);
    EXPECT_EQ(events.senders.size(), 1u);
}

// A 32-bit picture with its view.
struct Picture {
    Picture(int32_t width, int32_t height) : Width(width), Pixels(static_cast<size_t>(width) * height, kBackground) {}
    TARGBColor32BufRef View() { return {reinterpret_cast<uint8_t*>(Pixels.data()), Width * 4, Width, Height()}; }
    // The height follows from the pixel count, so Width and the vector are the only size state.
    int32_t Height() const { return static_cast<int32_t>(Pixels.size()) / Width; }
    int32_t Width;
    std::vector<TARGBColor32> Pixels;
};

class DrawTextTest : public ::testing::Test {
protected:
    DrawTextTest() { text_.Font().SetColor(kInk); }

    // What a transparent draw of c at (x, y) leaves inside clip: the colour with the coverage as
    // alpha, and 0 where there is none, over the glyph's whole (widened) cell.
    void Stamp(Picture& picture, char16_t c, int32_t x, int32_t y, const TRect& clip) {
        // Wide characters of odd width get the same blank column the cache adds, and it is written
        // as 0.
        const int width = fake_.WidthOf(c), cell = width + (c >= 128 && width % 2 != 0 ? 1 : 0);
        for (int row = 0; row < fake_.Height(); ++row)
            for (int column = 0; column < cell; ++column) {
                const int px = x + column, py = y + row;
                // Only pixels inside both the clip and the picture are written.
                if (px < std::max(clip.Left, 0) || px >= std::min(clip.Right, picture.Width) ||
                    py < std::max(clip.Top, 0) || py >= std::min(clip.Bottom, picture.Height()))
                    continue;
                const uint8_t coverage = column < width ? FakeGlyphRasterizer::Pattern(c, column, row) : 0;
                picture.Pixels[py * picture.Width + px] =
                    coverage == 0 ? 0 : (static_cast<TARGBColor32>(coverage) << 24) | (kInk & 0xFFFFFF);
            }
    }

    FakeGlyphRasterizer fake_;
    platform::FakeClock clock_;
    TDrawTextCache cache_{fake_, clock_};
    // Members are destroyed in reverse order, so this scope ends before the cache it installed is
    // destroyed.
    ScopedDrawTextCache scope_{cache_};
    TDrawText text_;
};

// "aab" renders the single run "ab". Glyphs are placed 7 apart at x 0, 7 and 14, and the second
// draw renders nothing.
TEST_F(DrawTextTest, RendersOnceAndDrawsEveryCharacterSideBySide) {
    Picture picture(40, 20), expected(40, 20);
    text_.TextOut(picture.View(), 0, 0, true, "aab");
    ASSERT_EQ(fake_.Calls().size(), 1u);
    EXPECT_EQ(fake_.Calls()[0].Run, u"ab");
    EXPECT_EQ(cache_.GlyphCount(), 2u);
    const TRect all{0, 0, 40, 20};
    Stamp(expected, u'a', 0, 0, all);
    Stamp(expected, u'a', 7, 0, all);
    Stamp(expected, u'b', 14, 0, all);
    EXPECT_EQ(picture.Pixels, expected.Pixels);
    text_.TextOut(picture.View(), 0, 0, true, "aab");
    EXPECT_EQ(fake_.Calls().size(), 1u);
}

// A transparent draw stores the colour with coverage as alpha, as Stamp does. A blending draw
// leaves the background wherever coverage is 0 and changes every covered pixel.
TEST_F(DrawTextTest, TransparentCopiesCoverageAndBlendingLeavesBlankPixels) {
    Picture copied(20, 14), blended(20, 14), expected(20, 14);
    text_.TextOut(copied.View(), 2, 1, true, "q");
    text_.TextOut(blended.View(), 2, 1, false, "q");
    Stamp(expected, u'q', 2, 1, {0, 0, 20, 14});
    EXPECT_EQ(copied.Pixels, expected.Pixels);
    for (size_t i = 0; i < blended.Pixels.size(); ++i) {
        if (expected.Pixels[i] == kBackground || expected.Pixels[i] == 0)
            EXPECT_EQ(blended.Pixels[i], kBackground) << i;
        else
            EXPECT_NE(blended.Pixels[i], kBackground) << i;
    }
}

TEST_F(DrawTextTest, TextExtentSumsWidthsAndTakesTheLastHeight) {
    int32_t width = -1, height = -1;
    text_.TextExtent("", width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_TRUE(fake_.Calls().empty());
    // A wide character of odd width counts its blank column; one run for the whole text.
    fake_.SetWidth(u'中', 15);
    text_.TextExtent("ab中", width, height);
    // 7 + 7 for the two letters, and 16 for the widened 15.
    EXPECT_EQ(width, 7 + 7 + 16);
    EXPECT_EQ(height, fake_.Height());
    ASSERT_EQ(fake_.Calls().size(), 1u);
    EXPECT_EQ(fake_.Calls()[0].Run, u"ab中");
    // Outside data: a lone lead byte and invalid GBK decode to U+FFFD and measure like any character.
    text_.TextExtent("a\x81", width, height);
    // U+FFFD has the fake's default width of 15, widened to 16, so the width is 7 + 16.
    EXPECT_EQ(width, 7 + 16);
    text_.TextExtent(std::string(2000, '\xFF') + "\x81", width, height);
    EXPECT_GT(width, 0);
}

// Text is always centred vertically, with division rounding toward zero. Horizontally,
// kAlignCenter centres, kAlignRight ends at Right, and otherwise the text starts at Left. For the
// narrow 10 × 20 rectangle, x = 10 + (10 − 14) / 2 = 8 and y = 10 + (20 − 12) / 2 = 14, while
// right alignment gives 20 − 14 = 6.
TEST_F(DrawTextTest, AlignedTextIsPlacedAndClippedToItsRectangle) {
    // "ab": 14 x 12.
    const struct {
        TRect rect;
        int32_t flags, x, y;
    } cases[] = {
        {{10, 10, 34, 22}, kAlignCenter, 15, 10},                // 10 px wider: 5 px in
        {{10, 10, 34, 22}, kAlignRight, 20, 10},                 // ends at Right
        {{10, 10, 34, 22}, kAlignCenter | kAlignRight, 15, 10},  // centring wins
        {{10, 10, 34, 22}, 0, 10, 10},
        {{10, 10, 34, 19}, 0, 10, 9},                      // 3 px shorter: (9 - 12) div 2 = -1
        {{10, 10, 20, 30}, kAlignCenter, 8, 14},           // narrower: starts left of the rectangle, cut
        {{10, 10, 20, 30}, kAlignRight | 16 | 36, 6, 14},  // other bits add nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        Picture picture(50, 40), expected(50, 40);
        text_.DrawTextAligned(picture.View(), c.rect, true, "ab", c.flags);
        // The flags are stored in the font's Align exactly as given, extra bits included.
        EXPECT_EQ(text_.Font().Align(), c.flags);
        Stamp(expected, u'a', c.x, c.y, c.rect);
        Stamp(expected, u'b', c.x + 7, c.y, c.rect);
        EXPECT_EQ(picture.Pixels, expected.Pixels);
    }
}

// x and y stay in view coordinates, not relative to the clip. The clip is cut to the view, and a
// clip wholly outside the view leaves every pixel as it was.
TEST_F(DrawTextTest, ClippedTextKeepsViewCoordinatesAndTouchesNothingOutside) {
    const struct {
        TRect clip;
        int32_t x, y;
    } cases[] = {
        {{4, 3, 12, 9}, 2, 1},       // inside the view
        {{-5, -5, 10, 10}, -3, -2},  // the clip reaches beyond the view: cut to it
        {{30, 0, 50, 20}, 0, 0},     // nothing visible
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip.Left);
        Picture picture(24, 16), expected(24, 16);
        text_.DrawTextClipped(picture.View(), c.x, c.y, true, "xy", c.clip);
        Stamp(expected, u'x', c.x, c.y, c.clip);
        Stamp(expected, u'y', c.x + 7, c.y, c.clip);
        EXPECT_EQ(picture.Pixels, expected.Pixels);
    }
}

}  // namespace
}  // namespace morvek
