/*
 * Tests for the time and rectangle calculators and the sprite animations built on them: moves,
 * byte and group alpha fades, flare blinking and sleeps. Some tests call an animation's Step
 * directly with elapsed milliseconds, where a true result means the animation is done. Others add
 * animations to sprites in a VSpriteEngine and drive them with Tick, which also applies the
 * engine's TimeScale.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SpriteTestSupport.h"
#include "sprites/Animations.h"
#include "sprites/ControlSprites.h"

namespace morvek {
namespace {

using test::TestSprite;

// Each case starts a fresh calculator from {0,0,10,10} to {5,5,15,15}. At 500 of 1000 ms the
// corners are 2.5 and 12.5, rounded to even as 2 and 12, and at 300 ms 1.5 rounds to 2. At 999 ms
// the value is 4.995, which rounds to 5. A zero duration lands on the target at once and counts as
// done.
TEST(RectCalculate, InterpolatesRoundingHalvesToEvenAndLandsExactly) {
    struct Case {
        int32_t duration;
        int32_t elapsed;
        TRect expected;
    };
    const Case cases[] = {
        {1000, 0, {0, 0, 10, 10}},   {1000, 500, {2, 2, 12, 12}},  // 2.5 -> 2, 12.5 -> 12
        {1000, 300, {2, 2, 12, 12}},                               // 1.5 -> 2
        {1000, 999, {5, 5, 15, 15}}, {1000, 1000, {5, 5, 15, 15}}, {0, 0, {5, 5, 15, 15}},
    };
    for (const Case& c : cases) {
        VRectCalculate rects({0, 0, 10, 10}, {5, 5, 15, 15}, c.duration);
        rects.Advance(c.elapsed);
        EXPECT_EQ(rects.GetRect(), c.expected) << c.duration << " " << c.elapsed;
        EXPECT_EQ(rects.IsDone(), c.elapsed >= c.duration) << c.elapsed;
    }
}

// Progress is 100 of 400, a quarter. Adding INT32_MAX to 100 saturates at INT32_MAX instead of
// wrapping, and Progress then caps at 1.
TEST(TimeCalculate, ProgressIsOneWithoutDurationAndTimeSaturates) {
    VTimeCalculate none(0);
    EXPECT_EQ(none.Progress(), 1.0);
    VTimeCalculate clock(400);
    clock.Advance(100);
    EXPECT_DOUBLE_EQ(clock.Progress(), 0.25);
    clock.Advance(INT32_MAX);
    EXPECT_EQ(clock.ElapsedMs, INT32_MAX);
    EXPECT_EQ(clock.Progress(), 1.0);
}

// A zero-duration move sets the sprite to its ToRect on the first Step and reports done, whatever
// the sprite's own bounds. CreateOffset shifts {1,2,5,6} by (10, -2) to {11,0,15,4}, and
// SetToStart and SetToEnd place the sprite on either rect.
TEST(MoveAnimation, AZeroLengthMoveLandsOnItsFirstStepAndOffsetsShift) {
    TestSprite sprite("s", {1, 1, 2, 2});
    VSimpleMoveAnimation move({0, 0, 4, 3}, {10, 20, 16, 30}, 0);
    EXPECT_TRUE(move.Step(&sprite, 1));
    EXPECT_EQ(sprite.GetBoundsRect(), (TRect{10, 20, 16, 30}));
    auto shifted = VSimpleMoveAnimation::CreateOffset({1, 2, 5, 6}, 10, -2, 100);
    EXPECT_EQ(shifted->Rects.ToRect, (TRect{11, 0, 15, 4}));
    shifted->SetToStart(&sprite);
    EXPECT_EQ(sprite.GetBoundsRect(), (TRect{1, 2, 5, 6}));
    shifted->SetToEnd(&sprite);
    EXPECT_EQ(sprite.GetBoundsRect(), (TRect{11, 0, 15, 4}));
}

// With children true, the fade reaches the bitmap sprite two levels down through a TestSprite, but
// leaves the separate top-level sprite at 255. At 500 of 1000 ms the value 127.5 becomes 128.
TEST(AlphaAnimation, FadesTheWholeSubtreeAndPassesOverSpritesWithoutByteAlpha) {
    VSpriteEngine engine;
    auto* top = engine.AddSprite(std::make_unique<VBitmapSprite>());
    auto* plain = top->AddChild(std::make_unique<TestSprite>("plain", TRect{0, 0, 1, 1}));
    auto* below = plain->AddChild(std::make_unique<VBitmapSprite>());
    auto* outside = engine.AddSprite(std::make_unique<VBitmapSprite>());
    top->AddAnimation(std::make_unique<VAlphaAnimation>(0, 255, 1000, true));
    engine.Tick(500);
    EXPECT_EQ(top->GetByteAlpha(), 128);  // 127.5 to the even neighbour
    EXPECT_EQ(below->GetByteAlpha(), 128);
    EXPECT_EQ(outside->GetByteAlpha(), 255);
    engine.Tick(500);
    EXPECT_EQ(top->AnimationCount(), 0);
    EXPECT_EQ(below->GetByteAlpha(), 255);

    // Without children only the sprite itself; values outside a byte are clamped.
    top->AddAnimation(std::make_unique<VAlphaAnimation>(-100, 400, 0, false));
    below->SetByteAlpha(7);
    engine.Tick(1);
    EXPECT_EQ(top->GetByteAlpha(), 255);
    EXPECT_EQ(below->GetByteAlpha(), 7);
}

// Group alpha goes from 1.0 to 0.0 over 200 ms: after 50 ms it is 0.75, and the step reaching 200
// ms returns done with alpha 0.
TEST(AlphaExAnimation, FadesTheGroupAlpha) {
    TestSprite sprite("s", {0, 0, 1, 1});
    VAlphaExAnimation fade(200, 1.0, 0.0);
    EXPECT_FALSE(fade.Step(&sprite, 50));
    EXPECT_FLOAT_EQ(sprite.GetAlpha(), 0.75f);
    EXPECT_TRUE(fade.Step(&sprite, 150));
    EXPECT_FLOAT_EQ(sprite.GetAlpha(), 0.0f);
}

// Over 1000 ms with periods of 100 and 100, the sprite is visible while t mod 200 is at most 100.
// On the step that reaches 1000 ms the animation is done and visibility is set to FinalVisible,
// here false.
TEST(FlareExAnimation, ShowsTheFirstPartOfEachPeriodThenEndsOnFinalVisible) {
    TestSprite sprite("s", {0, 0, 1, 1});
    VFlareExAnimation flare(1000, 100, 100, false);
    for (int32_t t = 1; t < 1000; ++t) {
        ASSERT_FALSE(flare.Step(&sprite, 1));
        ASSERT_EQ(sprite.GetVisible(), t % 200 <= 100) << t;
    }
    EXPECT_TRUE(flare.Step(&sprite, 1));
    EXPECT_FALSE(sprite.GetVisible());

    // Periods adding up to nothing divide nothing: FinalVisible throughout.
    VFlareExAnimation empty(50, 0, 0, true);
    sprite.SetVisible(false);
    EXPECT_FALSE(empty.Step(&sprite, 10));
    EXPECT_TRUE(sprite.GetVisible());
}

// VFlareAnimation toggles only once more than its period has passed: 100 ms keeps the sprite
// visible, one more ms hides it, and 101 ms shows it again. The 30 ms sleep is done on the step
// that reaches 30.
TEST(FlareAndSleepAnimations, ToggleAfterMoreThanThePeriodAndWaitTheDelay) {
    TestSprite sprite("s", {0, 0, 1, 1});
    VFlareAnimation flare(100);
    EXPECT_FALSE(flare.Step(&sprite, 100));
    EXPECT_TRUE(sprite.GetVisible());
    EXPECT_FALSE(flare.Step(&sprite, 1));
    EXPECT_FALSE(sprite.GetVisible());
    EXPECT_FALSE(flare.Step(&sprite, 101));
    EXPECT_TRUE(sprite.GetVisible());

    VSleepAnimation sleep(30);
    EXPECT_FALSE(sleep.Step(&sprite, 29));
    EXPECT_TRUE(sleep.Step(&sprite, 1));
}

// A 200 ms move stepped by 10 ms ticks ends on tick 20 at scale 1. Scale 0.5 doubles that to 40
// and 2.0 halves it to 10, so the scale multiplies each tick's time. Done records the loop's tick
// number when OnFinish fires.
TEST(MoveAnimation, EngineTimeScaleStretchesAndShrinksTheMove) {
    struct Case {
        double scale;
        int expectedTick;
    };
    for (const Case c : {Case{0.5, 40}, Case{2.0, 10}, Case{1.0, 20}}) {
        VSpriteEngine engine;
        engine.TimeScale = c.scale;
        auto* sprite = engine.AddSprite(std::make_unique<TestSprite>("s", TRect{0, 0, 10, 10}));
        struct Done {
            int tick = 0;
            int at = -1;
            void Hit() { at = tick; }
        } done;
        auto* move = sprite->AddAnimation(
            std::make_unique<VSimpleMoveAnimation>(TRect{0, 0, 10, 10}, TRect{200, 0, 210, 10}, 200));
        move->OnFinish = Method<void()>::Of<&Done::Hit>(&done);
        for (done.tick = 1; done.tick <= 100 && done.at < 0; ++done.tick) engine.Tick(10);
        EXPECT_EQ(done.at, c.expectedTick) << c.scale;
        EXPECT_EQ(sprite->GetLeft(), 200);
    }
}

}  // namespace
}  // namespace morvek
