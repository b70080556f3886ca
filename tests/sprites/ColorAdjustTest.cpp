/*
 * Tests for the brightness adjuster and the sprite that applies it. A helper fills a 2 x 2 surface
 * with one colour, runs a TBrightRGB over the whole buffer and reads back one pixel. Table-driven
 * cases then compare darkening, brightening and identity factors. SetFactor is checked for raising
 * OnChange only on a real change and for ignoring values that are not finite numbers. The last
 * test checks that the sprite reports only its own rectangle, that a change of the adjuster
 * re-stamps the sprite, and that a borrowed adjuster is detached when the sprite is removed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "EffectTestSupport.h"
#include "sprites/ColorAdjust.h"

namespace morvek {
namespace {

// Every pixel of the 2 x 2 surface has the same colour and goes through Apply, so reading back any
// one of them, here (1,1), gives the result for that colour.
TARGBColor32 Adjusted(double factor, TARGBColor32 pixel) {
    auto surface = test::Filled(2, 2, pixel);
    TBrightRGB bright(factor);
    TARGBColor32BufRef view;
    surface->GetCanvas().GetBufRef(view);
    bright.Apply(view);
    return surface->Pixels->GetPixel(1, 1);
}

TEST(BrightRGB, DarkeningModulatesAndBrighteningMapsThroughTheTables) {
    struct Case {
        double factor;
        TARGBColor32 in;
        TARGBColor32 out;
    };
    const Case cases[] = {
        {0.6, 0xFFC86432u, 0xFF773B1Du},  // (200,100,50) -> (119,59,29); alpha 255 -> 254 below
        {1.5, 0xFF6465C8u, 0xFF9698FFu},  // 100 -> 150, 101 -> 152 (151.5 to even), 200 -> 255
        {1.5, 0x80646464u, 0x80969696u},  // the tables keep alpha
        {1.0, 0xFFC86432u, 0xFFC86432u},
    };
    for (const Case& c : cases) {
        const TARGBColor32 got = Adjusted(c.factor, c.in);
        // For factors below 1 the expected colour keeps its RGB bytes but has alpha 0xFE instead
        // of 0xFF, because the darkening path turns alpha 255 into 254.
        if (c.factor < 1)
            EXPECT_EQ(got, (c.out & 0x00FFFFFFu) | 0xFE000000u) << std::hex << got;
        else
            EXPECT_EQ(got, c.out) << std::hex << got;
    }
    TBrightRGB bright(0.6);
    // The tables hold the plain products: 255 x 0.6 = 153 and 100 x 0.6 = 60.
    EXPECT_EQ(bright.RedTable()[255], 153);
    EXPECT_EQ(bright.GreenTable()[100], 60);
}

TEST(BrightRGB, SetFactorRebuildsOnlyOnAChangeAndIgnoresNonNumbers) {
    struct Counter {
        int changes = 0;
        void Changed(TColorAdjust*) { ++changes; }
    } counter;
    TBrightRGB bright(1.0);
    bright.OnChange = TColorAdjustEvent::Of<&Counter::Changed>(&counter);
    bright.SetFactor(1.0);
    // Setting the same factor, NaN or infinity must not rebuild anything or raise OnChange, so the
    // count stays 0.
    bright.SetFactor(std::numeric_limits<double>::quiet_NaN());
    bright.SetFactor(std::numeric_limits<double>::infinity());
    EXPECT_EQ(counter.changes, 0);
    bright.SetFactor(2.0);
    EXPECT_EQ(counter.changes, 1);
    // After the change to 2.0 the table maps 100 x 2 = 200.
    EXPECT_EQ(bright.RedTable()[100], 200);
    bright.SetFactor(-3);  // no negative light
    EXPECT_EQ(bright.BlueTable()[100], 0);
}

TEST(ColorAdjustSprite, RecordsOnlyItsRectangleAndOwnedOrBorrowedAdjustersFollowIt) {
    VSpriteEngine engine;
    // This sprite owns its adjuster, which the unique_ptr passes into it.
    auto* sprite = engine.AddSprite(std::make_unique<VColorAdjustSprite>(std::make_unique<TBrightRGB>(0.6)));
    sprite->SetPosition(10, 20);
    sprite->SetWidth(30);
    sprite->SetHeight(40);
    test::RecordingView view;
    sprite->Draw(view.Surface());
    // The rectangle is the position plus the size: (10,20) to (10+30, 20+40).
    EXPECT_EQ(view.rects, (std::vector<TRect>{{10, 20, 40, 60}}));

    // A change of the adjuster re-stamps the sprite; a borrowed one is let go when the sprite dies.
    TBrightRGB borrowed(0.5);
    auto* second = engine.AddSprite(std::make_unique<VColorAdjustSprite>(&borrowed));
    const int64_t stamp = second->GetStamp();
    borrowed.SetFactor(0.7);
    EXPECT_NE(second->GetStamp(), stamp);
    engine.GetSprites().Remove(second);
    // Removing the sprite clears the borrowed adjuster's OnChange, so the SetFactor call below
    // reaches no destroyed sprite.
    EXPECT_FALSE(bool(borrowed.OnChange));
    borrowed.SetFactor(0.9);
}

}  // namespace
}  // namespace morvek
