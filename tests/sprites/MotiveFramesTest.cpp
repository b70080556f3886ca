/*
 * Tests for the frame-clip sprites, which show a clip frame by frame as Update reports elapsed
 * milliseconds. The cases cover stopped, playing, paused and looping play, StopFrame,
 * HoldWhenDone, ShowWhenStopped, stamps, handlers that free the sprite, and the zoomed bilinear
 * draw. The fixture plays a 10-frame clip at 100 ms a frame, so the whole clip lasts 1000 ms. It
 * logs every OnFinished and every state change so each test can check when these fire and in what
 * order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "sprites/MotiveFrames.h"

namespace morvek {
namespace {

// A 10-frame clip at 100 ms a frame, with its events logged.
class Frames : public ::testing::Test {
protected:
    // Both handlers are wired before any test runs, so even the first Play is reported.
    Frames() {
        frames.OnFinished = TSpriteNotifyEvent::Of<&Frames::Finished>(this);
        frames.OnStateChange = TSpriteNotifyEvent::Of<&Frames::State>(this);
    }
    void Finished(AbstractSprite* sender) {
        ++finished;
        finishedSender = sender;
    }
    void State(AbstractSprite* sender) { states.push_back(static_cast<VMotiveFrame*>(sender)->GetPlayState()); }
    bool Drawn() {
        test::RecordingView view;
        frames.Draw(view.Surface());
        return !view.rects.empty();
    }

    test::ClipInCode clip{10, 8, 8};
    VStrMotiveFrame frames{clip.clip.get(), 100};
    int finished = 0;
    // Starts as the sprite itself, so the nullptr expected after finishing shows that the handler
    // ran and got a null sender.
    AbstractSprite* finishedSender = &frames;
    std::vector<int> states;
};

TEST_F(Frames, StoppedUntilPlayThenStepsForwardOrBackward) {
    EXPECT_EQ(frames.GetTotalMs(), 1000);
    EXPECT_EQ(frames.GetPlayState(), VMotiveFrame::kStopped);
    // While stopped, elapsed time is ignored: the index stays at 0 and nothing is drawn.
    frames.Update(250);
    EXPECT_EQ(frames.GetFrameIndex(), 0);
    EXPECT_FALSE(Drawn());
    frames.Play();
    // 250 ms at 100 ms a frame moves two whole frames: 250 / 100 = 2.
    frames.Update(250);
    EXPECT_EQ(frames.GetFrameIndex(), 2);
    EXPECT_TRUE(Drawn());

    VStrMotiveFrame reverse(clip.clip.get(), 100);
    reverse.Reverse = true;
    reverse.Play();
    // Reversed play starts on the last frame, 9, and the same 250 ms moves two frames back, to 8.
    reverse.Update(250);
    EXPECT_EQ(reverse.GetFrameIndex(), 8);
}

TEST_F(Frames, OneSecondThenStopsOnceUndrawnUnlessShownWhenStopped) {
    frames.Play();
    // Nine steps of 100 ms reach the last frame, 9. The tenth step passes the 1000 ms total and
    // ends the play.
    for (int i = 0; i < 9; ++i) frames.Update(100);
    EXPECT_EQ(frames.GetFrameIndex(), 9);
    EXPECT_EQ(finished, 0);
    frames.Update(100);
    EXPECT_EQ(frames.GetPlayState(), VMotiveFrame::kStopped);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(finishedSender, nullptr);
    EXPECT_EQ(states, (std::vector<int>{VMotiveFrame::kPlaying, VMotiveFrame::kStopped}));
    // Once stopped, more time fires no second OnFinished.
    frames.Update(100);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(Drawn());
    frames.ShowWhenStopped = true;
    EXPECT_TRUE(Drawn());
}

TEST_F(Frames, HoldWhenDonePausesOnTheLastFrame) {
    frames.HoldWhenDone = true;
    frames.Play();
    // 450 + 600 = 1050 ms is past the 1000 ms total. With HoldWhenDone, play pauses on frame 9
    // instead of stopping, so the frame is still drawn.
    frames.Update(450);
    frames.Update(600);
    EXPECT_EQ(frames.GetPlayState(), VMotiveFrame::kPaused);
    EXPECT_EQ(frames.GetFrameIndex(), 9);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(Drawn());
}

TEST_F(Frames, AStopFrameEndsThePlayAtTheUpdateAfterItShows) {
    frames.StopFrame = 5;
    frames.Play();
    // Five steps bring frame 5 on screen. The sixth step does not move past it; it ends the play
    // there.
    for (int i = 0; i < 5; ++i) frames.Update(100);
    EXPECT_EQ(frames.GetFrameIndex(), 5);
    EXPECT_EQ(finished, 0);
    frames.Update(100);
    EXPECT_EQ(frames.GetFrameIndex(), 5);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(frames.GetPlayState(), VMotiveFrame::kStopped);
}

TEST_F(Frames, NoTotalLoopsForEverAndEveryChangeReStamps) {
    // With a total of 0, play loops. 35 steps of 100 ms land on 35 mod 10 = 5, and OnFinished
    // never fires.
    frames.PlayFor(0);
    int64_t stamp = frames.GetStamp();
    for (int i = 0; i < 35; ++i) {
        frames.Update(100);
        ASSERT_NE(frames.GetStamp(), stamp) << i;  // a new frame each time
        stamp = frames.GetStamp();
    }
    EXPECT_EQ(frames.GetFrameIndex(), 5);
    EXPECT_EQ(finished, 0);
    frames.Update(10);  // within the same frame: no new stamp
    EXPECT_EQ(frames.GetStamp(), stamp);
    frames.Pause();
    EXPECT_NE(frames.GetStamp(), stamp);
    frames.SetPlayState(7);  // anything else stops
    EXPECT_EQ(frames.GetPlayState(), VMotiveFrame::kStopped);
}

// A state-change handler may remove the sprite from the engine. The test passes only if the
// sprite's own code touches nothing after the handler returns.
TEST(MotiveFrame, HandlersMayFreeTheSprite) {
    test::ClipInCode clip{4, 2, 2};
    VSpriteEngine engine;
    auto* frames = engine.AddSprite(std::make_unique<VStrMotiveFrame>(clip.clip.get(), 10));
    struct Killer {
        VSpriteEngine* engine;
        AbstractSprite* victim;
        void Kill(AbstractSprite*) { engine->GetSprites().Remove(victim); }
    } killer{&engine, frames};
    frames->OnStateChange = TSpriteNotifyEvent::Of<&Killer::Kill>(&killer);
    frames->HoldWhenDone = true;
    frames->PlayFor(20);  // the change to playing frees it
    EXPECT_EQ(engine.GetSprites().Count(), 0);

    auto* second = engine.AddSprite(std::make_unique<VStrMotiveFrame>(clip.clip.get(), 10));
    killer.victim = second;
    // The handler is wired only after Play, so the change to playing is not seen. Only the pause
    // at the end fires it.
    second->Play();
    second->OnStateChange = TSpriteNotifyEvent::Of<&Killer::Kill>(&killer);
    second->HoldWhenDone = true;
    // At 10 ms a frame, four frames take 40 ms, so this 100 ms tick reaches the end. HoldWhenDone
    // then pauses the sprite, and the pause calls the killer.
    engine.Tick(100);  // the pause at the end frees it: nothing after touches it
    EXPECT_EQ(engine.GetSprites().Count(), 0);
}

TEST(ZoomBilinearFrames, StretchTheFrameToTheScaledSizeClippedToTheTarget) {
    test::ClipInCode clip{2, 16, 16};
    VZoomBilInearMotiveFrame frames(clip.clip.get(), 100);
    // Scale 2 turns the 16 x 16 frame into 32 x 32. From (-2, 3) it covers x -2 to 30 and y 3 to
    // 35.
    frames.SetScale(2.0);
    frames.SetPosition(-2, 3);
    frames.ShowWhenStopped = true;
    auto target = test::Filled(40, 40, 0xFF000000u);
    frames.Draw(*target);
    // The 32 x 32 frame from (-2, 3), cut at the left edge (the sampler leaves the outer rim).
    int outside = 0;
    // Counts changed pixels outside that area: right of x 30, above y 3 or below y 35.
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (target->Pixels->GetPixel(x, y) != 0xFF000000u && (x >= 30 || y < 3 || y >= 35)) ++outside;
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(target->Pixels->GetPixel(3, 18), 0xFF000001u);
    EXPECT_EQ(target->Pixels->GetPixel(26, 30), 0xFF000001u);

    test::RecordingView view;
    frames.Draw(view.Surface());
    // The reported draw rectangle is the scaled frame cut at the target's left edge, so x starts
    // at 0 and not at -2.
    EXPECT_EQ(view.rects, (std::vector<TRect>{{0, 3, 30, 35}}));
}

}  // namespace
}  // namespace morvek
