/*
 * Tests the text and number sprites. VLabelSprite and its glowing VBlareLabelSprite render through
 * the fixture's fake rasteriser, and the tests inspect the cache surface the label builds or
 * record the rectangles a Draw copies. The glow post-process is also driven on its own through a
 * small subclass. VBmpNumberSprite and VCountDownSprite draw from a TStripClip, and FrameOf turns
 * a target pixel back into a frame index so the drawn digits can be read off the target. Event
 * handlers are bound to small log structs to check what fires and in what order.
 */
#include "sprites/LabelSprites.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "graphics/Q_DrawTextCache.h"
#include "platform/FakeClock.h"
#include "platform/FakeGlyphRasterizer.h"
#include "tests/sprites/ControlTestSupport.h"

namespace morvek {
namespace {

using test::FrameColor;
using test::FrameOf;
using test::MakeSurface;
using test::PixelAt;
using test::TStripClip;

// Glyphs from the fake rasteriser through a cache of the test's own.
class TextFixture : public ::testing::Test {
protected:
    // Every fake glyph is 12 pixels tall. The wrapped-lines test counts rows from this value.
    TextFixture() { rasterizer_.SetHeight(12); }

    platform::FakeGlyphRasterizer rasterizer_;
    platform::FakeClock clock_;
    // Members are built in declaration order, so the rasteriser and clock exist before the cache
    // that takes them, and the cache exists before scoped_.
    TDrawTextCache cache_{rasterizer_, clock_};
    ScopedDrawTextCache scoped_{cache_};
};

// Copies a rectangle into a sprite's position, width and height. It is a template so labels and
// number sprites share it.
template <typename T>
void PlaceAt(T& sprite, TRect bounds) {
    sprite.SetPosition(bounds.Left, bounds.Top);
    sprite.SetWidth(bounds.Width());
    sprite.SetHeight(bounds.Height());
}

// ---- Label -------------------------------------------------------------------------------------------

TEST_F(TextFixture, LabelFlagsFollowWrapSpacingAndAlignment) {
    struct Case {
        bool WordWrap;
        int32_t LineSpacing;
        uint8_t Alignment;
        int32_t Flags;
    };
    // The flags come from PrepareCache alone. The last two cases share 37, so with alignment 2
    // neither wrap nor spacing changes the value.
    const Case cases[] = {{false, 0, 0, 36}, {true, 0, 1, 18}, {true, 3, 2, 37}, {false, 0, 2, 37}};
    for (const Case& c : cases) {
        VLabelSprite label;
        label.SetWordWrap(c.WordWrap);
        label.SetLineSpacing(c.LineSpacing);
        label.SetAlignment(c.Alignment);
        auto target = MakeSurface(4, 4);
        int32_t flags = 0;
        label.PrepareCache(*target, flags);
        EXPECT_EQ(flags, c.Flags) << c.WordWrap << "," << c.LineSpacing << "," << int(c.Alignment);
    }
}

TEST_F(TextFixture, CacheSizeAndPlace) {
    auto target = MakeSurface(200, 100);
    {
        VLabelSprite label;
        PlaceAt(label, {10, 30, 110, 50});
        label.SetCaption("ab");
        test::RectRecorder recorder(*target, 200, 100);
        label.Draw(recorder.View());
        // A plain label's cache matches its bounds exactly, 100 x 20, and a single copy lands on
        // those bounds.
        ASSERT_NE(label.GetCache(), nullptr);
        EXPECT_EQ(label.GetCache()->GetWidth(), 100);
        EXPECT_EQ(label.GetCache()->GetHeight(), 20);
        EXPECT_EQ(recorder.Rects, (std::vector<TRect>{{10, 30, 110, 50}}));
    }
    {
        VBlareLabelSprite glow;
        PlaceAt(glow, {10, 30, 110, 50});
        glow.SetCaption("ab");
        test::RectRecorder recorder(*target, 200, 100);
        glow.Draw(recorder.View());
        ASSERT_NE(glow.GetCache(), nullptr);
        // The glow label grows its cache by 2 pixels on every side, to 104 x 24, and draws it
        // shifted by the same 2 pixels, to {8,28,112,52}.
        EXPECT_EQ(glow.GetCache()->GetWidth(), 104);
        EXPECT_EQ(glow.GetCache()->GetHeight(), 24);
        EXPECT_EQ(recorder.Rects, (std::vector<TRect>{{8, 28, 112, 52}}));
        EXPECT_FALSE(glow.GetFont().Antialias());
    }
    {
        VLabelSprite direct;
        PlaceAt(direct, {10, 30, 110, 50});
        direct.SetCaption("ab");
        // With caching off and full text alpha, Draw renders straight to the target and keeps no
        // cache. A text alpha of 254 makes the next Draw build one.
        direct.SetAlwaysCache(false);
        direct.Draw(*target);
        EXPECT_EQ(direct.GetCache(), nullptr);
        direct.SetTextAlpha(254);
        direct.Draw(*target);
        EXPECT_NE(direct.GetCache(), nullptr);
    }
}

TEST_F(TextFixture, ResizedLabelLaysOutAgain) {
    auto target = MakeSurface(200, 100);
    VLabelSprite label;
    PlaceAt(label, {0, 0, 100, 20});
    label.SetCaption("ab");
    label.Draw(*target);
    // Changing the width after a Draw lays the text out again, so the cache follows the new
    // 60-pixel width.
    label.SetWidth(60);
    label.Draw(*target);
    ASSERT_NE(label.GetCache(), nullptr);
    EXPECT_EQ(label.GetCache()->GetWidth(), 60);
}

TEST_F(TextFixture, QuarterTurnRendersTallThenTurnsClockwise) {
    auto target = MakeSurface(200, 200);
    // The same text laid out upright in a 20 x 100 label, then turned as the canvas turns it.
    VLabelSprite upright;
    PlaceAt(upright, {0, 0, 20, 100});
    upright.SetCaption("W");
    upright.Draw(*target);
    ASSERT_NE(upright.GetCache(), nullptr);
    // The reference is the upright 20 x 100 render turned right, compared below pixel by pixel
    // over 100 x 20.
    auto turned = MakeSurface(1, 1);
    upright.GetCache()->GetCanvas().RotateRightTo(*turned);

    VLabelSprite label;
    PlaceAt(label, {0, 0, 100, 20});
    label.SetCaption("W");
    // At 90 degrees the label's 100 x 20 bounds hold text laid out 20 wide and 100 tall and then
    // turned, so the cache keeps the size of the bounds.
    label.SetAngle(90);
    label.Draw(*target);
    auto* cache = dynamic_cast<VQSurface*>(label.GetCache());
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->GetWidth(), 100);
    ASSERT_EQ(cache->GetHeight(), 20);
    EXPECT_TRUE(cache->IsTransparent());
    // Counting lit pixels rules out both surfaces being blank, which would make the comparison
    // pass for nothing.
    int lit = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x) {
            ASSERT_EQ(PixelAt(*cache, x, y), PixelAt(*turned, x, y)) << x << "," << y;
            lit += PixelAt(*cache, x, y) != 0;
        }
    EXPECT_GT(lit, 0);

