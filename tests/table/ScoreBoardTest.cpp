/*
 * Drives the score plate, the server-replace notice and the turn countdown through a sprite engine
 * built over in-memory pictures and number clips, with time advancing only through explicit engine
 * ticks. Most plate tests follow the same steps: call a plate method that returns an action, run
 * it with Execute, tick a measured time, then check sprite positions, values and visibility. Count
 * timings rest on NumberChangeDuration and on the 10 ms frames that Frames delivers. Counter and
 * CountDownLog record callbacks, so the tests can check how often an event fired, in what order,
 * and the sprite state at that moment.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphics/q_Impl.h"
#include "sprites/ColorAdjust.h"
#include "sprites/GameBase.h"
#include "table/NGCountDownSprite.h"
#include "table/PlayerScoreMgr.h"
#include "table/SvrReplace.h"
#include "tests/sprites/ControlTestSupport.h"

namespace morvek {
namespace {

// The board's pictures and number clips made in memory, and its engine.
class ScoreBoardTest : public ::testing::Test {
protected:
    // Registers the pictures and clips before the plate is added, so they exist when the plate is
    // built. Their sizes feed the later centring checks, such as the 300x100 banner centred at
    // left 250.
    ScoreBoardTest() {
        Picture("ScoreBack", 180, 40);
        Picture("DeuceFlag", 100, 60);
        Picture("ShuangGuanSelf", 300, 100);
        Picture("ShuangGuanOther", 200, 80);
        Picture("Other", 10, 10);
        // Each score clip is a one-row strip of twelve 8x10 cells.
        for (const char* name : {"CurScore", "PlayerScore1", "PlayerScore2", "PlayerScore3", "ScoreFlagNum1",
                                 "ScoreFlagNum2", "PlayerScoreSelf", "PlayerScoreOther"})
            Clip(name, 12, 1, 8, 10);
        // AddSprite hands the plate to the engine and returns a raw pointer, so board stays usable
        // only while res and its engine live.
        board = res.GetEngine()->AddSprite(std::make_unique<VPlayerScoreMgr>(res));
    }
    // Creates a named surface and fills it with one opaque colour, giving it real pixels of the
    // given size. ASSERT_NE in a void helper returns only from the helper, so a failed cast skips
    // the rest of this picture, not the test.
    void Picture(const std::string& name, int32_t width, int32_t height) {
        auto* surface = dynamic_cast<VQSurface*>(res.GetSurfaces().AddSurface(name, "", true, false));
        ASSERT_NE(surface, nullptr);
        surface->Pixels->SetSize(width, height);
        surface->GetCanvas().FillRect({0, 0, width, height}, 0xFF102030, false);
    }
    // The clip is given only a raw pointer to its strip, so strips_ keeps the strip alive. AddClip
    // takes rows before cols, the reverse of this helper's order.
    void Clip(const std::string& name, int32_t cols, int32_t rows, int32_t width, int32_t height) {
        strips_.push_back(test::MakeStrip(cols, rows, width, height));
        res.GetClips().AddClip(name, rows, cols, strips_.back().get());
    }
    void Tick(int32_t ms) { res.GetEngine()->Tick(ms); }
    // Frames of 10 ms, as the screen gives them: a step following another in the same frame gets
    // that frame's time too.
    void Frames(int32_t ms) {
        // Integer division drops any remainder: Frames(15) runs one 10 ms tick and Frames(5) runs
        // none.
        for (int32_t i = 0; i < ms / 10; ++i) Tick(10);
    }

    // Declared before res, so it is destroyed after res: members go in reverse order of
    // declaration, and no clip outlives its strip.
    std::vector<std::unique_ptr<VQSurface>> strips_;
    // Holds the surfaces, the clips and the engine that owns the plate.
    VGamePicRes res{GetGraphicFactory(), 0};
    VPlayerScoreMgr* board = nullptr;
};

// A count lasts fifteen milliseconds per point of the absolute change, held between 30 and 1000.
// So 10 gives 150, -5 gives 75, 1 gives 15 raised to 30, and 67 gives 1005 cut to 1000. Both INT64
// extremes must also give 1000, so the size of the change must not wrap into a small or negative
// value.
TEST(ScoreBoardDurationTest, ChangesTakeFifteenMillisecondsAPointWithinBounds) {
    struct Case {
        int64_t Delta;
        int32_t Ms;
    } cases[] = {{1, 30}, {10, 150}, {100, 1000}, {-5, 75}, {0, 30}, {67, 1000}, {INT64_MIN, 1000}, {INT64_MAX, 1000}};
    for (const Case& c : cases) EXPECT_EQ(VPlayerScoreMgr::NumberChangeDuration(c.Delta), c.Ms) << c.Delta;
}

// Right after construction the plate is disabled and its self animation hidden;
// StartSeatAnimations makes that animation visible and playing.
TEST_F(ScoreBoardTest, ThePlateHoldsTheAnimationsAndTotals) {
    EXPECT_FALSE(board->GetEnabled());
    EXPECT_EQ(board->GetWidth(), 800);
    EXPECT_EQ(board->GetSelfAnimation()->GetLeft(), 27);
    EXPECT_EQ(board->GetOtherAnimation()->GetLeft(), 95);
    EXPECT_FALSE(board->GetSelfAnimation()->GetVisible());
    // Plate numbers 0 and 1 sit 68 pixels apart, at lefts 62 and 130.
    EXPECT_EQ(board->GetPlateNumber(0)->GetLeft(), 62);
    EXPECT_EQ(board->GetPlateNumber(1)->GetLeft(), 130);
    EXPECT_EQ(board->GetPlateNumber(1)->GetTop(), 15);
    board->StartSeatAnimations(7);
    EXPECT_TRUE(board->GetStarted());
    EXPECT_TRUE(board->GetSelfAnimation()->GetVisible());
    EXPECT_EQ(board->GetSelfAnimation()->GetPlayState(), VMotiveFrame::kPlaying);
}

// Going up, the shown number counts 10 points in 150 ms, so it shows 5 after 75 ms. Going down, it
// jumps straight to the lower value.
TEST_F(ScoreBoardTest, TheCurrentScoreCountsUpAndShowsALowerValueAtOnce) {
    // The stored score changes as soon as the action is built, before Execute; only the shown
    // number waits for the action.
    TActionPtr up = board->AnimateScoreTo(10);
    EXPECT_EQ(board->GetCurrentScore(), 10);
    VBmpNumberSprite* current = board->GetCurrent();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetLeft(), 400);
    EXPECT_EQ(current->GetTop(), 245);
    up->Execute();
    Tick(75);
    EXPECT_EQ(current->GetValue(), 5);
    Tick(75);
    EXPECT_EQ(current->GetValue(), 10);
    EXPECT_TRUE(up->IsDone());

    // A lower target skips the count: one millisecond after Execute the number already shows 4.
    TActionPtr down = board->AnimateScoreTo(4);
    down->Execute();
    Tick(1);
    EXPECT_EQ(current->GetValue(), 4);
}

// For each seat, the current number flies from left 395 to the seat's target in 300 ms. The seat's
// counting number then counts 10 points in 150 ms and gives way to the round number.
TEST_F(ScoreBoardTest, ASeatScoreFliesToItsSeatThenCounts) {
    struct Case {
        int32_t Position;
        TPoint Target;
    } cases[] = {{0, {415, 330}}, {1, {638, 245}}, {2, {415, 166}}, {3, {200, 245}}};
    for (const Case& c : cases) {
        // Resets the score before each case, because the previous case left the current score at
        // 0.
        board->AnimateScoreTo(20);  // the current score at 20 again
        TActionPtr action = board->AnimateSeatScore(c.Position, 10);
        EXPECT_EQ(board->GetSeatScore(c.Position), 10);  // set when the action is built
        VBmpNumberSprite* current = board->GetCurrent();
        // Thirty 10 ms frames cover the 300 ms flight, so fifteen frames reach its midpoint.
        action->Execute();
        // Frames of 10 ms, as the screen gives them: a step that follows another in the same
        // frame gets that frame's time too.
        for (int i = 0; i < 15; ++i) Tick(10);
        // Midpoint of the flight, rounded with nearbyint. For seat 1, (638 - 395) * 0.5 = 121.5,
        // which rounds to 122 under the default half-to-even mode, giving left 517.
        EXPECT_EQ(current->GetLeft(), 395 + int32_t(std::nearbyint((c.Target.X - 395) * 0.5)));
        for (int i = 0; i < 15; ++i) Tick(10);
        EXPECT_EQ(current->GetLeft(), c.Target.X);
        EXPECT_EQ(current->GetTop(), c.Target.Y);
        // The counting number has taken over.
        EXPECT_FALSE(current->GetVisible());
        // The flight hands the points over, leaving the current score at 0.
        EXPECT_EQ(board->GetCurrentScore(), 0);
        VBmpNumberSprite* counting = board->GetSeatCounting(c.Position);
        EXPECT_TRUE(counting->GetVisible());
        // Counting has only just begun, so at most one point is shown.
        EXPECT_LE(counting->GetValue(), 1);
        EXPECT_FALSE(board->GetSeatRound(c.Position)->GetVisible());
        EXPECT_EQ(counting->GetLeft(), VPlayerScoreMgr::kSeatNumbers[c.Position].X);
        // 150 ms is the count for 10 points; after it the counting number hides and the round
        // number shows the seat's 10.
        Tick(150);
        EXPECT_FALSE(counting->GetVisible());
        EXPECT_TRUE(board->GetSeatRound(c.Position)->GetVisible());
        EXPECT_EQ(board->GetSeatRound(c.Position)->GetValue(), 10);
        EXPECT_TRUE(action->IsDone());
    }
    EXPECT_TRUE(board->AnimateSeatScore(4, 1) != nullptr);  // out of range: an empty action
}

// Seat 1 gets 30 points. The 300 ms flight is over at 310 ms, so the count has just started when
// Reset clears the seat.
TEST_F(ScoreBoardTest, AResetDuringACountEndsItUntouched) {
    TActionPtr action = board->AnimateSeatScore(1, 30);
    action->Execute();
    Tick(310);
    // Reset zeroes the seat score and drops the counting sprite while the action is still running;
    // the later ticks keep that action running past the removal.
    board->Reset();
    EXPECT_EQ(board->GetSeatScore(1), 0);
    EXPECT_EQ(board->GetSeatCounting(1), nullptr);
    for (int i = 0; i < 5; ++i) Tick(200);  // nothing freed is touched (the sanitizer would say)
}

// Runs the round summary twice on one board, once final and once not. Seats count first, totals
// appear at 510 ms, and then the flashes blink and stay shown. A final round clears everything
// 1500 ms after the totals; a non-final one flies the centre panel to the plate and writes the
// totals there.
TEST_F(ScoreBoardTest, RoundScoresCountShowTotalsFlashAndClear) {
    // The flash picture, the interval picture and the two centre clips are registered before
    // ShowRoundScores builds its sprites.
    Picture("PlayerScoreBckFlash", 90, 60);
    Picture("Center_Score_Interval", 20, 41);
    Clip("Center_Score1", 12, 1, 8, 10);
    Clip("Center_Score2", 12, 1, 8, 10);
    // Both passes end with the centre panel removed, so each pass builds it anew.
    for (const bool final : {true, false}) {
        // Counts of 150, 500 (600 capped), 30 and 500 ms: the totals come at 510 ms.
        TActionPtr action = board->ShowRoundScores({10, 40, 0, 200}, final, 120, 80);
        AbstractSprite* centre = board->GetCentrePanel();
        ASSERT_NE(centre, nullptr);
        // The panel is 350 wide and 41 high, the height of the Center_Score_Interval picture.
        EXPECT_EQ(centre->GetLeft(), 238);
        EXPECT_EQ(centre->GetTop(), 232);
        EXPECT_EQ(centre->GetWidth(), 350);
        EXPECT_EQ(centre->GetHeight(), 41);
        EXPECT_EQ(board->GetCentreNumber(0)->GetLeft() + board->GetCentreNumber(0)->GetWidth(),
                  board->GetCentreInterval()->GetLeft() - 25);
        action->Execute();
        // At 50 ms seat 1 (40 points) is counting; at 500 ms it has reached 40, but the totals
        // have not appeared yet.
        Frames(50);
        EXPECT_TRUE(board->GetSeatCounting(1)->GetVisible());
        Frames(450);
        EXPECT_EQ(board->GetSeatCounting(1)->GetValue(), 40);
        EXPECT_FALSE(board->GetSeatTotal(1)->GetVisible());
        // The frame ending at 510 ms brings the totals: each seat's counting number hides, and its
        // total and flash sit at the fixed kSeatNumbers and kFlashes points.
        Frames(10);
        for (int32_t p = 0; p < VPlayerScoreMgr::kSeats; ++p) {
            VBmpNumberSprite* total = board->GetSeatTotal(p);
            EXPECT_TRUE(total->GetVisible()) << p;
            EXPECT_FALSE(board->GetSeatCounting(p)->GetVisible()) << p;
            EXPECT_EQ(total->GetLeft(), VPlayerScoreMgr::kSeatNumbers[p].X);
            EXPECT_EQ(total->GetTop(), VPlayerScoreMgr::kSeatNumbers[p].Y);
            EXPECT_EQ(board->GetSeatFlash(p)->GetLeft(), VPlayerScoreMgr::kFlashes[p].X);
            EXPECT_EQ(board->GetSeatFlash(p)->GetTop(), VPlayerScoreMgr::kFlashes[p].Y);
        }
        // Seat 3 shows 200 and the centre shows the 120 passed to ShowRoundScores.
        EXPECT_EQ(board->GetSeatTotal(3)->GetValue(), 200);
        EXPECT_TRUE(board->GetCentreInterval()->GetVisible());
        EXPECT_EQ(board->GetCentreNumber(0)->GetValue(), 120);
        // The flash blinks: shown at 560 ms, hidden at 660 ms, shown again at 1560 ms.
        Frames(50);
        EXPECT_TRUE(board->GetSeatFlash(0)->GetVisible());
        Frames(100);
        EXPECT_FALSE(board->GetSeatFlash(0)->GetVisible());
        Frames(900);
        EXPECT_TRUE(board->GetSeatFlash(0)->GetVisible());  // stays shown after the blinking
        // Final: at 2010 ms, 1500 ms after the totals, the totals and the panel are gone and the
        // seat scores are zero.
        if (final) {
            Frames(500);  // 1500 ms after the totals
            EXPECT_EQ(board->GetSeatTotal(0), nullptr);
            EXPECT_EQ(board->GetCentrePanel(), nullptr);
            EXPECT_EQ(board->GetSeatScore(3), 0);
        } else {
            // Non-final: at 1660 ms the flight that began at 1510 ms is 150 ms into its 300 ms, so
            // the panel, starting at 238, is near 119.
            Frames(100);  // the flight towards the plate began 1000 ms after the totals: half of it
            EXPECT_NEAR(centre->GetLeft(), 119, 8);  // within one frame of the half
            EXPECT_EQ(board->GetOwnTotal(), 120);
            // By 1860 ms the flight is over, the panel is removed and the plate numbers hold 120
            // and 80.
            Frames(200);
            EXPECT_EQ(board->GetCentrePanel(), nullptr);
            EXPECT_EQ(board->GetPlateNumber(0)->GetValue(), 120);
            EXPECT_EQ(board->GetPlateNumber(1)->GetValue(), 80);
        }
        Frames(10);
    }
}

// The banner is built hidden and grows linearly from scale 0.1 to 1.0 over 500 ms: after 1 ms it
// is 0.1 + 0.9/500, and after 250 ms it is 0.55.
TEST_F(ScoreBoardTest, TheDoubleWinBannerZoomsInCentred) {
    TActionPtr action = board->ShowDoubleWin(true);
    VZoomSprite* banner = board->GetBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->GetVisible());
    action->Execute();
    // Execute shows the banner at once, before any tick.
    EXPECT_TRUE(banner->GetVisible());
    Tick(1);
    EXPECT_NEAR(banner->GetScaleX(), 0.1 + 0.9 / 500, 1e-9);
    Tick(249);
    EXPECT_NEAR(banner->GetScaleX(), 0.55, 1e-9);
    Tick(250);
    // The extra millisecond passes the 500 ms end, so the action is done with the scale at exactly
    // 1.
    Tick(1);
    EXPECT_TRUE(action->IsDone());
    EXPECT_DOUBLE_EQ(banner->GetScaleX(), 1.0);
    // At full size the banner is centred: (800 - 300) / 2 = 250 across and (600 - 100) / 2 = 250
    // down.
    EXPECT_EQ(banner->GetWidth(), 300);
    EXPECT_EQ(banner->GetLeft(), 250);
    EXPECT_EQ(banner->GetTop(), 250);
    // One banner; its picture follows the flag.
    TActionPtr other = board->ShowDoubleWin(false);
    EXPECT_EQ(board->GetBanner(), banner);
    EXPECT_EQ(banner->GetWidth(), 200);
    EXPECT_EQ(banner->GetLeft(), 300);
}

// Each ShowDeuce waits its own time and then removes the flag, but a flag made after that wait
// began survives its end.
TEST_F(ScoreBoardTest, TheDrawFlagGoesAtTheFirstWaitsEndAndALaterFlagSurvives) {
    TActionPtr first = board->ShowDeuce(1000);
    VBitmapSprite* flag = board->GetDeuceFlag();
    ASSERT_NE(flag, nullptr);
    // The flag's top is (600 - 60) / 2 = 270.
    EXPECT_EQ(flag->GetLeft(), 370);
    EXPECT_EQ(flag->GetTop(), 270);
    first->Execute();
    Tick(500);
    // Halfway through the first wait, a second call reuses the same flag; its own wait ends at
    // 1500 ms.
    TActionPtr second = board->ShowDeuce(1000);
    EXPECT_EQ(board->GetDeuceFlag(), flag);
    second->Execute();
    Tick(500);
    // At 1001 ms the first wait ends and removes the flag, even though the second wait is still
    // running.
    Tick(1);
    EXPECT_EQ(board->GetDeuceFlag(), nullptr);  // gone at the first end
    // A flag made after it survives the second wait's end.
    TActionPtr third = board->ShowDeuce(5000);
    VBitmapSprite* later = board->GetDeuceFlag();
    third->Execute();
    // At 1601 ms the second wait has ended, but the flag made at 1001 ms, with its own 5000 ms
    // wait, is still there.
    Tick(600);
    EXPECT_EQ(board->GetDeuceFlag(), later);
    EXPECT_TRUE(later->GetVisible());
}

// Counts clicks through a pointer, so the total lands in the test's own variable.
struct Counter {
    int* Count;
    void Click(AbstractSprite*) { ++*Count; }
};

// ---- server-replace notice ----

TEST_F(ScoreBoardTest, TheNoticeDimsTheScreenBlinksAndStaysInFront) {
    // The picture clip is one 200x40 cell; the cancel button has four 100x30 cells.
    Clip("BowknotReplace", 1, 1, 200, 40);
    Clip("CancelSvrReplaceBtn", 4, 1, 100, 30);
    // The notice covers the 800x600 screen with an overlay, centres its picture at (800 - 200) / 2
    // = 300 and its button at (800 - 100) / 2 = 350.
    VSvrReplace* notice = VSvrReplace::Create(res);
    EXPECT_EQ(notice->GetWidth(), 800);
    EXPECT_EQ(notice->GetHeight(), 600);
    EXPECT_EQ(notice->GetOverlay()->GetWidth(), 800);
    EXPECT_EQ(notice->GetPicture()->GetLeft(), 300);
    EXPECT_EQ(notice->GetPicture()->GetTop(), 200);
    EXPECT_EQ(notice->GetCancelButton()->GetLeft(), 350);
    EXPECT_EQ(notice->GetCancelButton()->GetTop(), 260);
    int cancels = 0;
    Counter counter{&cancels};
    // Binds the cancel event to counter, which must outlive any click that reaches it.
    notice->SetOnCancel(TSpriteNotifyEvent::Of<&Counter::Click>(&counter));

    // The picture blinks in 650 ms halves: shown up to 649 ms, hidden at 650 ms, shown again at
    // 1300 ms.
    Tick(649);
    EXPECT_TRUE(notice->GetPicture()->GetVisible());
    Tick(1);
    EXPECT_FALSE(notice->GetPicture()->GetVisible());
    Tick(650);
    EXPECT_TRUE(notice->GetPicture()->GetVisible());

    // Another sprite added later: the next frame the notice is in front again.
    res.GetEngine()->AddSprite(std::make_unique<AbstractSprite>());
    Tick(1);
    VSpriteList& top = res.GetEngine()->GetSprites();
    EXPECT_EQ(top.GetItem(top.Count() - 1), notice);

    // The move, press and release at 400, 275 fall inside the button's rectangle, 350 to 450 by
    // 260 to 290, and give exactly one cancel.
    res.GetEngine()->MouseMove({}, 400, 275);
    res.GetEngine()->MouseDown(mbLeft, {}, 400, 275);
    res.GetEngine()->MouseUp(mbLeft, {}, 400, 275);
    EXPECT_EQ(cancels, 1);
}

// ---- turn countdown ----

struct CountDownLog {
    // Each entry records an event together with the frames' state at the moment it fired.
    std::vector<std::string> Lines;
    // Must be set before any event can fire; the handlers use it without a check.
    VNGCountDownSprite* Sprite = nullptr;
    // Records 1 when the frames were already playing as the warning fired, otherwise 0.
    void Warning(AbstractSprite*) {
        Lines.push_back("warning playing " +
                        std::to_string(Sprite->GetFrames()->GetPlayState() == VMotiveFrame::kPlaying));
    }
    // Records whether the frames were still visible when the time-out fired.
    void Timeout(AbstractSprite*) {
        Lines.push_back("timeout visible " + std::to_string(Sprite->GetFrames()->GetVisible()));
    }
    void Mark(AbstractSprite*, int32_t Value) { Lines.push_back("mark " + std::to_string(Value)); }
};

// The countdown takes its size from one 86x94 frame cell. Its frames start hidden; StartWithMark
// shows them paused, and the digits drop by one every 1000 ms.
TEST_F(ScoreBoardTest, TheTurnCountdownWarnsMarksAndTimesOut) {
    Clip("Digits", 12, 1, 8, 12);
    Clip("Frames", 4, 1, 86, 94);
    auto* countdown = res.GetEngine()->AddSprite(
        std::make_unique<VNGCountDownSprite>(res.GetClips().GetClip("Digits"), res.GetClips().GetClip("Frames")));
    EXPECT_EQ(countdown->GetWidth(), 86);
    EXPECT_EQ(countdown->GetHeight(), 94);
    EXPECT_FALSE(countdown->GetFrames()->GetVisible());
    EXPECT_EQ(countdown->GetCountDown()->GetLeft(), 30);
    EXPECT_EQ(countdown->GetCountDown()->GetTop(), 41);
    CountDownLog log;
    log.Sprite = countdown;
    countdown->SetOnWarning(TSpriteNotifyEvent::Of<&CountDownLog::Warning>(&log));
    countdown->SetOnMark(TCountDownMarkEvent::Of<&CountDownLog::Mark>(&log));
    // OnTimeout is set directly as a public member, while the other two events go through setters.
    countdown->OnTimeout = TSpriteNotifyEvent::Of<&CountDownLog::Timeout>(&log);

    // From 12, seven 1000 ms ticks leave 5. By then the warning has fired with the frames already
    // playing, and then the mark at 5.
    countdown->StartWithMark(12, 5, 2, 1000, 5);
    EXPECT_TRUE(countdown->GetFrames()->GetVisible());
    EXPECT_EQ(countdown->GetFrames()->GetPlayState(), VMotiveFrame::kPaused);
    for (int i = 0; i < 7; ++i) Tick(1000);
    EXPECT_EQ(countdown->GetCountDown()->GetValue(), 5);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"warning playing 1", "mark 5"}));

    // Paused, the digits and the frame hold.
    countdown->SetPaused(true);
    // The frame index is read after pausing, so any change from here comes from ticks run while
    // paused.
    const int32_t frame = countdown->GetFrames()->GetFrameIndex();
    Tick(3000);
    EXPECT_EQ(countdown->GetCountDown()->GetValue(), 5);
    EXPECT_EQ(countdown->GetFrames()->GetFrameIndex(), frame);
    countdown->SetPaused(false);
    // Five more ticks take the count from 5 to 0 and fire the time-out with the frames already
    // hidden, making exactly three lines.
    for (int i = 0; i < 5; ++i) Tick(1000);
    EXPECT_EQ(log.Lines.back(), "timeout visible 0");
    EXPECT_EQ(log.Lines.size(), 3u);

    // A start without a mark after a stop: the events are bound again.
    countdown->Stop();
    // Stop hides the frames. Then, from 2, two 1000 ms ticks reach 0 and the time-out fires with
    // the frames hidden.
    EXPECT_FALSE(countdown->GetFrames()->GetVisible());
    log.Lines.clear();
    countdown->Start(2, 5, 2, 1000);
    for (int i = 0; i < 2; ++i) Tick(1000);
    EXPECT_EQ(log.Lines.back(), "timeout visible 0");

    // Started at 0 it fires no time-out and stays shown until the next stop.
    log.Lines.clear();
    // A start at 0 fires no time-out even after 3000 ms; only Stop hides it.
    countdown->Start(0, 5, 2, 1000);
    Tick(3000);
    EXPECT_TRUE(log.Lines.empty());
    EXPECT_TRUE(countdown->GetFrames()->GetVisible());
    EXPECT_EQ(countdown->GetCountDown()->GetValue(), 0);
    countdown->Stop();
    EXPECT_FALSE(countdown->GetFrames()->GetVisible());
}

}  // namespace
}  // namespace morvek
