/*
 * Tests the frame loop of the screen through test::HeadlessScreen, with a fake clock, a manual
 * multimedia timer and a message loop. A timer firing does not run a frame itself: it leaves a
 * message waiting, and the frame runs when the loop processes it, which is why the fixture's Tick
 * advances the clock, fires the screen's timer and pumps the loop in that order. The tests check
 * the default rate, when the first frame comes, many firings merged into one frame, rate
 * measurement, exceptions reaching the application handler, a tick arriving inside a frame,
 * stopping the timer, and how VGameBase attaches and detaches its engine.
 */
#include "sprites/ScreenInter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "sprites/GameBase.h"
#include "sprites/Sprites.h"
#include "tests/support/HeadlessScreen.h"

namespace morvek {
namespace {

using platform::FakeClock;
using platform::ManualMultimediaTimer;
using platform::MessageLoop;

// Records the elapsed time of every update; throws while asked to.
class RecordingSprite final : public AbstractSprite {
public:
    explicit RecordingSprite(std::vector<int32_t>& updates) : updates_(updates) {}
    // The elapsed time is recorded before any throw, so a failed frame still shows in the log.
    void Update(int32_t elapsedMs) override {
        updates_.push_back(elapsedMs);
        if (throwsLeft > 0) {
            --throwsLeft;
            throw std::runtime_error("frame failed");
        }
    }
    int throwsLeft = 0;

private:
    // Holds a reference, so the vector must outlive the sprite; the fixture declares updates
    // before the sprite it passes it to.
    std::vector<int32_t>& updates_;
};

class ScreenTest : public ::testing::Test {
public:
    FakeClock clock;
    MessageLoop loop{clock};
    ManualMultimediaTimer timers;
    test::HeadlessScreen screen{clock, timers, &loop};
    VSpriteEngine engine;
    std::vector<int32_t> updates;
    // Initialized in declaration order, after engine and updates, which it uses.
    RecordingSprite* sprite = engine.AddSprite(std::make_unique<RecordingSprite>(updates));

