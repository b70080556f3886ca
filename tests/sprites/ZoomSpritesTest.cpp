/*
 * Tests the zoom and rotary sprites against small generated surfaces. The zoom sprite shows a copy
 * of its source: at a scale of 1 it draws that copy as is, and otherwise it draws a resampled
 * cache whose size is the source size times the scale, rounded half to even. Scales that are NaN
 * or infinite are ignored, and fit-to-size derives the scale from the sprite's size. The rotary
 * sprite brings angles into one turn and keeps a square cache as wide as the source's diagonal
 * plus 2, with the source centred at its offsets; a new angle restamps the sprite at once, and
 * while moving it draws straight onto the target. Hit tests count only pixels whose alpha is above
 * 127.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "EffectTestSupport.h"
#include "sprites/ZoomSprites.h"

namespace morvek {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(ZoomSprite, ScalesOfOneDrawTheSourceCopyAndNeverResample) {
    auto source = test::Gradient(10, 7);
    VZoomSprite zoom(source.get(), 1);
    zoom.SetPosition(3, 4);
    auto target = test::Filled(20, 20, 0xFF000000u);
    zoom.Draw(*target);
    // At a scale of 1 no resampled surface is ever made.
    EXPECT_TRUE(zoom.GetScaled().IsEmpty());
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(target->Pixels->GetPixel(3 + x, 4 + y), source->Pixels->GetPixel(x, y)) << x << "," << y;
    // Zeroing the original's pixel leaves the shown surface opaque at that point, which shows the
    // sprite holds its own copy.
    source->Pixels->SetPixel(0, 0, 0);  // a copy: later changes to the original do not show
    EXPECT_NE(zoom.GetShownSurface().IsOpaqueAt(0, 0, 127), false);
}

TEST(ZoomSprite, ScalesRoundHalfToEvenAndFitToSizeFollowsResizes) {
    auto source = test::Gradient(10, 7);
    VZoomSprite zoom(source.get(), 2);
    zoom.SetScale(1.5);
    AbstractSurface& shown = zoom.GetShownSurface();
    EXPECT_EQ(&shown, &zoom.GetScaled());
    EXPECT_EQ(shown.GetWidth(), 15);
    // 10 × 1.5 = 15 across; 7 × 1.5 = 10.5 down, which rounds to 10.
    EXPECT_EQ(shown.GetHeight(), 10);  // 10.5 to the even neighbour
    zoom.SizeToScale();
    EXPECT_EQ(zoom.GetBoundsRect(), (TRect{0, 0, 15, 10}));

    // NaN and infinity are rejected, and the scale stays 1.5.
    zoom.SetScale(std::numeric_limits<double>::quiet_NaN());
    zoom.SetScaleX(std::numeric_limits<double>::infinity());
    EXPECT_EQ(zoom.GetScaleX(), 1.5);

    zoom.SetFitToSize(true);
    zoom.SetWidth(20);
    zoom.SetHeight(14);
    // With fit-to-size on, a size of 20 by 14 over the 10 by 7 source gives a scale of 2 on both
    // axes.
    EXPECT_EQ(zoom.GetScaleX(), 2.0);
    EXPECT_EQ(zoom.GetScaleY(), 2.0);
    EXPECT_EQ(zoom.GetShownSurface().GetWidth(), 20);

    // An empty source has no fitting scale: they stay.
    zoom.SetSource(nullptr);
    zoom.SetWidth(50);
    EXPECT_EQ(zoom.GetScaleX(), 2.0);
    EXPECT_TRUE(zoom.GetShownSurface().IsEmpty());
}

TEST(ZoomSprite, HitsOnlyPixelsWithAlphaAbove127) {
    // An alpha of 0x7F is 127, which misses; the single pixel with 0x80, which is 128, hits.
    auto source = test::Filled(4, 1, 0x7F102030u);
    source->Pixels->SetPixel(2, 0, 0x80102030u);
    VZoomSprite zoom(source.get(), 0);
    zoom.SetWidth(4);
    zoom.SetHeight(1);
    EXPECT_FALSE(zoom.HitTest(1, 0));
    EXPECT_TRUE(zoom.HitTest(2, 0));
    EXPECT_FALSE(zoom.HitTest(5, 0));  // outside the rectangle
}

TEST(ZoomSprite, AHugeScaleLeavesTheCacheEmpty) {
    auto source = test::Gradient(10, 7);
    VZoomSprite zoom(source.get(), 0);
    // At a scale of 1e7 the 10 by 7 source would need a 1e8 by 7e7 cache, and a negative scale has
    // no size at all; in both cases the shown surface is left empty.
    zoom.SetScale(1e7);
    EXPECT_TRUE(zoom.GetShownSurface().IsEmpty());
    zoom.SetScale(-2);
    EXPECT_TRUE(zoom.GetShownSurface().IsEmpty());
}

TEST(RotarySprite, AnglesAreBroughtIntoOneTurn) {
    struct Case {
        double in;
        double out;
    };
    // Worked cases: −π/2 becomes 3π/2, 5π becomes π, and 2π becomes 0. A NaN that follows leaves
    // each angle unchanged.
    const Case cases[] = {{-kPi / 2, 3 * kPi / 2}, {5 * kPi, kPi}, {2 * kPi, 0}, {kPi / 4, kPi / 4}};
    for (const Case& c : cases) {
        VRotarySprite sprite(nullptr, 0);
        sprite.SetAngle(c.in);
        EXPECT_NEAR(sprite.GetAngle(), c.out, 1e-12) << c.in;
        sprite.SetAngle(std::numeric_limits<double>::quiet_NaN());
        EXPECT_NEAR(sprite.GetAngle(), c.out, 1e-12);
    }
}

TEST(RotarySprite, TheCacheIsTheDiagonalWithTheSourceAtItsOffsets) {
    auto source = test::Gradient(30, 40);
    VRotarySprite sprite(source.get(), 0);
    sprite.SetPosition(100, 80);
    AbstractSurface& cache = sprite.GetRotatedSurface();
    // The source diagonal is sqrt(900 + 1600) = 50, and 50 + 2 = 52. The offsets are (52 − 30) / 2
    // = 11 and (52 − 40) / 2 = 6.
    EXPECT_EQ(cache.GetWidth(), 52);  // sqrt(30^2 + 40^2) + 2
    EXPECT_EQ(sprite.GetOffsetX(), 11);
    EXPECT_EQ(sprite.GetOffsetY(), 6);

    test::RecordingView view;
    sprite.Draw(view.Surface());
    // The drawn rectangle is the position minus the offsets: 100 − 11 = 89 and 80 − 6 = 74, with
    // 52 added to each to give 141 and 126.
    EXPECT_EQ(view.rects, (std::vector<TRect>{{89, 74, 141, 126}}));

    // Unturned with the nearest filter the source lands pixel for pixel at the sprite's place.
    auto target = test::Filled(200, 200, 0xFF000000u);
    sprite.Draw(*target);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 30; ++x)
            ASSERT_EQ(target->Pixels->GetPixel(100 + x, 80 + y), source->Pixels->GetPixel(x, y)) << x << "," << y;
    EXPECT_EQ(target->Pixels->GetPixel(99, 80), 0xFF000000u);

    // Hit tests read the cache shifted by the offsets.
    EXPECT_TRUE(sprite.HitTest(0, 0));
    EXPECT_TRUE(sprite.HitTest(29, 39));
    EXPECT_FALSE(sprite.HitTest(-5, 0));
    EXPECT_FALSE(sprite.HitTest(30, 0));
}

TEST(RotarySprite, ANewAngleReStampsAtOnceAndTurnsThePicture) {
    auto source = test::Filled(20, 4, 0xFFFFFFFFu);
    VRotarySprite sprite(source.get(), 0);
    sprite.GetRotatedSurface();
    const int64_t before = sprite.GetStamp();
    // A new angle restamps the sprite and marks it dirty. An angle one full turn further equals
    // the same angle after normalising, so it changes nothing.
    sprite.SetAngle(kPi / 2);
    EXPECT_NE(sprite.GetStamp(), before);
    EXPECT_TRUE(sprite.GetDirty());
    const int64_t turned = sprite.GetStamp();
    sprite.SetAngle(kPi / 2 + 2 * kPi);  // the same angle: nothing
    EXPECT_EQ(sprite.GetStamp(), turned);
    // A quarter turn stands the bar upright around its centre.
    EXPECT_TRUE(sprite.HitTest(9, -6));
    EXPECT_FALSE(sprite.HitTest(0, 1));

    // The copy keeps the angle and the source and hits the same pixels, but it starts out not
    // dirty.
    auto copy = VRotarySprite::CreateCopy(sprite);
    EXPECT_EQ(copy->GetAngle(), sprite.GetAngle());
    EXPECT_EQ(copy->GetSource(), source.get());
    EXPECT_TRUE(copy->HitTest(9, -6));
    EXPECT_FALSE(copy->GetDirty());
}

// The box of the pixels that are no longer the ground.
TRect Painted(VQSurface& target, TARGBColor32 ground) {
    // The box starts inverted, so the first differing pixel sets all four sides; if no pixel
    // differs it stays inverted.
    TRect box{target.GetWidth(), target.GetHeight(), 0, 0};
    for (int32_t y = 0; y < target.GetHeight(); ++y)
        for (int32_t x = 0; x < target.GetWidth(); ++x)
            if (target.Pixels->GetPixel(x, y) != ground)
                box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                       std::max(box.Bottom, y + 1)};
    return box;
}

TEST(RotarySprite, AMovingPictureIsTurnedOntoTheTargetAndOnceStillIsTheSameAsEver) {
    auto source = test::Gradient(30, 40);
    VRotarySprite still(source.get(), 2), moving(source.get(), 2);
    for (VRotarySprite* sprite : {&still, &moving}) {
        sprite->SetScale(0.75);
        sprite->SetAngle(0.3);
        sprite->SetPosition(60, 50);
    }
    auto atRest = test::Filled(160, 160, 0xFF000000u);
    still.Draw(*atRest);

    moving.SetMoving(true);
    auto inFlight = test::Filled(160, 160, 0xFF000000u);
    moving.Draw(*inFlight);
    // While moving, the picture is turned straight onto the target, bypassing the cache, so the
    // sprite is still dirty after drawing. The painted boxes need only agree to within one pixel.
    EXPECT_TRUE(moving.GetDirty());  // drawn past the cache
    const TRect flown = Painted(*inFlight, 0xFF000000u), rested = Painted(*atRest, 0xFF000000u);
    EXPECT_LE(std::abs(flown.Left - rested.Left), 1);
    EXPECT_LE(std::abs(flown.Top - rested.Top), 1);
    EXPECT_LE(std::abs(flown.Right - rested.Right), 1);
    EXPECT_LE(std::abs(flown.Bottom - rested.Bottom), 1);

    const int64_t stamp = moving.GetStamp();
    // Stopping restamps the sprite, and the next draw comes from the cache again, matching the
    // still sprite pixel for pixel.
    moving.SetMoving(false);
    EXPECT_NE(moving.GetStamp(), stamp);  // the stop is drawn
    auto stopped = test::Filled(160, 160, 0xFF000000u);
    moving.Draw(*stopped);
    for (int32_t y = 0; y < 160; ++y)
        for (int32_t x = 0; x < 160; ++x)
            ASSERT_EQ(stopped->Pixels->GetPixel(x, y), atRest->Pixels->GetPixel(x, y)) << x << "," << y;
}

TEST(RotarySprite, AColourOtherThanWhiteDrawsModulated) {
    auto source = test::Filled(4, 4, 0xFFC86432u);
    VRotarySprite sprite(source.get(), 0);
    auto target = test::Filled(20, 20, 0xFF000000u);
    // Modulating by the 0x80 grey should bring the source's red of 0xC8 to about 0x64; the test
    // accepts any value strictly between 0x50 and 0xC8.
    sprite.DrawAt(*target, 5, 5, true, 0xFF808080u);
    const TARGBColor32 got = target->Pixels->GetPixel(6, 6);
    EXPECT_LT(got & 0xFF0000u, 0xC80000u);
    EXPECT_GT(got & 0xFF0000u, 0x500000u);
}

}  // namespace
}  // namespace morvek