    // Quotients other than 1, 2 and 3 leave the cache empty.
    for (int32_t angle : {450, -90}) {
        label.SetAngle(angle);
        label.Draw(*target);
        ASSERT_NE(label.GetCache(), nullptr);
        EXPECT_TRUE(label.GetCache()->IsEmpty()) << angle;
    }
}

TEST_F(TextFixture, FontSizeByNameOnly) {
    VLabelSprite label;
    // Font size is read and written by the name kFontSizePropertyName but is not among the counted
    // properties. A value that is not a number, such as x, leaves the size at 12.
    const int count = label.GetPropertyCount();
    label.SetPropertyValue(kFontSizePropertyName, "12");
    EXPECT_EQ(label.GetFontSize(), 12);
    EXPECT_EQ(label.GetPropertyValue(kFontSizePropertyName), "12");
    label.SetPropertyValue(kFontSizePropertyName, "x");
    EXPECT_EQ(label.GetFontSize(), 12);
    EXPECT_EQ(label.GetPropertyCount(), count);
}

TEST_F(TextFixture, FontChangesAndSettersRestamp) {
    VLabelSprite label;
    // Each change that affects rendering raises the stamp. Setting the same caption again leaves
    // it where it was.
    const int64_t first = label.GetStamp();
    label.SetCaption("a");
    const int64_t second = label.GetStamp();
    EXPECT_GT(second, first);
    label.SetCaption("a");
    EXPECT_EQ(label.GetStamp(), second);
    label.SetFontColor(0xFF112233);
    EXPECT_GT(label.GetStamp(), second);
}