    // The clock moves, the timer fires once and the loop runs what it posted.
    void Tick(uint64_t ms) {
        clock.Advance(ms);
        // Fires only the screen's own timer, by its id.
        timers.Fire(screen.GetTimer().TimerId());
        loop.ProcessMessages();
    }
};

TEST_F(ScreenTest, CreatedWithItsDefaultsAndARunningTimer) {
    EXPECT_EQ(screen.GetFps(), 33);
    EXPECT_EQ(screen.GetMeasuredFps(), 33.0);
    EXPECT_FALSE(screen.GetForceFullRepaint());
    EXPECT_EQ(screen.GetSpriteEngine(), nullptr);
    EXPECT_EQ(screen.GetLastFrame(), clock.NowMs());
    EXPECT_EQ(screen.GetMeasureMark(), clock.NowMs());
    EXPECT_NE(screen.GetTimer().TimerId(), 0u);
    // The timer ticks every millisecond, whatever the rate; the frame period is not the timer
    // interval.
    EXPECT_EQ(timers.IntervalOf(screen.GetTimer().TimerId()), 1u);
}

TEST_F(ScreenTest, TheFirstFrameComesWhenAWholeFramePeriodHasPassed) {
    struct Case {
        int32_t fps;
        uint64_t none;  // the last time without a frame
    };
    // The cases fit a frame coming once elapsed × fps reaches 1000: at 60 fps, 16 × 60 = 960 is
    // short and 17 × 60 = 1020 is enough; at 1 fps the frame comes at 1000 ms.
    for (const Case c : {Case{60, 16}, Case{33, 30}, Case{1000, 0}, Case{1, 999}}) {
        SCOPED_TRACE(c.fps);
        FakeClock own;
        MessageLoop ownLoop{own};
        // Each case gets its own clock and loop so it starts from time zero, while all cases share
        // the fixture's timers.
        test::HeadlessScreen fresh(own, timers, &ownLoop);
        fresh.SetFps(c.fps);
        fresh.SetSpriteEngine(&engine);
        updates.clear();
        own.Advance(c.none);
        timers.Fire(fresh.GetTimer().TimerId());
        ownLoop.ProcessMessages();
        EXPECT_EQ(fresh.Renders, 0);
        own.Advance(1);
        timers.Fire(fresh.GetTimer().TimerId());
        ownLoop.ProcessMessages();
        EXPECT_EQ(fresh.Renders, 1);
        // The first update gets the whole time since the screen was created.
        EXPECT_EQ(updates, (std::vector<int32_t>{int32_t(c.none + 1)}));
        // The engine is shared by every case, so it is detached before the case's screen is
        // destroyed.
        fresh.SetSpriteEngine(nullptr);
    }
}

TEST_F(ScreenTest, ABusyMainThreadGetsOneFrameWithTheWholeElapsedTime) {
    screen.SetSpriteEngine(&engine);
    for (int i = 0; i < 200; ++i) {
        clock.Advance(1);
        timers.Fire(screen.GetTimer().TimerId());
    }
    // After 200 firings with the loop not pumped, the timer is not ready and a message is waiting;
    // one pump then gives one update of all 200 ms.
    EXPECT_FALSE(screen.GetTimer().IsReady());
    EXPECT_TRUE(loop.AnyMessageWaiting());
    loop.ProcessMessages();
    EXPECT_EQ(updates, (std::vector<int32_t>{200}));
    EXPECT_EQ(screen.Renders, 1);
    EXPECT_TRUE(screen.GetTimer().IsReady());
}

TEST_F(ScreenTest, FifteenFramesMeasureTheRate) {
    screen.SetSpriteEngine(&engine);
    clock.Advance(100);
    // Zero and negative rates are ignored: the rate stays 33.
    screen.SetFps(0);
    screen.SetFps(-5);
    EXPECT_EQ(screen.GetFps(), 33);
    EXPECT_EQ(screen.GetMeasuredFps(), 33.0);
    // Setting a valid rate resets the measured rate to it and restarts the count and the mark.
    screen.SetFps(60);
    EXPECT_EQ(screen.GetMeasuredFps(), 60.0);
    EXPECT_EQ(screen.GetFrameCount(), 0);
    EXPECT_EQ(screen.GetMeasureMark(), clock.NowMs());
    // The first frame at once (100 ms since creation), then 14 more: 12 of 18 ms and 2 of 17.
    Tick(0);
    // 12 × 18 + 2 × 17 = 250 ms for the 15 frames, and 15 × 1000 / 250 = 60.
    for (int i = 0; i < 14; ++i) Tick(i < 12 ? 18 : 17);
    EXPECT_EQ(screen.Renders, 15);
    EXPECT_EQ(screen.GetMeasuredFps(), 60.0);
    EXPECT_EQ(screen.GetFrameCount(), 0);
    EXPECT_EQ(screen.GetMeasureMark(), clock.NowMs());
    // Fifteen frames in the same millisecond measure 0.
    for (int i = 0; i < 15; ++i) screen.RunFrame();
    EXPECT_EQ(screen.GetMeasuredFps(), 0.0);
    EXPECT_EQ(screen.Renders, 15);  // no time passed: no tick, no render
}

TEST_F(ScreenTest, WithoutAnEngineNothingRuns) {
    // Without an engine the last-frame time stays at creation, however many ticks come.
    const uint64_t created = screen.GetLastFrame();
    for (int i = 0; i < 40; ++i) Tick(30);
    EXPECT_EQ(screen.GetLastFrame(), created);
    EXPECT_EQ(screen.Renders, 0);
    EXPECT_EQ(screen.GetFrameCount(), 0);
}

TEST_F(ScreenTest, AFrameThatThrowsIsReportedOnceAndTheNextOneRuns) {
    std::vector<std::string> caught;
    // The previous handler is kept and put back at the end, so other tests keep theirs.
    const auto previous = platform::SetApplicationExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            caught.push_back(e.what());
        }
    });
    screen.SetSpriteEngine(&engine);
    sprite->throwsLeft = 1;
    Tick(40);
    EXPECT_EQ(caught, (std::vector<std::string>{"frame failed"}));
    // After the throw the tick flag is cleared and the timer is ready, so the next tick can run a
    // frame.
    EXPECT_FALSE(screen.IsInTick());
    EXPECT_TRUE(screen.GetTimer().IsReady());
    Tick(40);
    EXPECT_EQ(updates, (std::vector<int32_t>{40, 40}));
    // The failed frame did not render; only the second one did.
    EXPECT_EQ(screen.Renders, 1);
    EXPECT_EQ(caught.size(), 1u);
    platform::SetApplicationExceptionHandler(previous);
}

