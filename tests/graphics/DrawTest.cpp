/*
 * Tests the low-level 32-bit drawing routines on TestImage buffers: plain and alpha blits, nearest
 * and smooth stretches, fills, modulation and glyph coverage. The checks share a pattern: routines
 * clip to both the destination and the source rectangle, alpha or colour 0 leaves the target
 * alone, a routine at full strength matches its simpler form, and BorderIntact confirms nothing
 * was written outside the image, even for positions at the limits of 32-bit coordinates.
 */
#include <gtest/gtest.h>

#include <climits>
#include <utility>

#include "graphics/Q_Blend.h"
#include "graphics/Q_Draw.h"
#include "tests/graphics/TestImage.h"

namespace morvek {
namespace {

using test::TestImage;

// A 10 x 10 source whose pixel (x, y) is distinct, half transparent.
TestImage Pattern(int32_t width = 10, int32_t height = 10, uint32_t alpha = 0x80) {
    // Low byte x, next byte y, so pixel (3, 2) at alpha 0x80 is 0x80000203 and a pixel taken from
    // the wrong place shows; coordinates must stay below 256.
    TestImage image(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) image.At(x, y) = alpha << 24 | uint32_t(y) << 8 | uint32_t(x);
    return image;
}

TEST(Draw, BlitBlendAlphaGuardsAndRows) {
    TestImage src = Pattern();
    TestImage half(10, 10, 0xFF404040), none(10, 10, 0xFF404040), full(10, 10, 0xFF404040), blend(10, 10, 0xFF404040);
    BlitBlendAlpha(half.View(), 0, 0, src.View(), 128);
    // Column 5 must change on every row, so a routine that stops after the first rows fails.
    for (int32_t y = 0; y < 10; ++y) EXPECT_NE(half.At(5, y), 0xFF404040u) << y;
    BlitBlendAlpha(none.View(), 0, 0, src.View(), 0);
    EXPECT_EQ(none.CountNot(0xFF404040), 0);
    // Alpha 255 must give exactly what BlitBlend gives.
    BlitBlendAlpha(full.View(), 0, 0, src.View(), 255);
    BlitBlend(blend.View(), 0, 0, src.View());
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(full.At(x, y), blend.At(x, y));
}

TEST(Draw, BlitsClipToBothViews) {
    TestImage src = Pattern(10, 10, 0xFF);
    TestImage dst(6, 4);
    // Source rectangle (1, 1) to (9, 9) placed at (-3, 2): three columns are cut on the left, so
    // drawing starts at source x 1 + 3 = 4, and destination row 2 takes source row 1.
    BlitCopy(dst.View(), -3, 2, 1, 1, 9, 9, src.View());
    // Destination (0, 2) takes source (4, 1): the left cut moved the source start.
    EXPECT_EQ(dst.At(0, 2), src.At(4, 1));
    // Destination x 4 is source x 4 + 4 = 8, the last column before the rectangle's right edge 9.
    EXPECT_EQ(dst.At(4, 3), src.At(8, 2));
    EXPECT_EQ(dst.At(5, 3), 0u);  // the source rectangle ends first
    // Row 1 lies above the placed rectangle and stays 0.
    EXPECT_EQ(dst.At(0, 1), 0u);
    EXPECT_TRUE(dst.BorderIntact());
    // A source rectangle reaching outside the source draws nothing.
    TestImage untouched(6, 4);
    // Right edge 11 is past the 10-wide source, so the whole blit is dropped rather than clipped.
    BlitCopy(untouched.View(), 0, 0, 5, 5, 11, 9, src.View());
    BlitWeight(untouched.View(), 0, 0, src.View(), 0);
    EXPECT_EQ(untouched.CountNot(0), 0);
}

TEST(Draw, ModulateRectWhiteKeepsAndZeroClears) {
    TestImage image = Pattern(4, 4, 0xFF);
    TestImage copy = Pattern(4, 4, 0xFF);
    // Modulating with white leaves every pixel as it was.
    ModulateRect(image.View(), 0xFFFFFFFF);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(image.At(x, y), copy.At(x, y));
    // The rectangle (-2, -2) to (2, 2) clips to columns and rows 0 and 1, which colour 0 zeroes; x
    // 2 is past the exclusive right edge.
    ModulateRect(image.View(), -2, -2, 2, 2, 0);
    EXPECT_EQ(image.At(1, 1), 0u);
    EXPECT_EQ(image.At(2, 1), copy.At(2, 1));
    EXPECT_TRUE(image.BorderIntact());
}

TEST(Draw, StretchCopy) {
    TestImage src = Pattern(10, 10, 0xFF);
    TestImage same(10, 10);
    StretchCopy(same.View(), 0, 0, 10, 10, 0, 0, 10, 10, src.View());
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(same.At(x, y), src.At(x, y));

    TestImage twice(20, 20);
    TStretchSetup setup;
    // 10 to 20 pixels: the step 32769 is just above one half in 16.16 fixed point, where 32768 is
    // exactly half.
    ASSERT_TRUE(SetUpStretch(twice.View(), 0, 0, 20, 20, 0, 0, 10, 10, src.View(), setup));
    EXPECT_EQ(setup.StepX, 32769);
    // Each source pixel covers a 2 x 2 block, so (x, y) shows source (x / 2, y / 2).
    StretchCopy(twice.View(), 0, 0, 20, 20, 0, 0, 10, 10, src.View());
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(twice.At(x, y), src.At(x / 2, y / 2)) << x << "," << y;

    // Clipped at the left and top, the visible part is that part of the unclipped stretch.
    TestImage wide(40, 30), clipped(40, 30);
    // Both calls cover 30 x 25 pixels. The clipped one starts 7 and 4 pixels off the image, so its
    // (x, y) is point (x + 7, y + 4) of the stretch, which the unclipped call put at (x + 3 + 7, y
    // + 2 + 4) = (x + 10, y + 6).
    StretchCopy(wide.View(), 3, 2, 33, 27, 1, 2, 9, 8, src.View());
    StretchCopy(clipped.View(), -7, -4, 23, 21, 1, 2, 9, 8, src.View());
    for (int32_t y = 0; y < 25 - 4; ++y)
        for (int32_t x = 0; x < 30 - 7; ++x) ASSERT_EQ(clipped.At(x, y), wide.At(x + 10, y + 6)) << x << "," << y;
    EXPECT_TRUE(clipped.BorderIntact());

    // A reversed or empty rectangle draws nothing.
    TestImage untouched(10, 10);
    // Source left 6 beyond right 4, then destination left 5 beyond right 0.
    StretchCopy(untouched.View(), 0, 0, 5, 5, 6, 0, 4, 10, src.View());
    StretchCopy(untouched.View(), 5, 0, 0, 5, 0, 0, 10, 10, src.View());
    EXPECT_EQ(untouched.CountNot(0), 0);
}

TEST(Draw, StretchedSamplesStayInTheirFrame) {
    // Three 10-pixel frames side by side; frame 1 enlarged to 2000 x 2 must show frame 1 only,
    // although the rounded step would take the last samples into frame 2.
    TestImage strip(30, 1);
    for (int32_t x = 0; x < 30; ++x) strip.At(x, 0) = 0xFF000000u | uint32_t(x / 10 + 1);
    TestImage wide(2000, 2);
    // Source columns 10 to 19 are frame 1, whose value is 2.
    StretchCopy(wide.View(), 0, 0, 2000, 2, 10, 0, 20, 1, strip.View());
    EXPECT_EQ(wide.CountNot(0xFF000002), 0);
    TestImage blended(2000, 2);
    StretchBlend(blended.View(), 0, 0, 2000, 2, 10, 0, 20, 1, strip.View());
    EXPECT_EQ(blended.CountNot(0xFF000002), 0);
    // One pixel to 600: without the clamp pixels 596-599 would read the pixel to its right.
    TestImage line(600, 1);
    // A one-pixel source rectangle, value 1.
    StretchCopy(line.View(), 0, 0, 600, 1, 0, 0, 1, 1, strip.View());
    EXPECT_EQ(line.CountNot(0xFF000001), 0);
}

TEST(Draw, PositionsAtTheLimitsOfTheCoordinatesDrawOnlyInside) {
    constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    TestImage src = Pattern(10, 10, 0xFF);
    // Each position puts the source at INT32_MIN or INT32_MAX, far outside the 8 x 8 image, so
    // nothing may appear through wrapped arithmetic.
    for (const auto& [x, y] : {std::pair{kMin, 0}, std::pair{0, kMin}, std::pair{kMax, 0}, std::pair{kMin, kMin}}) {
        TestImage dst(8, 8);
        BlitImage(dst.View(), x, y, src.View());
        BlitBlendAlpha(dst.View(), x, y, 2, 2, 9, 9, src.View(), 128);
        DrawRotated(dst.View(), x, y, src.View(), 0.5, 1, 1, 1, true);
        EXPECT_EQ(dst.CountNot(0), 0) << x << "," << y;
        EXPECT_TRUE(dst.BorderIntact());
    }
    TestImage dst(8, 8);
    // Rectangles spanning the whole 32-bit range, wider than 32 bits can hold. The fill comes last
    // and must clip to the whole image, so the checks show it covered every pixel and no call
    // wrote outside.
    StretchCopy(dst.View(), kMin, kMin, kMax, kMax, 0, 0, 10, 10, src.View());
    SmoothStretchBilinear(dst.View(), kMin, kMin, kMax, kMax, 0, 0, 10, 10, src.View());
    SmoothStretchBicubic(dst.View(), kMin, 0, kMax, 8, 0, 0, 10, 10, src.View());
    SmoothStretchWith(SamplerTable(), 2, dst.View(), kMin, kMin, kMax, kMax, 0, 0, 10, 10, src.View());
    SmoothStretchBlend(dst.View(), kMin, kMin, src.View(), kMax, kMax);
    FillRect32(dst.View(), kMin, kMin, kMax, kMax, 0xFF000001);
    EXPECT_EQ(dst.CountNot(0xFF000001), 0);
    EXPECT_TRUE(dst.BorderIntact());
}

TEST(Draw, SourcesTooWideForSixteenDotSixteenDrawNothing) {
    // A 40000-pixel source: a start of 19000 destination pixels in would not fit 32 bits.
    TestImage strip(40000, 1, 0xFF000001);
    TestImage dst(8, 1);
    // 40000 * 65536 exceeds the largest signed 32-bit value while 32767 * 65536 does not, so this
    // draws nothing and the 32767-wide call below fills all 8 pixels.
    StretchCopy(dst.View(), -19000, 0, 1000, 1, 0, 0, 40000, 1, strip.View());
    SmoothStretchBilinear(dst.View(), -19000, 0, 1000, 1, 0, 0, 40000, 1, strip.View());
    DrawRotated(dst.View(), 0, 0, strip.View(), 0, 1, 1, 1, false);
    EXPECT_EQ(dst.CountNot(0), 0);
    EXPECT_TRUE(dst.BorderIntact());
    StretchCopy(dst.View(), -19000, 0, 1000, 1, 0, 0, 32767, 1, strip.View());
    EXPECT_EQ(dst.CountNot(0xFF000001), 0);
}

TEST(Draw, StretchedGuards) {
    TestImage src = Pattern(4, 4, 0xFF);
    TestImage dst(8, 8, 0xFF102030);
    // Weight 0 and tint 0 leave the destination as it was.
    StretchWeight(dst.View(), 0, 0, 8, 8, 0, 0, 4, 4, src.View(), 0);
    StretchTint(dst.View(), 0, 0, 8, 8, 0, 0, 4, 4, src.View(), 0);
    EXPECT_EQ(dst.CountNot(0xFF102030), 0);
    TestImage white(8, 8), blend(8, 8);
    // A white tint must equal a plain stretching blend.
    StretchTint(white.View(), 0, 0, 8, 8, 0, 0, 4, 4, src.View(), 0xFFFFFFFF);
    StretchBlend(blend.View(), 0, 0, 8, 8, 0, 0, 4, 4, src.View());
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(white.At(x, y), blend.At(x, y));
}

TEST(Draw, FillsAndCoverage) {
    TestImage image(5, 5, 0xFF000000);
    // Colour alpha 0 changes nothing; at full alpha the rectangle clips to columns 1 to 4 and rows
    // 1 to 2, 4 x 2 = 8 pixels.
    FillRectBlend32(image.View(), 1, 1, 9, 3, 0x00FFFFFF);
    EXPECT_EQ(image.CountNot(0xFF000000), 0);
    FillRectBlend32(image.View(), 1, 1, 9, 3, 0xFFFFFFFF);
    EXPECT_EQ(image.CountNot(0xFF000000), 8);
    // Sets only the alpha byte of every pixel, so black 0xFF000000 becomes 0x12000000.
    SetAlphaRect(image.View(), 0x12);
    EXPECT_EQ(image.At(0, 0), 0x12000000u);
    EXPECT_TRUE(image.BorderIntact());

    // Two rows of three 8-bit coverage values, Pitch 3 bytes a row.
    uint8_t glyph[2 * 3] = {0, 128, 255, 255, 0, 64};
    TPixelsBufRef coverage;
    coverage.Bits = glyph;
    coverage.Pitch = 3;
    coverage.Width = 3;
    coverage.Height = 2;
    coverage.BitCount = 8;
    TestImage text(4, 4, 0xFF000000);
    // Colour alpha 0 again changes nothing.
    DrawCoverageBlendAt(text.View(), 2, -1, 0x00FFFFFF, coverage);
    EXPECT_EQ(text.CountNot(0xFF000000), 0);
    // At (2, -1) glyph row 0 falls above the image; full coverage writes the colour as it is and
    // zero coverage writes 0.
    DrawCoverageCopyAt(text.View(), 2, -1, 0xFF102030, coverage);
    // Row 1 of the glyph lands on row 0, clipped after two columns.
    EXPECT_EQ(text.At(2, 0), 0xFF102030u);
    EXPECT_EQ(text.At(3, 0), 0u);
    EXPECT_EQ(text.CountNot(0xFF000000), 2);
    EXPECT_TRUE(text.BorderIntact());
}

}  // namespace
}  // namespace morvek