TEST_F(TextFixture, WrappedLinesWithSpacingGoOneUnderAnother) {
    auto target = MakeSurface(100, 100);
    VLabelSprite label;
    PlaceAt(label, {0, 0, 100, 100});
    label.SetWordWrap(true);
    label.SetLineSpacing(3);
    // The \r splits the caption into two lines. Rows 0 and 15 are the blank top rows of the two
    // glyph cells, and rows 1 and 16 are their first lit rows. Only the first 10 columns are
    // scanned.
    label.SetCaption("a\rb");
    label.Draw(*target);
    auto* cache = dynamic_cast<VQSurface*>(label.GetCache());
    ASSERT_NE(cache, nullptr);
    // The second line starts at 12 + 3; row 0 of a fake glyph cell is blank.
    auto rowLit = [&](int y) {
        for (int x = 0; x < 10; ++x)
            if (PixelAt(*cache, x, y) != 0) return true;
        return false;
    };
    EXPECT_FALSE(rowLit(0));
    EXPECT_TRUE(rowLit(1));
    EXPECT_FALSE(rowLit(15));
    EXPECT_TRUE(rowLit(16));
}

TEST_F(TextFixture, BadOrOverlongCaptionsStayInsideTheLabel) {
    // Each caption is drawn cached and uncached: first with spacing -30 under word wrap, then at
    // 270 degrees. Afterwards columns 0 and 39 must still hold the black background. Both lie
    // outside the label's 10 to 30 span and its 2-pixel glow margin.
    auto target = MakeSurface(40, 20, 0xFF000000);
    // The captions are a short raw byte string, 2000 W characters (far wider than the 20-pixel
    // label) and runs of line breaks between two letters.
    const std::string captions[] = {std::string("\xFF\xFE\x81", 3), std::string(2000, 'W'), "a\r\r\rb"};
    for (const std::string& caption : captions) {
        for (bool cached : {true, false}) {
            VBlareLabelSprite label;
            PlaceAt(label, {10, 5, 30, 15});
            label.SetWordWrap(true);
            label.SetLineSpacing(-30);
            label.SetAlwaysCache(cached);
            label.SetCaption(caption);
            label.Draw(*target);
            label.SetLineSpacing(0);
            label.SetAngle(270);
            label.Draw(*target);
        }
    }
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(PixelAt(*target, 0, y), 0xFF000000u);
        EXPECT_EQ(PixelAt(*target, 39, y), 0xFF000000u);
    }
}

// ---- Glow ------------------------------------------------------------------------------------------------

class GlowProbe : public VBlareLabelSprite {
public:
    // Sets the glow width and the alphas of the first and last ring, so each case configures the
    // glow pass without drawing any text.
    GlowProbe(int32_t width, uint8_t inner, uint8_t outer) {
        SetGlowWidth(width);
        SetInnerAlpha(inner);
        SetOuterAlpha(outer);
    }
};

// The Chebyshev ring of (x, y) around (5, 5).
int Ring(int x, int y) { return std::max(std::abs(x - 5), std::abs(y - 5)); }

TEST(GlowPass, RingsFromInnerToOuterAlpha) {
    struct Case {
        int32_t Width;
        std::vector<TARGBColor32> Rings;  // ring 1, 2, ...
    };
    // Alphas run from inner 100 (0x64) at ring 1 to outer 200 (0xC8) at the last ring. Width 3
    // puts 150 (0x96) in ring 2, and width 1 uses that same 150 for its only ring. Each glow pixel
    // is white.
    const Case cases[] = {
        {1, {0x96FFFFFF}},
        {2, {0x64FFFFFF, 0xC8FFFFFF}},
        {3, {0x64FFFFFF, 0x96FFFFFF, 0xC8FFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Width);
        auto cache = MakeSurface(10, 10);
        // Only the centre pixel is lit; the rest starts at zero, so any non-zero pixel off the
        // centre came from the glow.
        cache->Pixels->SetPixel(5, 5, 0xFF123456);
        GlowProbe glow(c.Width, 100, 200);
        glow.PostProcessCache(*cache);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const int ring = Ring(x, y);
                TARGBColor32 want = 0;
                // The lit pixel keeps its own colour. The outermost row and column on each side
                // stay zero even inside a ring, and rings past the width stay zero.
                if (ring == 0)
                    want = 0xFF123456;
                else if (ring <= int(c.Rings.size()) && x > 0 && y > 0 && x < 9 && y < 9)
                    want = c.Rings[ring - 1];
                ASSERT_EQ(PixelAt(*cache, x, y), want) << x << "," << y;
            }
    }
}