TEST_F(ScreenTest, ATickInsideAFrameDoesNothing) {
    screen.SetSpriteEngine(&engine);
    // A frame that lets the loop run (a modal box, say) meets the next tick with InTick set.
    class NestingSprite final : public AbstractSprite {
    public:
        explicit NestingSprite(ScreenTest& test) : test_(test) {}
        void Update(int32_t) override {
            ++frames;
            if (frames > 1) return;
            EXPECT_TRUE(test_.screen.IsInTick());
            test_.clock.Advance(40);
            // Calls the tick handler directly while the first tick is still running; the test
            // expects it to run no second frame.
            test_.screen.TimerTick(nullptr);
        }
        int frames = 0;

    private:
        ScreenTest& test_;
    };
    auto* nesting = engine.AddSprite(std::make_unique<NestingSprite>(*this));
    Tick(40);
    EXPECT_EQ(nesting->frames, 1);
    EXPECT_EQ(screen.Renders, 1);
    Tick(40);
    EXPECT_EQ(nesting->frames, 2);
}

TEST_F(ScreenTest, TheTimerStopsWithTheScreen) {
    {
        test::HeadlessScreen other(clock, timers, &loop);
        // The fixture's screen already holds one timer, so the second screen makes two, and its
        // destruction stops its own.
        EXPECT_EQ(timers.ActiveCount(), 2u);
    }
    EXPECT_EQ(timers.ActiveCount(), 1u);
}

TEST_F(ScreenTest, AGameBaseAttachesItsEngineAndDetachesOnlyItsOwn) {
    {
        VGameBase base(GetGraphicFactory(), &screen, 1);
        EXPECT_EQ(screen.GetSpriteEngine(), base.GetEngine());
        EXPECT_EQ(base.GetScreen(), &screen);
        EXPECT_NE(base.GetShortCutEngine(), nullptr);
        // Asking the base for its VGamePicRes gives the base itself.
        EXPECT_EQ(base.QueryInterface<VGamePicRes>(), &base);
    }
    EXPECT_EQ(screen.GetSpriteEngine(), nullptr);
    // An older base that goes after a newer one attached leaves the newer one's engine.
    auto older = std::make_unique<VGameBase>(GetGraphicFactory(), &screen, 1);
    VGameBase newer(GetGraphicFactory(), &screen, 1);
    // The older base goes while the newer base's engine is attached; it must leave that engine in
    // place.
    older.reset();
    EXPECT_EQ(screen.GetSpriteEngine(), newer.GetEngine());
    // Frames now tick the newer base's engine.
    std::vector<int32_t> seen;
    newer.GetEngine()->AddSprite(std::make_unique<RecordingSprite>(seen));
    Tick(40);
    EXPECT_EQ(seen, (std::vector<int32_t>{40}));
}

TEST(GameBaseOrder, SpritesGoBeforeTheClipsTheyDrawFrom) {
    // A sprite that reads its clip when it is freed: ASan sees a clip freed before it.
    class ClipSprite final : public AbstractSprite {
    public:
        explicit ClipSprite(VBitmapClip* clip, int32_t& seen) : clip_(clip), seen_(seen) {}
        // Reads the clip in the destructor; the 3 given to AddClip is what GetRows must still
        // return when the resource is torn down.
        ~ClipSprite() override { seen_ = clip_->GetRows(); }

    private:
        VBitmapClip* clip_;
        int32_t& seen_;
    };
    int32_t seen = 0;
    {
        VGamePicRes res(GetGraphicFactory(), 1);
        VBitmapClip* clip = res.GetClips().AddClip("c", 3, 1, nullptr);
        res.GetEngine()->AddSprite(std::make_unique<ClipSprite>(clip, seen));
    }
    EXPECT_EQ(seen, 3);
}

}  // namespace
}  // namespace morvek
