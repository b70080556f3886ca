/*
 * Drives colour flashes, particle pools, flash-particle pools and the light-flash effects through
 * their public calls, and checks frames, pixels, event counts and the random-driven set-up of each
 * spark. Flashes are stepped either directly with Update or through VSpriteEngine::Tick. Small
 * handler structs record when events fire, or remove the sprite or free the pool from inside the
 * event. Those cases check that the engine's sprite count reaches zero and that a later tick
 * sweeps away children whose owner is gone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "sprites/LightFlash.h"
#include "sprites/Particles.h"

namespace morvek {
namespace {

// Records how often a flash starts a cycle and finishes; finishedAt takes the loop's current
// millisecond from now, which the caller sets before each Update.
struct FlashLog {
    int starts = 0;
    int finishes = 0;
    int finishedAt = -1;
    int now = 0;
    void Start(AbstractSprite*) { ++starts; }
    void Finish(AbstractSprite*) {
        ++finishes;
        finishedAt = now;
    }
};

// Eight frames over a 500 ms cycle give each frame 62.5 ms; two cycles end at 1000 ms, after which
// the index reads -1.
TEST(ColorFlash, PlaysItsFramesEachCycleThenFinishesOnce) {
    test::ClipInCode clip{8, 16, 16};
    VColorFlash flash(clip.clip.get(), 500, 2, 0xFFFFFFFFu, 1.0);
    FlashLog log;
    flash.OnCycleStart = TSpriteNotifyEvent::Of<&FlashLog::Start>(&log);
    flash.OnFinished = TSpriteNotifyEvent::Of<&FlashLog::Finish>(&log);
    std::vector<int32_t> shown;
    // now is set before Update so a finish fired inside it is stamped with that millisecond.
    for (log.now = 1; log.now <= 1100; ++log.now) {
        flash.Update(1);
        // Only changes of frame are kept, so the vector shows the order of frames rather than how
        // long each lasted.
        if (shown.empty() || shown.back() != flash.GetFrameIndex()) shown.push_back(flash.GetFrameIndex());
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, -1}));
    EXPECT_EQ(log.starts, 2);
    EXPECT_EQ(log.finishes, 1);
    EXPECT_EQ(log.finishedAt, 1000);
    // The cycle count has run down to zero once the flash has finished.
    EXPECT_EQ(flash.GetCycles(), 0);
}

TEST(ColorFlash, CentresItsFrameOnTheSpriteAndAddsIt) {
    test::ClipInCode clip{2, 16, 16};
    VColorFlash flash(clip.clip.get(), 100, 1, 0xFFFFFFFFu, 1.0);
    flash.SetPosition(50, 50);
    // With two frames in 100 ms, frame 1 begins at 50 ms, so 60 ms lands in it.
    flash.Update(60);  // frame 1
    ASSERT_EQ(flash.GetFrameIndex(), 1);
    test::RecordingView view;
    flash.Draw(view.Surface());
    // A 16 x 16 frame centred on (50, 50) spans 50 - 8 to 50 + 8 on each axis.
    EXPECT_EQ(view.rects, (std::vector<TRect>{{42, 42, 58, 58}}));

    // The frame is added to the target rather than copied over it, so the pixels inside take the
    // sum and those outside keep 0x10.
    auto target = test::Filled(100, 100, 0xFF000010u);
    flash.Draw(*target);
    EXPECT_EQ(target->Pixels->GetPixel(42, 42), 0xFF000012u);  // 0x10 + frame 1's blue 2
    EXPECT_EQ(target->Pixels->GetPixel(57, 57), 0xFF000012u);
    EXPECT_EQ(target->Pixels->GetPixel(41, 42), 0xFF000010u);
    EXPECT_EQ(target->Pixels->GetPixel(58, 57), 0xFF000010u);
    EXPECT_EQ(flash.CurrentFrame(), 1);
    flash.SetReverse(true);  // only the reported frame turns round
    // With two frames, reversed index 1 reads as 0.
    EXPECT_EQ(flash.CurrentFrame(), 0);
    EXPECT_EQ(flash.GetFrameIndex(), 1);
}

TEST(ColorFlash, WorkIsTintedAndScaledOncePerChange) {
    test::ClipInCode clip{4, 10, 10, 2};  // 2 x 2 frames
    // The grid is two frames by two, each 10 x 10, and the scale is 1.5.
    VColorFlash flash(clip.clip.get(), 100, 1, 0xFF808080u, 1.5);
    flash.Update(1);
    test::RecordingView view;
    flash.Draw(view.Surface());
    flash.Draw(view.Surface());
    EXPECT_EQ(flash.GetWorkRebuilds(), 1);
    EXPECT_EQ(flash.GetWork().GetWidth(), 30);  // two columns of Nearest(10 x 1.5)
    EXPECT_EQ(flash.GetWork().GetHeight(), 30);
    // A 15-pixel frame centred on the origin runs from -7 to 8.
    EXPECT_EQ(view.rects.back(), (TRect{-7, -7, 8, 8}));
    // Setting the tint it already has does not rebuild the work picture; a different tint does.
    flash.SetTint(0xFF808080u);
    flash.Draw(view.Surface());
    EXPECT_EQ(flash.GetWorkRebuilds(), 1);
    flash.SetTint(0xFFFFFFFFu);
    flash.Draw(view.Surface());
    EXPECT_EQ(flash.GetWorkRebuilds(), 2);
}

TEST(ColorFlash, ZeroDivisorsNeitherCrashNorShow) {
    // With no clip the flash still counts down its cycles and finishes, yet draws no rectangle.
    VColorFlash frameless(nullptr, 100, 3, 0xFFFFFFFFu, 1.0);
    FlashLog log;
    frameless.OnFinished = TSpriteNotifyEvent::Of<&FlashLog::Finish>(&log);
    for (int i = 0; i < 3; ++i) frameless.Update(1);
    EXPECT_EQ(log.finishes, 1);
    test::RecordingView view;
    frameless.Draw(view.Surface());
    EXPECT_TRUE(view.rects.empty());

    test::ClipInCode clip{4, 2, 2};
    VColorFlash instant(clip.clip.get(), 0, 1, 0xFFFFFFFFu, 1.0);  // a cycle of nothing acts as 1 ms
    instant.OnFinished = TSpriteNotifyEvent::Of<&FlashLog::Finish>(&log);
    instant.Update(1);
    EXPECT_EQ(log.finishes, 2);
    // A negative cycle length behaves like a zero one: one 1 ms update ends the single cycle.
    instant.SetCycles(1);
    instant.SetCycleMs(-5);
    instant.Update(1);
    EXPECT_EQ(log.finishes, 3);
}

TEST(ColorFlash, AHandlerMayFreeItsFlash) {
    test::ClipInCode clip{2, 2, 2};
    VSpriteEngine engine;
    auto* flash = engine.AddSprite(std::make_unique<VColorFlash>(clip.clip.get(), 10, 1, 0xFFFFFFFFu, 1.0));
    struct Killer {
        VSpriteEngine* engine;
        AbstractSprite* victim;
        // Removes the sprite from the engine from inside its own event, while the engine is
        // ticking it.
        void Kill(AbstractSprite*) { engine->GetSprites().Remove(victim); }
    } killer{&engine, flash};
    flash->OnCycleStart = TSpriteNotifyEvent::Of<&Killer::Kill>(&killer);
    // The cycle-start event fires during this tick, so the flash is gone before Tick returns.
    engine.Tick(5);
    EXPECT_EQ(engine.GetSprites().Count(), 0);
    auto* second = engine.AddSprite(std::make_unique<VColorFlash>(clip.clip.get(), 10, 1, 0xFFFFFFFFu, 1.0));
    killer.victim = second;
    second->OnFinished = TSpriteNotifyEvent::Of<&Killer::Kill>(&killer);
    // A 20 ms tick runs the whole 10 ms cycle, so the finish event fires and removes the second
    // flash.
    engine.Tick(20);
    EXPECT_EQ(engine.GetSprites().Count(), 0);
}

TEST(ParticlePool, ReusesFreeParticlesAndGrowsByOneWhenNoneIsFree) {
    // The pool begins with ten free particles.
    TParticleArray pool(10);
    EXPECT_EQ(pool.Count(), 10);
    EXPECT_EQ(pool.FreeCount(), 10);
    std::vector<TParticle*> taken;
    for (int i = 0; i < 10; ++i) taken.push_back(pool.Acquire());
    EXPECT_EQ(pool.Count(), 10);
    // No particle is free, so the pool grows by exactly one, appending it at the next index.
    TParticle* eleventh = pool.Acquire();
    EXPECT_EQ(pool.Count(), 11);
    EXPECT_EQ(eleventh->Index, 10);
    EXPECT_TRUE(eleventh->Active);
    pool.Release(taken[3]);
    // Releasing a particle that is already free adds nothing to the free count.
    pool.Release(taken[3]);  // twice: once counted
    EXPECT_EQ(pool.FreeCount(), 1);
    EXPECT_EQ(pool.Acquire(), taken[3]);

    // Positions and speeds are fixed point with 65536 as 1.0: 1.5 plus four steps of 0.5 gives
    // 3.5, that is 3 x 65536 + 32768.
    taken[0]->SetX(1.5);
    taken[0]->VX = 65536 / 2;
    pool.Step(4);
    EXPECT_EQ(taken[0]->X, 3 * 65536 + 65536 / 2);
    EXPECT_EQ(taken[0]->Age, 4);
    TParticle copy;
    copy.Assign(*taken[0]);
    EXPECT_EQ(copy.X, taken[0]->X);
    pool.Release(taken[0]);
    // Assign copies the released state too, so the copy reads inactive.
    copy.Assign(*taken[0]);
    EXPECT_FALSE(copy.Active);
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0);
}

// An owner sprite in the engine holds the flash pool's three flashes as children; the handlers log
// each particle's index and may destroy the pool from the end event.
class FlashPool : public ::testing::Test {
protected:
    FlashPool() {
        owner = engine.AddSprite(std::make_unique<AbstractSprite>());
        pool = std::make_unique<TColorFlashParticleArray>(clip.clip.get(), owner, 3);
        pool->OnParticleStart = TParticleEvent::Of<&FlashPool::Started>(this);
        pool->OnParticleEnd = TParticleEvent::Of<&FlashPool::Ended>(this);
    }
    void Started(TColorFlashParticle* p) { log.push_back("start:" + std::to_string(p->Index)); }
    void Ended(TColorFlashParticle* p) {
        log.push_back("end:" + std::to_string(p->Index));
        if (clearOnEnd) pool.reset();
    }

    test::ClipInCode clip{2, 4, 4};
    VSpriteEngine engine;
    AbstractSprite* owner;
    std::unique_ptr<TColorFlashParticleArray> pool;
    std::vector<std::string> log;
    bool clearOnEnd = false;
};

TEST_F(FlashPool, FlashesLiveUnderTheOwnerAndEndBackInThePool) {
    EXPECT_EQ(owner->GetChildren().Count(), 3);
    TColorFlashParticle* particle = pool->AcquireFlash();
    particle->GetFlash()->SetCycles(1);
    particle->GetFlash()->SetCycleMs(20);
    engine.Tick(10);
    // The first flash handed out carries index 2, and its cycle starts within the first 10 ms.
    EXPECT_EQ(log, (std::vector<std::string>{"start:2"}));
    EXPECT_EQ(pool->FreeCount(), 2);
    // The second 10 ms completes the 20 ms cycle, so the particle ends, returns to the free list
    // and its flash is hidden.
    engine.Tick(10);
    EXPECT_EQ(log.back(), "end:2");
    EXPECT_EQ(pool->FreeCount(), 3);
    EXPECT_FALSE(particle->GetFlash()->GetVisible());

    // Freeing the pool releases the flashes; the next tick sweeps them.
    pool.reset();
    engine.Tick(1);
    EXPECT_EQ(owner->GetChildren().Count(), 0);
}

TEST_F(FlashPool, AnEndHandlerMayFreeThePool) {
    clearOnEnd = true;
    TColorFlashParticle* particle = pool->AcquireFlash();
    particle->GetFlash()->SetCycles(1);
    particle->GetFlash()->SetCycleMs(5);
    engine.Tick(10);
    // The end handler reset the pool inside the tick.
    EXPECT_EQ(pool, nullptr);
    engine.Tick(10);
    EXPECT_EQ(owner->GetChildren().Count(), 0);
}

// ---- The light

TEST(RectLight, GoesRoundTheRectangleFromTheBottomLeftCorner) {
    // A 100 x 50 rectangle has a 300-pixel perimeter; with 315 as the time, each millisecond moves
    // one pixel up the left side, along the top, down the right and back along the bottom, so 310
    // is 10 pixels up the left side again, at (0, 40).
    VRectLightFlashEffectSprite light(nullptr, nullptr, 100, 315, 100, 50, false);
    struct Case {
        int64_t elapsed;
        int32_t x, y;
    };
    const Case cases[] = {{0, 0, 50},    {50, 0, 0},   {150, 100, 0}, {200, 100, 50},
                          {250, 50, 50}, {310, 0, 40}, {52, 2, 0},    {175, 100, 25}};
    for (const Case& c : cases) {
        int32_t x = -1, y = -1;
        light.GetPathPoint(c.elapsed, 315, x, y);
        EXPECT_EQ(x, c.x) << c.elapsed;
        EXPECT_EQ(y, c.y) << c.elapsed;
    }
    // Zero size and zero time leave the light at its start.
    VRectLightFlashEffectSprite flat(nullptr, nullptr, 100, 0, 0, 0, false);
    int32_t x = -1, y = -1;
    flat.GetPathPoint(40, 0, x, y);  // no time and no perimeter: the start
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

class Light : public ::testing::Test {
protected:
    // With the scripted source's defaults, every integer draw is 0 and every real 0.5.
    Light() {
        effect = engine.AddSprite(std::make_unique<VRectLightFlashEffectSprite>(particles.clip.get(), lights.clip.get(),
                                                                                1000, 4000, 129, 164, false, &random));
        effect->OnFinished = TSpriteNotifyEvent::Of<&Light::Finished>(this);
    }
    // Sparks in use are those the pool holds minus those it has free.
    int Active() { return effect->GetParticles().Count() - effect->GetParticles().FreeCount(); }
    void Finished(AbstractSprite*) { ++finished; }

    test::ScriptedRandom random;
    test::ClipInCode particles{4, 8, 8};
    test::ClipInCode lights{4, 16, 16};
    VSpriteEngine engine;
    VRectLightFlashEffectSprite* effect;
    int finished = 0;
};

TEST_F(Light, EmitsSparksAtItsRateAndGrowsThePool) {
    // Each 30 ms at the default rate adds ten sparks, and the pool grows to fit them.
    effect->Update(30);
    EXPECT_EQ(Active(), 10);
    EXPECT_EQ(effect->GetParticles().Count(), 10);
    effect->Update(30);
    EXPECT_EQ(Active(), 20);
    EXPECT_EQ(effect->GetParticles().Count(), 20);

    VRectLightFlashEffectSprite slow(particles.clip.get(), lights.clip.get(), 1000, 4000, 10, 10, false, &random);
    slow.SetEmissionRate(0.65);
    slow.Update(30);
    auto active = [&] { return slow.GetParticles().Count() - slow.GetParticles().FreeCount(); };
    EXPECT_EQ(active(), 6);
    slow.Update(30);
    // The second update adds seven, not six, so a part spark left from the first counts toward the
    // next.
    EXPECT_EQ(active(), 13);
    // A NaN rate is refused, keeping the earlier one.
    slow.SetEmissionRate(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(slow.GetEmissionRate(), 0.65);
}

TEST_F(Light, SetsEachSparkUpFromTheRandomSource) {
    random.ints = {300, 1, 10, 20, 30, 1};  // CycleMs 250 + 300, 2 cycles, tint, reversed
    random.reals = {0.0, 1.0};              // (R - 0.5)^2 x 9 = 2.25 -> 2 each way
    effect->Update(3);
    TColorFlashParticle* spark = static_cast<TColorFlashParticle*>(effect->GetParticles().GetParticle(9));
    VColorFlash* flash = spark->GetFlash();
    ASSERT_TRUE(spark->Active);
    EXPECT_EQ(flash->GetCycleMs(), 550);
    EXPECT_EQ(flash->GetCycles(), 2);
    EXPECT_EQ(flash->GetTint(), 0xFF424C56u);  // 56 + 10, 56 + 20, 56 + 30
    EXPECT_TRUE(flash->GetReverse());
    EXPECT_TRUE(flash->GetVisible());
    // The light is at Q = Nearest(3 x 615.3 / 4000) = 0: the bottom-left corner (0, 164).
    EXPECT_EQ(effect->GetLight()->GetBoundsRect(), (TRect{0, 164, 0, 164}));
    EXPECT_EQ(flash->GetBoundsRect(), (TRect{2, 166, 2, 166}));
    EXPECT_EQ(spark->X, 2 * 65536);
}

TEST_F(Light, FinishesOnceAfterItsCyclesAndAutoFreeReleases) {
    // Forty 100 ms ticks reach the 4000 ms end exactly without finishing; one more millisecond is
    // needed.
    for (int i = 0; i < 40; ++i) engine.Tick(100);
    EXPECT_EQ(finished, 0);
    engine.Tick(1);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(effect->GetLight()->GetVisible());
    EXPECT_EQ(effect->GetParticles().Count(), 0);
    for (int i = 0; i < 5; ++i) engine.Tick(100);
    EXPECT_EQ(finished, 1);  // latched: not every frame after
    // Without auto-free the finished effect stays in the engine.
    EXPECT_FALSE(effect->GetReleased());

    auto* freed = engine.AddSprite(
        std::make_unique<VLightFlashEffectSprite>(particles.clip.get(), lights.clip.get(), 0, 100, true, &random));
    // The auto-freeing effect is released on its first tick and swept on the next, leaving only
    // the first effect.
    engine.Tick(1);  // no period: no cycles, over at once
    EXPECT_TRUE(freed->GetReleased());
    engine.Tick(1);
    EXPECT_EQ(engine.GetSprites().Count(), 1);
}

TEST_F(Light, TheLightsGreyFollowsItsFrameInASingleCycleEffect) {
    VLightFlashEffectSprite single(particles.clip.get(), lights.clip.get(), 100, 100, false, &random);
    VColorFlash* light = single.GetLight();
    struct Case {
        int32_t elapsedMs;
        TARGBColor32 tint;
    };
    // Four frames: C 0 -> 0, 1 -> Nearest(1 x 255 / 2) = 128 (127.5 to even), 2 -> 255.
    // Drive the frame directly, then ask for the colour.
    for (const Case c : {Case{0, 0xFF000000u}, Case{25, 0xFF808080u}, Case{50, 0xFFFFFFFFu}}) {
        // A throwaway flash on the same four-frame clip is stepped to the wanted frame, then
        // copied into the light so its grey can be recomputed from that frame.
        VColorFlash probe(lights.clip.get(), 100, 5, 0xFFFFFFFFu, 1.0);
        probe.Update(c.elapsedMs == 0 ? 1 : c.elapsedMs);
        light->Assign(probe);
        single.UpdateLightColor();
        EXPECT_EQ(light->GetTint(), c.tint) << c.elapsedMs;
    }
}

TEST_F(Light, HandlersMayFreeTheEffect) {
    struct Killer {
        VSpriteEngine* engine;
        AbstractSprite* victim;
        void Kill(AbstractSprite*) { engine->GetSprites().Remove(victim); }
        void KillOnPath(int64_t, int32_t, int32_t&, int32_t&) { engine->GetSprites().Remove(victim); }
    } killer{&engine, effect};
    // The path-point event removes the effect in the middle of its own update.
    effect->OnPathPoint = TPathPointEvent::Of<&Killer::KillOnPath>(&killer);
    engine.Tick(10);
    EXPECT_EQ(engine.GetSprites().Count(), 0);

    auto* second = engine.AddSprite(
        std::make_unique<VLightFlashEffectSprite>(particles.clip.get(), lights.clip.get(), 10, 10, false, &random));
    killer.victim = second;
    second->OnFinished = TSpriteNotifyEvent::Of<&Killer::Kill>(&killer);
    // Three 10 ms ticks pass the second effect's 10 ms end, so its finish handler removes it.
    for (int i = 0; i < 3; ++i) engine.Tick(10);
    EXPECT_EQ(engine.GetSprites().Count(), 0);
}

}  // namespace
}  // namespace morvek
