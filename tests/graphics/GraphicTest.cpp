/*
 * Tests the pixel routines on small TestImage views: line drawing with clipping and extreme
 * coordinates, vertical lines on top-down and bottom-up views, 3D frames, quarter-turn copies, and
 * conversion of packed, palette and SIMD rows into 32-bit colour. Set turns an image into the
 * coordinates of its non-zero pixels, so shapes compare regardless of colour. BorderIntact is
 * asserted after writes that start outside the view or exceed it.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

#include "graphics/Q_ColorToRGB32.h"
#include "graphics/Q_Graphic.h"
#include "tests/graphics/TestImage.h"

namespace morvek {
namespace {

using test::TestImage;

std::set<std::pair<int32_t, int32_t>> Set(TestImage& image) {
    std::set<std::pair<int32_t, int32_t>> set;
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x)
            if (image.At(x, y)) set.insert({x, y});
    return set;
}

// The line from (0, 0) to (3, 1) sets three pixels and leaves its end point (3, 1) unset.
TEST(Graphic, DrawLine) {
    TestImage image(6, 6);
    DrawLine(image.View(), 0, 0, 3, 1, 0x80FFFFFF);
    EXPECT_EQ(Set(image), (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {1, 0}, {2, 1}}));
    EXPECT_EQ(image.At(0, 0), 0x80FFFFFFu);  // stored, not blended

    // A line of zero length draws nothing, and DrawLineAlpha with alpha 0 leaves every pixel 0.
    TestImage dot(6, 6);
    DrawLine(dot.View(), 2, 2, 2, 2, 0xFFFFFFFF);
    DrawLineAlpha(dot.View(), 1, 1, 4, 4, 0x00FFFFFF);
    EXPECT_TRUE(Set(dot).empty());

    TestImage outside(6, 6);
    DrawLine(outside.View(), -20, -3, 30, 9, 0xFFFFFFFF);
    DrawLine(outside.View(), 5, -10, -10, 5, 0xFFFFFFFF);
    DrawLineAlpha(outside.View(), -4, 7, 12, -1, 0x80FFFFFF);
    EXPECT_FALSE(Set(outside).empty());
    EXPECT_TRUE(outside.BorderIntact());
}

// These ends give spans such as INT32_MAX − INT32_MIN that do not fit in int32_t. Both line
// routines must still write only inside the image.
TEST(Graphic, LinesWithEndsAtTheLimitsOfTheCoordinates) {
    constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    struct Case {
        int32_t x1, y1, x2, y2;
    };
    for (const auto& c : {Case{kMin, 5, kMax, 5}, Case{5, kMin, 5, kMax}, Case{kMin, kMin, kMax, kMax},
                          Case{kMax, kMin, kMin, kMax}, Case{kMin, 5, 5, kMax}, Case{kMax, 2, -3, kMin}}) {
        TestImage image(10, 10);
        DrawLine(image.View(), c.x1, c.y1, c.x2, c.y2, 0xFFFFFFFF);
        DrawLineAlpha(image.View(), c.x2, c.y2, c.x1, c.y1, 0x80FFFFFF);
        EXPECT_TRUE(image.BorderIntact()) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
    }
}

// DrawVLine gives the same pixels whichever end comes first and includes both ends: rows 1 to 3
// make three pixels.
TEST(Graphic, LinesAndFramesInEitherOrder) {
    TestImage down(5, 5), up(5, 5);
    DrawVLine(down.View(), 2, 1, 3, 0xFF00FF00);
    DrawVLine(up.View(), 2, 3, 1, 0xFF00FF00);
    EXPECT_EQ(Set(down), Set(up));
    EXPECT_EQ(Set(down).size(), 3u);

    // A bottom-up view (negative pitch) steps its columns upwards in memory.
    TestImage flipped(5, 5);
    TARGBColor32BufRef bottomUp = flipped.View();
    FlipBufRef(bottomUp);
    // Rows 0 and 1 of the flipped view are the image's rows 4 and 3.
    DrawVLine(bottomUp, 2, 0, 1, 0xFF00FF00);
    DrawVLine(bottomUp, 3, 0, 1, 0x8000FF00);
    EXPECT_EQ(flipped.At(2, 4), 0xFF00FF00u);
    EXPECT_EQ(flipped.At(2, 3), 0xFF00FF00u);
    EXPECT_NE(flipped.At(3, 3), 0u);
    EXPECT_EQ(flipped.CountNot(0), 4);
    EXPECT_TRUE(flipped.BorderIntact());

    TestImage a(6, 6, 0xFF808080), b(6, 6, 0xFF808080);
    Frame3D(a.View(), 1, 1, 4, 4, 255);
    Frame3D(b.View(), 4, 4, 1, 1, 255);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(a.At(x, y), b.At(x, y));
    // Raised: white top and left, black bottom and right; the top edge, drawn last, owns its corners.
    EXPECT_EQ(a.At(2, 1), 0xFFFFFFFFu);
    EXPECT_EQ(a.At(1, 2), 0xFFFFFFFFu);
    EXPECT_EQ(a.At(4, 2), 0xFF000000u);
    EXPECT_EQ(a.At(2, 4), 0xFF000000u);
    EXPECT_EQ(a.At(4, 1), 0xFFFFFFFFu);
    EXPECT_EQ(a.At(1, 4), 0xFFFFFFFFu);
    EXPECT_EQ(a.At(4, 4), 0xFF000000u);
    EXPECT_EQ(a.At(2, 2), 0xFF808080u);
}

// Each source pixel holds 10 × y + x, so a value names its origin. A 90-degree turn puts the
// bottom-left 10 at the top left, 180 degrees puts 12 there, and 270 degrees puts the top-right 2
// there. The 1 × 1 target receives only the pixel that fits.
TEST(Graphic, QuarterTurns) {
    TestImage src(3, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) src.At(x, y) = uint32_t(10 * y + x);
    TestImage r90(2, 3), r180(3, 2), r270(2, 3), small(1, 1);
    RotateCopy90(r90.View(), src.View());
    RotateCopy180(r180.View(), src.View());
    RotateCopy270(r270.View(), src.View());
    RotateCopy90(small.View(), src.View());
    EXPECT_EQ(r90.At(0, 0), 10u);  // the bottom-left corner turns to the top left
    EXPECT_EQ(r90.At(1, 2), 2u);
    EXPECT_EQ(r180.At(0, 0), 12u);
    EXPECT_EQ(r270.At(0, 0), 2u);
    EXPECT_EQ(r270.At(1, 2), 10u);
    EXPECT_EQ(small.At(0, 0), 10u);
    EXPECT_TRUE(small.BorderIntact());
}

// Converts a one-row source, whose pitch is its byte count, into a fresh image at (0, 0), or into
// out when given, and returns the first pixel.
TARGBColor32 ConvertOne(uint8_t format, int32_t bitCount, std::vector<uint8_t> bytes, int32_t width = 1,
                        std::vector<TARGBColor32> palette = {}, TestImage* out = nullptr) {
    TPixelsBufRef src;
    src.Bits = bytes.data();
    src.Pitch = int32_t(bytes.size());
    src.Width = width;
    src.Height = 1;
    src.BitCount = bitCount;
    src.PixelFormat = format;
    src.Palette = std::make_shared<std::vector<TARGBColor32>>(palette);
    TestImage local(width, 1);
    TestImage& dst = out ? *out : local;
    ConvertToARGB32(dst.View(), 0, 0, src);
    EXPECT_TRUE(dst.BorderIntact());
    return dst.At(0, 0);
}

TEST(Graphic, RowConverters) {
    EXPECT_EQ(ConvertOne(3, 16, {0xFF, 0xFF}), 0xFFF8FCF8u);
    EXPECT_EQ(ConvertOne(4, 15, {0xFF, 0x7F}), 0xFFF8F8F8u);
    EXPECT_EQ(ConvertOne(1, 32, {0x78, 0x56, 0x34, 0x12}), 0xFF345678u);
    EXPECT_EQ(ConvertOne(2, 24, {0x30, 0x20, 0x10}), 0xFF102030u);
    EXPECT_EQ(ConvertOne(0, 32, {0x78, 0x56, 0x34, 0x12}), 0x12345678u);

    const std::vector<TARGBColor32> palette = {0xA0, 0xA1, 0xA2};
    TestImage four(2, 1);
    // With 4 bits per pixel, the high nibble of 0x12 gives the first index, 1, and the low nibble
    // the second, 2. With 1 bit, 0x80 sets only the first pixel's index.
    ConvertOne(6, 4, {0x12}, 2, palette, &four);
    EXPECT_EQ(four.At(0, 0), 0xA1u);
    EXPECT_EQ(four.At(1, 0), 0xA2u);
    TestImage one(8, 1);
    ConvertOne(7, 1, {0x80}, 8, palette, &one);
    EXPECT_EQ(one.At(0, 0), 0xA1u);
    for (int32_t x = 1; x < 8; ++x) EXPECT_EQ(one.At(x, 0), 0xA0u);
    // Indices past a short palette read opaque black, never past its end.
    EXPECT_EQ(ConvertOne(5, 8, {200}, 1, palette), 0xFF000000u);
}

// Each SIMD level the CPU supports must match the plain converter for every count from 0 to 40 and
// every starting pixel from 0 to 3. The fixed seed makes failures repeat.
TEST(Graphic, VectorConvertersGiveThePlainBits) {
    std::mt19937 random(7);
    for (uint8_t format : {uint8_t{1}, uint8_t{2}}) {
        const int bytesPerPixel = format == 1 ? 4 : 3;
        for (TSimdLevel level : {TSimdLevel::SSE2, TSimdLevel::SSSE3, TSimdLevel::AVX2}) {
            if (level > CpuSimdLevel()) continue;
            for (int32_t n = 0; n <= 40; ++n)
                for (int32_t first = 0; first < 4; ++first) {
                    // The row ends exactly where its last pixel does.
                    std::vector<uint8_t> row(size_t((first + n) * bytesPerPixel));
                    for (uint8_t& b : row) b = uint8_t(random());
                    std::vector<TARGBColor32> plain(static_cast<size_t>(n)), fast(static_cast<size_t>(n));
                    RowConverter(format, TSimdLevel::None)(plain.data(), row.data(), first, n, nullptr);
                    RowConverter(format, level)(fast.data(), row.data(), first, n, nullptr);
                    ASSERT_EQ(plain, fast) << int(format) << " level " << int(level) << " n " << n;
                }
        }
    }
}

// A negative destination position moves the source origin instead: (−3, −1) makes destination (0,
// 0) show source (3, 1). Source row 2 does not exist, so destination row 1 is left untouched.
TEST(Graphic, ConvertMovesTheSourceOriginForNegativePositions) {
    uint8_t bits[2] = {0x1E, 0x40};  // 1-bit: 0001 1110 0100 0000
    TPixelsBufRef src;
    src.Bits = bits;
    src.Pitch = 1;
    src.Width = 8;
    src.Height = 2;
    src.BitCount = 1;
    src.PixelFormat = 7;
    src.Palette = std::make_shared<std::vector<TARGBColor32>>(std::vector<TARGBColor32>{0, 1});
    TestImage dst(8, 2, 7);
    ConvertToARGB32(dst.View(), -3, -1, src);
    // Destination (0, 0) is source (3, 1) onwards: bits 0 0 0 0 0, then the untouched rest.
    EXPECT_EQ(dst.At(0, 0), 0u);
    EXPECT_EQ(dst.At(5, 0), 7u);
    EXPECT_EQ(dst.At(0, 1), 7u);
    // Row 0 read from column 3 gives 1 1 1 1 0, so x 0 to 3 get index 1 and x 4 gets 0.
    ConvertToARGB32(dst.View(), -3, 0, src);
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(dst.At(x, 0), uint32_t(x < 4)) << x;
}

}  // namespace
}  // namespace morvek