TEST(GlowPass, BorderIsNeverWrittenAndWorkHoldsNothingOld) {
    GlowProbe glow(2, 100, 200);
    // A first, larger cache full of colour leaves Work full of it.
    auto big = MakeSurface(20, 20, 0xFF00FF00);
    // A 20 x 20 all-green pass runs first, so the smaller second pass would show green if stale
    // data leaked into it.
    glow.PostProcessCache(*big);

    auto cache = MakeSurface(10, 10);
    cache->Pixels->SetPixel(1, 1, 0xFF123456);
    glow.PostProcessCache(*cache);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // Rings now count from (1, 1), so ring 2 reaches x or y 3. The border at 0 and 9 stays
            // zero even where ring 1 touches it.
            const int ring = std::max(std::abs(x - 1), std::abs(y - 1));
            TARGBColor32 want = 0;
            if (ring == 0)
                want = 0xFF123456;
            else if (x > 0 && y > 0 && x < 9 && y < 9)
                want = ring == 1 ? 0x64FFFFFF : ring == 2 ? 0xC8FFFFFF : 0;
            ASSERT_EQ(PixelAt(*cache, x, y), want) << x << "," << y;
        }
}

TEST(GlowPass, NeighbourThresholdNeedsMoreThanThatMany) {
    auto cache = MakeSurface(10, 10);
    cache->Pixels->SetPixel(4, 5, 0xFF000001);
    cache->Pixels->SetPixel(6, 5, 0xFF000001);
    GlowProbe glow(1, 100, 100);
    // With threshold 1, a pixel glows only when more than one lit neighbour touches it. (5,5) sits
    // between both lit pixels; (3,5) touches only (4,5). With both alphas at 100, a glowing pixel
    // reads 0x64FFFFFF.
    glow.SetNeighbourThreshold(1);
    glow.PostProcessCache(*cache);
    EXPECT_EQ(PixelAt(*cache, 5, 5), 0x64FFFFFFu) << "two neighbours";
    EXPECT_EQ(PixelAt(*cache, 3, 5), 0u) << "one neighbour";
}

TEST_F(TextFixture, GlowLabelGlowsAroundItsText) {
    VBlareLabelSprite label;
    PlaceAt(label, {0, 0, 40, 20});
    label.SetCaption("a");
    auto target = MakeSurface(60, 40);
    label.Draw(*target);
    auto* cache = dynamic_cast<VQSurface*>(label.GetCache());
    ASSERT_NE(cache, nullptr);
    // Counts pixels of the checked colour in the cache. Finding any shows the glow pass ran over
    // the rendered caption.
    int glowing = 0;
    for (int y = 0; y < cache->GetHeight(); ++y)
        for (int x = 0; x < cache->GetWidth(); ++x) glowing += PixelAt(*cache, x, y) == 0xE0FFFFFFu;
    EXPECT_GT(glowing, 0);
}

// ---- Numbers ---------------------------------------------------------------------------------------------

std::vector<int32_t> Drawn(VBmpNumberSprite& number) {
    // Builds the digit list and reads its frame indices back to front, which gives the most
    // significant digit first, as the cases expect.
    number.BuildDigits();
    std::vector<int32_t> frames;
    for (auto it = number.GetDigits().rbegin(); it != number.GetDigits().rend(); ++it) frames.push_back(it->FrameIndex);
    return frames;
}

