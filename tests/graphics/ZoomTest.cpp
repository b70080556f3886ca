/*
 * Checks the fixed-point sampling kernels and the stretch and rotate routines built on them
 * against scalar references, pixel for pixel. The filter tests pin entries of the cubic tables,
 * check that the SSE2 4x4 kernel matches the MMX one, and check that the clamped samplers fade out
 * past the source edge. The zoom tests compare each SIMD level the CPU supports with the scalar
 * path, and check that a frame cut from a strip never picks up its neighbours. The rotate tests
 * rebuild DrawRotated from RotatedPixelByPixel, which spells the rule out one pixel at a time.
 * Each destination is a TestImage, whose sentinel border catches writes outside the view.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "graphics/Q_Blend.h"
#include "graphics/Q_Draw.h"
#include "graphics/Q_DrawZoom.h"
#include "graphics/Q_Filter.h"
#include "graphics/ScreenScale.h"
#include "tests/graphics/TestImage.h"

namespace morvek {
namespace {

using test::TestImage;

// The picture is filled from a seeded generator, so every run of a case sees the same pixels,
// alpha included.
TestImage Random(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    TestImage image(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) image.At(x, y) = random();
    return image;
}

// Compares only the visible pixels, not the sentinel border, and expects both pictures to be the
// same size.
bool Same(TestImage& a, TestImage& b) {
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x)
            if (a.At(x, y) != b.At(x, y)) return false;
    return true;
}

TEST(Filter, KernelTables) {
    // The tables are indexed in 1/256 pixel steps: the weight is at its full scale at 0, crosses
    // zero at 256 (one pixel), goes negative past it, and is zero again at 512.
    EXPECT_EQ(CubicTable10[0], 1024);
    EXPECT_EQ(CubicTable10[64], 912);
    EXPECT_EQ(CubicTable10[256], 0);
    EXPECT_EQ(CubicTable10[320], -144);
    EXPECT_EQ(CubicTable10[512], 0);
    EXPECT_EQ(CubicTable14[0], 16384);
    // The 14-bit table rounds to the nearest value, so 16352.47 is stored as 16352.
    EXPECT_EQ(CubicTable14[8], 16352);  // 16352.47: rounded to the nearest
    EXPECT_EQ(CubicTable14[128], 10240);
    EXPECT_EQ(CubicTable14[264], -480);
    // For a fraction t the four taps sit at indices t, 256-t, 256+t and 512-t. Their weights must
    // add up to the table's scale within rounding, so a flat picture stays flat.
    for (size_t t = 0; t < 256; ++t) {
        const int32_t sum10 = CubicTable10[t + 256] + CubicTable10[t] + CubicTable10[256 - t] + CubicTable10[512 - t];
        const int32_t sum14 = CubicTable14[t + 256] + CubicTable14[t] + CubicTable14[256 - t] + CubicTable14[512 - t];
        EXPECT_NEAR(sum10, 1024, 1) << t;
        EXPECT_NEAR(sum14, 16384, 2) << t;
    }
}

TEST(Filter, SixteenBitBicubicKernelOnFlatTaps) {
    for (uint32_t value : {200u, 255u}) {
        TARGBColor32 taps[16];
        std::fill(std::begin(taps), std::end(taps), value * 0x01010101u);
        // A flat 200 comes back exact at every quarter fraction. A flat 255 comes back as 254 at
        // fractions 64 and 192.
        const uint32_t expected[4] = {value, value == 255 ? 254 : value, value, value == 255 ? 254 : value};
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(Bicubic4x4MMX(taps, 64 * i, 64 * i), expected[i] * 0x01010101u) << value << " at " << 64 * i;
    }
}

// Random taps, flat extremes (the saturating sums clip there) and every fraction pair on a grid.
TEST(Filter, FourChannelBicubicKernelEqualsTheScalarOne) {
    // A fixed seed, so a failing round and fraction pair can be rerun.
    std::mt19937 random(20261216);
    for (int round = 0; round < 300; ++round) {
        TARGBColor32 taps[16];
        for (TARGBColor32& tap : taps) {
            // A quarter of the taps are all-ones and a quarter are zero, so the saturating paths
            // are reached often.
            const uint32_t kind = random() % 4;
            tap = kind == 0 ? 0xFFFFFFFFu : kind == 1 ? 0u : uint32_t(random());
        }
        for (uint32_t tx = 0; tx < 256; tx += 17)
            for (uint32_t ty = 0; ty < 256; ty += 15)
                ASSERT_EQ(Bicubic4x4Sse2(taps, tx, ty), Bicubic4x4MMX(taps, tx, ty))
                    << "round " << round << " at " << tx << ", " << ty;
    }
    TARGBColor32 flat[16];
    std::fill(std::begin(flat), std::end(flat), 0xFFFFFFFFu);
    // The fractions t and 255-t walk both axes across every value with all taps at their maximum.
    for (uint32_t t = 0; t < 256; ++t) ASSERT_EQ(Bicubic4x4Sse2(flat, t, 255 - t), Bicubic4x4MMX(flat, t, 255 - t));
    // The table keeps the scalar kernel at level None and takes this one above it: same pixels.
    TestImage src = Random(9, 9, 3);
    // Both tables are built with the MMX family; the second also gets SSE2, so only the bicubic
    // kernel behind Clamped[2] differs.
    const TSamplerTable scalar = BuildSamplerTable(true), vector = BuildSamplerTable(true, TSimdLevel::SSE2);
    // Positions are 16.16 fixed point. The span from -0x10000 to 0x90000 reaches one pixel past
    // each edge of the 9-pixel source, and the odd steps give many different fractions.
    for (int32_t y = -0x10000; y < 0x90000; y += 0x3A00)
        for (int32_t x = -0x10000; x < 0x90000; x += 0x4100)
            ASSERT_EQ(vector.Clamped[2](src.View(), x, y), scalar.Clamped[2](src.View(), x, y)) << x << ", " << y;
}

TEST(Filter, ClampedSamplersFadeOutside) {
    TestImage image(3, 3, 0xFF102030);
    image.At(0, 0) = 0xFF405060;
    const TSamplerTable& samplers = SamplerTable();
    // With filter 0 a sample one pixel left of the source keeps the colour of pixel (0,0) but
    // drops its alpha to 0.
    EXPECT_EQ(samplers.Clamped[0](image.View(), -0x10000, 0), 0x00405060u);
    EXPECT_EQ(samplers.Clamped[0](image.View(), 0, 0), 0xFF405060u);
    // Both bilinear families keep a flat picture flat and fade a half-outside sample to half alpha.
    for (bool mmx : {false, true}) {
        const TSamplerTable table = BuildSamplerTable(mmx);
        // The point (1.5, 1.25) lies inside a flat picture, so bilinear blending returns the fill
        // unchanged.
        EXPECT_EQ(table.Fast[1](image.View(), 0x18000, 0x14000), 0xFF102030u);
        // The 3-pixel-wide source ends at 0x30000, so a bilinear footprint centred at 2.5 has half
        // its weight outside.
        EXPECT_EQ(table.Clamped[1](image.View(), 0x28000, 0x10000) >> 24, 0x7Fu);  // half of it outside
    }
}

TEST(Zoom, TwoByTwoWhiteFadesAtItsBorder) {
    TestImage src(2, 2, 0xFFFFFFFF), dst(8, 8);
    TStretchSetup setup;
    ASSERT_TRUE(SetUpStretch(dst.View(), 0, 0, 8, 8, 0, 0, 2, 2, src.View(), setup));
    // 2 source pixels over 8 destination pixels is a quarter pixel, 16384; the setup's step is one
    // above that.
    EXPECT_EQ(setup.StepX, 16385);
    // In integer division 16385 / 2 is 8192, and 8192 - 32768 gives -24576, that is -0.375 of a
    // pixel in 16.16.
    EXPECT_EQ(setup.StepX / 2 - 0x8000, -24576);
    ZoomBilinearMMX(dst.View(), 0, 0, 8, 8, 0, 0, 2, 2, src.View());
    // Corner samples reach outside the 2x2 source, so even white comes out with alpha 0x63.
    EXPECT_EQ(dst.At(0, 0), 0x63FEFEFEu);
    const uint32_t row[8] = {0x63, 0x8B, 0x9E, 0x9E, 0x9E, 0x9E, 0x8B, 0x63};
    const uint32_t column[8] = {0x63, 0x8B, 0x9F, 0x9F, 0x9F, 0x9F, 0x8B, 0x63};
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(dst.At(i, 0) >> 24, row[i]) << i;
        EXPECT_EQ(dst.At(0, i) >> 24, column[i]) << i;
    }
    EXPECT_EQ(dst.At(4, 4), 0xFEFEFEFEu);
    TestImage sse2(8, 8);
    ZoomBilinearSSE2(sse2.View(), 0, 0, 8, 8, 0, 0, 2, 2, src.View());
    // The SSE2 bilinear zoom must match the MMX one bit for bit, border fade included.
    EXPECT_TRUE(Same(dst, sse2));
}

TEST(Zoom, OwnSizeCopies) {
    TestImage src = Random(9, 7, 1), dst(9, 7);
    // At its own size the bicubic zoom reproduces the source exactly.
    ZoomBicubicSSE2(dst.View(), 0, 0, 9, 7, 0, 0, 9, 7, src.View());
    EXPECT_TRUE(Same(src, dst));
}

TEST(Zoom, EveryPathGivesTheScalarKernelsBits) {
    struct Case {
        int32_t sw, sh, dw, dh;
    };
    const Case cases[] = {{2, 2, 8, 8},   {9, 7, 31, 23},   {40, 30, 17, 11},
                          {5, 13, 64, 3}, {64, 64, 65, 63}, {3, 3, 2, 9}};
    for (const Case& c : cases) {
        // The source is 4 pixels wider and 2 taller than the frame, and the frame sits at (2, 1)
        // inside it. The seed depends on the sizes, so each case gets different pixels.
        TestImage src = Random(c.sw + 4, c.sh + 2, uint32_t(c.sw * 100 + c.dw));
        for (TZoomKernel kernel : {TZoomKernel::Bilinear2x2, TZoomKernel::Bicubic4x4}) {
            SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.dw) + "x" +
                         std::to_string(c.dh) + " kernel " + std::to_string(int(kernel)));
            // The source rectangle is a frame inside a larger picture, drawn at an offset and clipped.
            TestImage reference(c.dw, c.dh), clampedOnly(c.dw, c.dh);
            ZoomAt(kernel, TSimdLevel::None, true, reference.View(), -1, 0, c.dw, c.dh, 2, 1, 2 + c.sw, 1 + c.sh,
                   src.View());
            ZoomAt(kernel, TSimdLevel::None, false, clampedOnly.View(), -1, 0, c.dw, c.dh, 2, 1, 2 + c.sw, 1 + c.sh,
                   src.View());
            EXPECT_TRUE(Same(reference, clampedOnly));
            for (TSimdLevel level : {TSimdLevel::SSE2, TSimdLevel::AVX2}) {
                // Levels the CPU lacks are skipped, so on such a machine only the scalar
                // comparison runs.
                if (level > CpuSimdLevel()) continue;
                TestImage fast(c.dw, c.dh);
                ZoomAt(kernel, level, true, fast.View(), -1, 0, c.dw, c.dh, 2, 1, 2 + c.sw, 1 + c.sh, src.View());
                EXPECT_TRUE(Same(reference, fast)) << "level " << int(level);
                EXPECT_TRUE(fast.BorderIntact());
            }
        }
    }
}

TEST(Zoom, AFrameNeverShowsItsNeighbour) {
    // Frame 1 of a strip of opaque frames: every zoomed pixel keeps frame 1's colour channels.
    TestImage strip(30, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 30; ++x) strip.At(x, y) = x < 10 ? 0xFF0000FF : x < 20 ? 0xFF00FF00 : 0xFFFF0000;
    for (bool bicubic : {false, true}) {
        TestImage wide(700, 9);
        (bicubic ? SmoothStretchBicubic : SmoothStretchBilinear)(wide.View(), 0, 0, 700, 9, 10, 0, 20, 4, strip.View());
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 700; ++x) ASSERT_EQ(wide.At(x, y) & 0x00FF00FF, 0u) << x << "," << y;
    }
}

TEST(Zoom, PlainPathSplitsBorderAndInterior) {
    TestImage src(6, 6, 0xFFC8C8C8), dst(13, 11);
    // Filter 1 picks the bilinear pair from the table built without MMX.
    SmoothStretchWith(BuildSamplerTable(false), 1, dst.View(), 0, 0, 13, 11, 0, 0, 6, 6, src.View());
    // Flat inside; the border fades.
    EXPECT_EQ(dst.At(6, 5), 0xFFC8C8C8u);
    // The corner sample reaches outside the source, so its alpha drops below opaque.
    EXPECT_LT(dst.At(0, 0) >> 24, 255u);
    EXPECT_TRUE(dst.BorderIntact());
}

TEST(Zoom, SmoothStretchBlendDropsTheOuterSamples) {
    TestImage src(4, 4, 0xFFFFFFFF), dst(8, 8, 0xFF000000);
    // A 4x4 white source doubled onto black: the corner keeps the black under it, while the centre
    // turns fully white.
    SmoothStretchBlend(dst.View(), 0, 0, src.View(), 8, 8);
    EXPECT_EQ(dst.At(0, 0), 0xFF000000u);
    EXPECT_EQ(dst.At(4, 4), 0xFFFFFFFFu);
    EXPECT_TRUE(dst.BorderIntact());
}

TEST(Rotated, QuarterAndHalfTurnsAndScales) {
    TestImage src(5, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) src.At(x, y) = 0xFF000000u | uint32_t(10 * y + x + 1);
    TestImage plain(21, 21);
    // With angle 0, unit scales and filter 0, the 5x5 source is centred on (10,10), so its centre
    // pixel (2,2) lands there and the copy covers 8 to 12.
    DrawRotated(plain.View(), 10, 10, src.View(), 0, 1, 1, 0, false);
    EXPECT_EQ(plain.CountNot(0), 25);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(plain.At(8 + x, 8 + y), src.At(x, y));

    TestImage half(21, 21);
    // A half turn maps source (x,y) to destination (12-x, 12-y). With opaque pixels, blending
    // gives the same result as storing.
    DrawRotated(half.View(), 10, 10, src.View(), std::numbers::pi, 1, 1, 0, true);
    EXPECT_EQ(half.CountNot(0), 25);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(half.At(12 - x, 12 - y), src.At(x, y));

    TestImage none(21, 21);
    // A zero scale, a NaN angle and an infinite scale must each draw nothing.
    DrawRotated(none.View(), 10, 10, src.View(), 0, 0, 1, 1, false);
    DrawRotated(none.View(), 10, 10, src.View(), NAN, 1, 1, 1, false);
    DrawRotated(none.View(), 10, 10, src.View(), 0, INFINITY, 1, 1, false);
    EXPECT_EQ(none.CountNot(0), 0);
}

TEST(Rotated, SoftEdgesOnlyAtTheEdge) {
    TestImage src(16, 16, 0xFFFFFFFF);
    {
        const uint8_t filter = 1;
        TestImage dst(40, 40);
        DrawRotated(dst.View(), 20, 20, src.View(), std::numbers::pi / 4, 1, 1, filter, false);
        int32_t drawn = 0;
        for (int32_t y = 1; y < 39; ++y)
            for (int32_t x = 1; x < 39; ++x) {
                if (!dst.At(x, y)) continue;
                ++drawn;
                // A pixel counts as edge when a 4-neighbour is empty or less than opaque; every
                // other drawn pixel must be fully opaque.
                const bool edge = !dst.At(x - 1, y) || !dst.At(x + 1, y) || !dst.At(x, y - 1) || !dst.At(x, y + 1) ||
                                  (dst.At(x - 1, y) >> 24) < 255 || (dst.At(x + 1, y) >> 24) < 255 ||
                                  (dst.At(x, y - 1) >> 24) < 255 || (dst.At(x, y + 1) >> 24) < 255;
                if (!edge) {
                    EXPECT_EQ(dst.At(x, y) >> 24, 255u) << x << "," << y << " filter " << int(filter);
                }
            }
        // The 45-degree turn plus its soft rim covers more than the 256 source pixels.
        EXPECT_GT(drawn, 16 * 16);
        EXPECT_TRUE(dst.BorderIntact());
    }
    // Filters above 2 act as 2.
    TestImage bicubic(40, 40), above(40, 40);
    DrawRotated(bicubic.View(), 20, 20, src.View(), 0.5, 1.3, 0.8, 2, true);
    DrawRotated(above.View(), 20, 20, src.View(), 0.5, 1.3, 0.8, 3, true);
    EXPECT_TRUE(Same(bicubic, above));
    EXPECT_GT(bicubic.CountNot(0), 16 * 16);
}

// The turn pixel by pixel as the rule reads: every pixel of the clipped box of the corners steps its
// source position; inside the fast sampler's reach it takes the fast sample, within a pixel of the
// source (with a filter) the clamped one; blended by BlendPixel32 or stored.
void RotatedPixelByPixel(TestImage& dst, int32_t x, int32_t y, TestImage& src, double angle, double scaleX,
                         double scaleY, uint8_t filter, bool blend) {
    TARGBColor32BufRef source = src.View();
    // Both scales negative is a half turn. A single negative scale flips the source view with
    // FlipBufRef; a negative x scale also adds a half turn.
    if (scaleX < 0 && scaleY < 0) {
        angle += std::numbers::pi;
        scaleX = -scaleX, scaleY = -scaleY;
    } else if (scaleY < 0) {
        FlipBufRef(source);
        scaleY = -scaleY;
    } else if (scaleX < 0) {
        FlipBufRef(source);
        angle += std::numbers::pi;
        scaleX = -scaleX;
    }
    // Brings the angle into [0, 2pi); for example the case angle -1 becomes 2pi - 1 (about 5.283).
    angle -= std::trunc(angle / (2 * std::numbers::pi)) * 2 * std::numbers::pi;
    if (angle < 0) angle += 2 * std::numbers::pi;
    filter = std::min<uint8_t>(filter, 2);
    // ax, ay, bx and by map a destination offset back to a source offset: the inverse of scale
    // after rotation.
    const double c = std::cos(angle), s = std::sin(angle);
    const double ax = c / scaleX, ay = s / scaleX, bx = -s / scaleY, by = c / scaleY;
    // The source centre in pixel units; for example width 17 gives 8.
    const double cx = (source.Width - 1) / 2.0, cy = (source.Height - 1) / 2.0;
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    // The corners are taken one pixel beyond each source edge, at -1 and Width, so the box also
    // holds the faded rim.
    for (double ux : {-1 - cx, source.Width - cx})
        for (double uy : {-1 - cy, source.Height - cy}) {
            const double dx = scaleX * (c * ux + s * uy), dy = scaleY * (c * uy - s * ux);
            minX = std::min(minX, dx), maxX = std::max(maxX, dx), minY = std::min(minY, dy), maxY = std::max(maxY, dy);
        }
    // The box is widened by one pixel at the top and left and by two at the bottom and right, then
    // clipped to the destination.
    const auto left = int32_t(std::max(x + std::floor(minX) - 1, 0.0));
    const auto right = int32_t(std::min(x + std::ceil(maxX) + 2, double(dst.Width())));
    const auto top = int32_t(std::max(y + std::floor(minY) - 1, 0.0));
    const auto bottom = int32_t(std::min(y + std::ceil(maxY) + 2, double(dst.Height())));
    // The steps along a row are rounded once to 16.16 and added up, so the runs must round the
    // same way to match.
    const int64_t stepX = std::llrint(ax * 65536), stepY = std::llrint(ay * 65536);
    const int64_t w = int64_t{source.Width} << 16, h = int64_t{source.Height} << 16;
    // The fast sampler's reach: filter 0 reads only the pixel itself, filter 1 needs one pixel to
    // the right and below, and filter 2 needs one pixel on the low side and two on the high side.
    const int64_t innerLow = filter == 2 ? 0x10000 : 0;
    const int64_t innerHighX = filter == 0 ? w : filter == 1 ? w - 0x10000 : w - 0x20000;
    const int64_t innerHighY = filter == 0 ? h : filter == 1 ? h - 0x10000 : h - 0x20000;
    for (int32_t py = top; py < bottom; ++py) {
        const double dx = double(left) - x, dy = double(py) - y;
        // Each row's start is computed afresh from doubles, so rounding errors never carry from
        // one row to the next.
        int64_t sx = std::llrint((cx + dx * ax + dy * bx) * 65536);
        int64_t sy = std::llrint((cy + dx * ay + dy * by) * 65536);
        for (int32_t px = left; px < right; ++px, sx += stepX, sy += stepY) {
            const bool inner = sx >= innerLow && sx < innerHighX && sy >= innerLow && sy < innerHighY;
            // With a filter, positions within one pixel outside the source still get a faded
            // clamped sample. Filter 0 draws only inside.
            const bool outer = filter != 0 && sx > -0x10000 && sx < w && sy > -0x10000 && sy < h;
            if (!inner && !outer) continue;
            const TPointSampler sampler = inner ? SamplerTable().Fast[filter] : SamplerTable().Clamped[filter];
            const TARGBColor32 sample = sampler(source, int32_t(sx), int32_t(sy));
            if (blend)
                BlendTable().BlendPixel32(&dst.At(px, py), sample);
            else
                dst.At(px, py) = sample;
        }
    }
}

TEST(Rotated, RunsGiveThePixelByPixelTurn) {
    struct Case {
        int32_t width, height, x, y;
        double angle, scaleX, scaleY;
    };
    // The cases cover both turn directions, every sign mix of the scales, a magnified case, a box
    // partly off the destination, and sources of 1x1 up to 71x93.
    const Case cases[] = {
        {17, 11, 30, 25, 0, 1, 1},
        {17, 11, 30, 25, std::numbers::pi / 6, 1, 1},
        {71, 93, 45, 50, 0.3, 0.75, 0.75},
        {71, 93, 45, 50, 1.2217, 0.75, 0.75},
        {16, 16, 30, 25, std::numbers::pi / 2, 1, 1},
        {9, 14, 30, 25, 2.5, 1.3, 0.8},
        {9, 14, 30, 25, -1, -1, 1},
        {9, 14, 30, 25, 4, 1, -0.6},
        {9, 14, 30, 25, 0.7, -0.9, -1.2},
        {12, 12, 30, 25, 0.01, 3.5, 2.25},
        {40, 30, 2, 3, 0.9, 1, 1},
        {40, 30, 58, 47, 5.5, 1, 1},  // partly outside the destination
        {1, 1, 30, 25, 0.4, 1, 1},
        {2, 3, 30, 25, 0.4, 4, 4},
        {3, 2, 30, 25, 0.8, 1, 1},
    };
    std::mt19937 random(55);
    for (const Case& c : cases) {
        TestImage src(c.width, c.height);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                const uint32_t pick = random() % 4, color = random() & 0x00FFFFFF;
                // Alpha is either 0, opaque or random, so blending meets all three kinds.
                src.At(x, y) = color | (pick == 0 ? 0u : pick == 1 ? 0xFF000000u : (random() & 0xFF) << 24);
            }
        // A framed copy kept across turns (a card in flight) gives the same bits on every turn.
        TFramedPicture kept;
        for (uint8_t filter = 0; filter <= 2; ++filter)
            for (bool blend : {false, true}) {
                TestImage turned(60, 50), expected(60, 50);
                for (int32_t y = 0; y < 50; ++y)
                    for (int32_t x = 0; x < 60; ++x) turned.At(x, y) = expected.At(x, y) = uint32_t(random());
                // again keeps an untouched copy of the noise for the run through the kept framed
                // picture.
                TestImage again = turned;
                DrawRotated(turned.View(), c.x, c.y, src.View(), c.angle, c.scaleX, c.scaleY, filter, blend);
                RotatedPixelByPixel(expected, c.x, c.y, src, c.angle, c.scaleX, c.scaleY, filter, blend);
                EXPECT_TRUE(Same(turned, expected))
                    << c.width << "x" << c.height << " angle " << c.angle << " scales " << c.scaleX << "," << c.scaleY
                    << " filter " << int(filter) << " blend " << blend;
                EXPECT_TRUE(turned.BorderIntact());
                // kept is reused across every filter and blend, so a framing left over from one
                // call must not change the next.
                DrawRotated(again.View(), c.x, c.y, src.View(), c.angle, c.scaleX, c.scaleY, filter, blend, &kept);
                EXPECT_TRUE(Same(again, expected)) << c.width << "x" << c.height << " kept, filter " << int(filter);
            }
        // A picture of another place and size is framed anew, though the copy of the last one is kept.
        TestImage other(c.height + 3, c.width + 1), turned(60, 50), expected(60, 50);
        for (int32_t y = 0; y < other.Height(); ++y)
            for (int32_t x = 0; x < other.Width(); ++x) other.At(x, y) = uint32_t(random()) | 0xFF000000u;
        DrawRotated(turned.View(), c.x, c.y, other.View(), c.angle, c.scaleX, c.scaleY, 1, true, &kept);
        RotatedPixelByPixel(expected, c.x, c.y, other, c.angle, c.scaleX, c.scaleY, 1, true);
        EXPECT_TRUE(Same(turned, expected)) << c.width << "x" << c.height << " another picture";
    }
}

TEST(ScreenScale, RoundsJustBelowAHalf) {
    EXPECT_EQ(ScaleInt(7), 7);
    EXPECT_FALSE(IsScaled());
    // 7 x 1.5 = 10.5 gives 10 and 3 x 1.5 = 4.5 gives 4: an exact half rounds down.
    EXPECT_EQ(ScaleIntBy(7, 1.5L), 10);
    EXPECT_EQ(ScaleIntBy(3, 1.5L), 4);
    EXPECT_TRUE(IsScaledBy(1.5L));
}

}  // namespace
}  // namespace morvek