TEST(BmpNumberSprite, DigitsAndSigns) {
    struct Case {
        int64_t Value;
        bool ShowPlus;
        int32_t Cols, Rows;
        std::vector<int32_t> Frames;  // most significant first
    };
    // Frames 0 to 9 are digits, 10 is the plus and 11 the minus. A 10 x 1 strip has no frame 11,
    // so -12 loses its sign there, while the 1 x 12 strip keeps it. INT64_MIN prints its full
    // magnitude, ending in 8, one past INT64_MAX.
    const Case cases[] = {
        {0, true, 11, 1, {10, 0}},
        {0, true, 10, 2, {0}},  // a zero's plus needs 11 columns
        {-12, false, 12, 1, {11, 1, 2}},
        {-12, false, 10, 1, {1, 2}},
        {-12, false, 1, 12, {11, 1, 2}},
        {7, true, 1, 11, {10, 7}},
        {7, false, 12, 1, {7}},
        {INT64_MAX, false, 12, 1, {9, 2, 2, 3, 3, 7, 2, 0, 3, 6, 8, 5, 4, 7, 7, 5, 8, 0, 7}},
        {INT64_MIN, false, 12, 1, {11, 9, 2, 2, 3, 3, 7, 2, 0, 3, 6, 8, 5, 4, 7, 7, 5, 8, 0, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Value) + " on " + std::to_string(c.Cols) + "x" + std::to_string(c.Rows));
        TStripClip strip(c.Cols, c.Rows, 2, 2);
        VBmpNumberSprite number(&strip.Clip, c.Value);
        number.SetShowPlus(c.ShowPlus);
        EXPECT_EQ(Drawn(number), c.Frames);
    }
}

TEST(BmpNumberSprite, GroupedDigitsAndTheirPlaces) {
    // Twelve 5 x 4 frames in one row. At scale 1, seven digits take 35 pixels and the two group
    // gaps 6 more, so with left alignment the last digit ends at 41.
    TStripClip strip(12, 1, 5, 4);
    VBmpNumberSprite number(&strip.Clip, 1234567);
    PlaceAt(number, {0, 0, 100, 10});
    number.SetGrouping(true);
    number.SetGroupGap(3);
    number.SetAlignment(0);
    auto target = MakeSurface(100, 10);
    test::RectRecorder recorder(*target, 100, 10);
    number.Draw(recorder.View());
    std::string shown;
    std::vector<int32_t> lefts;
    const std::vector<int32_t> frames = Drawn(number);
    // A gap between one recorded rectangle's right edge and the next one's left edge marks a group
    // break, which is rebuilt here as a space.
    for (size_t i = 0; i < recorder.Rects.size(); ++i) {
        if (i > 0 && recorder.Rects[i].Left != recorder.Rects[i - 1].Right) shown += ' ';
        shown += char('0' + frames[i]);
    }
    EXPECT_EQ(shown, "1 234 567");
    EXPECT_EQ(number.TotalWidth(), 7 * 5 + 2 * 3);
    EXPECT_EQ(recorder.Rects.back().Right, 41);

    // DrawAt is unscaled and ungrouped, most significant first.
    test::RectRecorder at(*target, 100, 10);
    // DrawAt ignores scale 2 and grouping. Seven 5-pixel digits starting at x 3 put the last one
    // at 33 to 38, in rows 1 to 5.
    number.SetScale(2.0);
    number.DrawAt(at.View(), 3, 1);
    ASSERT_EQ(at.Rects.size(), 7u);
    EXPECT_EQ(at.Rects.front(), (TRect{3, 1, 8, 5}));
    EXPECT_EQ(at.Rects.back(), (TRect{33, 1, 38, 5}));
}

TEST(BmpNumberSprite, ScaledRightAlignedWidthAndOrigin) {
    // 20 x 20 frames at scale 1.5 are 30 wide. Five digits give 150 and the single group gap of 4
    // scales to 6, for 156 in total. Right-aligned in bounds ending at 300, the origin is 300 -
    // 156 = 144.
    TStripClip strip(12, 1, 20, 20);
    VBmpNumberSprite number(&strip.Clip, 12345);
    PlaceAt(number, {200, 0, 300, 30});
    number.SetScale(1.5);
    number.SetGrouping(true);
    number.SetGroupGap(4);
    number.BuildDigits();
    EXPECT_EQ(number.TotalWidth(), 156);
    EXPECT_EQ(number.Origin().X, 144);

    auto target = MakeSurface(320, 40, 0xFF000000);
    number.Draw(*target);
    // Pixel 144 is the first column of the leading 1, 299 the last column of the trailing 5, and
    // 143 lies just left of the number.
    EXPECT_EQ(FrameOf(PixelAt(*target, 144, 10)), 1);
    EXPECT_EQ(FrameOf(PixelAt(*target, 299, 10)), 5);
    EXPECT_EQ(PixelAt(*target, 143, 10), 0xFF000000u);
}

// Records the sender and each (new, old) pair passed to OnValueChange.
struct ValueLog {
    std::vector<std::pair<int64_t, int64_t>> Changes;
    AbstractSprite* Sender = nullptr;
    void Changed(AbstractSprite* sender, int64_t now, int64_t old) {
        Sender = sender;
        Changes.push_back({now, old});
    }
};

TEST(BmpNumberSprite, ValueChangeOnlyOnAChange) {
    TStripClip strip(12, 1, 2, 2);
    VBmpNumberSprite number(&strip.Clip, 5);
    ValueLog log;
    number.OnValueChange = TValueChangeEvent::Of<&ValueLog::Changed>(&log);
    const int64_t stamp = number.GetStamp();
    // Setting the current value again changes neither the stamp nor the log. A real change fires
    // exactly one event, with the new value first.
    number.SetValue(5);
    EXPECT_EQ(number.GetStamp(), stamp);
    number.SetValue(INT64_MIN);
    EXPECT_GT(number.GetStamp(), stamp);
    EXPECT_EQ(log.Changes, (std::vector<std::pair<int64_t, int64_t>>{{INT64_MIN, 5}}));
    EXPECT_EQ(log.Sender, &number);
    // The number sprite also implements IScaled, reached through a cross-cast from AbstractSprite.
    EXPECT_NE(dynamic_cast<IScaled*>(static_cast<AbstractSprite*>(&number)), nullptr);
}

// ---- Count-down ------------------------------------------------------------------------------------------

struct CountLog {
    // Records each handler call as text, so the order of warning, timeout and tick calls can be
    // checked.
    std::vector<std::string> Lines;
    void Warning(AbstractSprite*) { Lines.push_back("warning"); }
    void Timeout(AbstractSprite*) { Lines.push_back("timeout"); }
    void Tick(AbstractSprite*, int32_t remaining) { Lines.push_back("tick " + std::to_string(remaining)); }
};

class CountDownFixture : public ::testing::Test {
protected:
    CountDownFixture() {
        // The engine takes ownership of the sprite; countDown keeps only the raw pointer AddSprite
        // returns.
        countDown = engine.AddSprite(std::make_unique<VCountDownSprite>(&strip.Clip));
        countDown->SetPosition(4, 2);
        countDown->OnWarning = TSpriteNotifyEvent::Of<&CountLog::Warning>(&log);
        countDown->OnTimeout = TSpriteNotifyEvent::Of<&CountLog::Timeout>(&log);
        countDown->OnTick = TCountDownTickEvent::Of<&CountLog::Tick>(&log);
    }

    // The digits on the target, one frame per DigitWidth.
    std::string Shown() {
        auto target = MakeSurface(40, 10);
        engine.PaintRect(*target, {0, 0, 40, 10}, nullptr);
        std::string digits;
        for (int32_t i = 0; i < countDown->GetDigitCount(); ++i) {
            // Samples each digit one pixel in from its left edge and one row below the sprite's
            // top at y 2. Digits are 3 pixels wide, so digit i starts at 4 + 3i. A pixel with no
            // frame reads as ?.
            const int32_t frame = FrameOf(PixelAt(*target, 4 + 3 * i + 1, 3));
            digits += frame < 0 ? '?' : char('0' + frame);
        }
        return digits;
    }

    // Ten 3 x 4 frames, one for each digit 0 to 9.
    TStripClip strip{10, 1, 3, 4};
    VSpriteEngine engine;
    VCountDownSprite* countDown;
    CountLog log;
};

TEST_F(CountDownFixture, CountsDownWarnsAndTimesOut) {
    EXPECT_FALSE(countDown->GetVisible());
    // Ten steps of 1000 ms, a warning at 5 and two digits, so the sprite becomes 2 x 3 = 6 wide
    // and 4 tall.
    countDown->Start(10, 5, 2, 1000);
    EXPECT_TRUE(countDown->GetVisible());
    EXPECT_EQ(countDown->GetWidth(), 6);
    EXPECT_EQ(countDown->GetHeight(), 4);
    EXPECT_EQ(Shown(), "10");
    // Each engine tick reports the milliseconds left: 10000 - 999 = 9001, then 9000. The shown
    // value rounds up, so 9001 still reads 10 and 9000 reads 09, padded to two digits.
    engine.Tick(999);
    EXPECT_EQ(Shown(), "10");
    engine.Tick(1);
    EXPECT_EQ(Shown(), "09");
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"tick 9001", "tick 9000"}));

    log.Lines.clear();
    // 4000 more ms leave 5000, which is value 5. The warning fires before that tick's report.
    engine.Tick(4000);
    EXPECT_EQ(countDown->GetValue(), 5);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"warning", "tick 5000"}));
    log.Lines.clear();
    // Reaching zero fires timeout, then a last tick 0. Later ticks report nothing, yet elapsed
    // keeps counting: 999 + 1 + 4000 + 5000 + 3000 = 13000.
    engine.Tick(5000);
    EXPECT_EQ(Shown(), "00");
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"timeout", "tick 0"}));
    log.Lines.clear();
    engine.Tick(3000);
    EXPECT_TRUE(log.Lines.empty());
    EXPECT_EQ(countDown->GetElapsed(), 13000);
}

TEST_F(CountDownFixture, StepsPausesAndDigits) {
    // Ten steps of 500 ms make 5000 ms in all. After 700 ms, 4300 remain, which is 8.6 steps,
    // rounded up to 9.
    countDown->Start(10, -1, 2, 500);
    engine.Tick(700);
    EXPECT_EQ(countDown->GetValue(), 9);
    EXPECT_EQ(log.Lines.back(), "tick 4300");

    countDown->SetPaused(true);
    // While paused, engine ticks add nothing to elapsed.
    engine.Tick(5000);
    EXPECT_EQ(countDown->GetElapsed(), 700);
    countDown->SetPaused(false);

    countDown->Start(10, -1, 1, 0);  // no step given: whole seconds
    EXPECT_EQ(countDown->GetStepMs(), 1000);
    // With one digit, the value 10 shows only its last digit, 0.
    EXPECT_EQ(Shown(), "0");
    engine.Tick(1000);
    EXPECT_EQ(Shown(), "9");

    // Far beyond int32 arithmetic: clamped, never negative.
    countDown->Start(INT32_MAX, -1, 2, INT32_MAX);
    engine.Tick(1);
    EXPECT_EQ(log.Lines.back(), "tick " + std::to_string(INT32_MAX));
}

TEST_F(CountDownFixture, StopHidesAndClearsTheEndHandlers) {
    // Stop hides the sprite, zeroes the value and drops the warning and timeout handlers but keeps
    // OnTick. A restarted run down to zero therefore logs no timeout.
    countDown->Start(3, 1, 1, 1000);
    countDown->Stop();
    EXPECT_FALSE(countDown->GetVisible());
    EXPECT_EQ(countDown->GetValue(), 0);
    EXPECT_FALSE(countDown->OnWarning);
    EXPECT_FALSE(countDown->OnTimeout);
    EXPECT_TRUE(countDown->OnTick);
    countDown->Start(3, 1, 1, 1000);
    engine.Tick(3000);
    EXPECT_EQ(std::count(log.Lines.begin(), log.Lines.end(), "timeout"), 0);
}

struct CountFreer {
    VSpriteEngine* Engine;
    int Ticks = 0;
    // Removes the sprite from the engine's list from inside a handler.
    void Free(AbstractSprite* sprite) { Engine->GetSprites().Remove(sprite); }
    void Tick(AbstractSprite*, int32_t) { ++Ticks; }
};

TEST_F(CountDownFixture, HandlerMayFreeTheCountDown) {
    CountFreer freer{&engine};
    countDown->OnWarning = TSpriteNotifyEvent::Of<&CountFreer::Free>(&freer);
    countDown->OnTick = TCountDownTickEvent::Of<&CountFreer::Tick>(&freer);
    // The first 1000 ms reach the warning value 1, whose handler removes the sprite, so the tick
    // report that would follow never fires. The second engine tick then runs with the list empty.
    countDown->Start(2, 1, 1, 1000);
    engine.Tick(1000);
    EXPECT_EQ(engine.GetSprites().Count(), 0);
    EXPECT_EQ(freer.Ticks, 0);
    engine.Tick(1000);
}

}  // namespace
}  // namespace morvek
