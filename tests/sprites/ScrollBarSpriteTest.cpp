/*
 * Tests the layout and input handling of VScrollBarSprite. BarClips holds four 20 x 20 strip clips
 * and builds a bar of a given orientation, position, range and length; Along prints the track,
 * both arrows and the thumb as spans along the bar's axis. The layout tests put the arrows at both
 * ends, the track between them and a 20-pixel thumb at a place in proportion to the position,
 * including clamping and ranges at the int32 limits. The input tests place a horizontal bar on a
 * test::WidgetScreen and log each OnScroll as sender, position and last direction while pressing,
 * dragging and releasing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "sprites/ScrollBarSprite.h"

namespace morvek {
namespace {

using test::Rect;
using test::TStripClip;

// Four states of a 20 x 20 part each.
struct BarClips {
    TStripClip Track{4, 1, 20, 20}, Dec{4, 1, 20, 20}, Inc{4, 1, 20, 20}, Thumb{4, 1, 20, 20};

    // The cross axis is always 20 and the bar's length goes along its axis, 200 by default.
    std::unique_ptr<VScrollBarSprite> Make(uint8_t orientation, int32_t position, int32_t min, int32_t max,
                                           int32_t length = 200) {
        auto bar = std::make_unique<VScrollBarSprite>(&Track.Clip, &Dec.Clip, &Inc.Clip, &Thumb.Clip, orientation,
                                                      position, min, max);
        if (orientation == kScrollVertical) {
            bar->SetWidth(20);
            bar->SetHeight(length);
        } else {
            bar->SetWidth(length);
            bar->SetHeight(20);
        }
        return bar;
    }
};

// The bar's parts along its axis as "track dec inc thumb" rectangles (x for horizontal, y for vertical).
std::string Along(VScrollBarSprite& bar) {
    const bool v = bar.GetOrientation() == kScrollVertical;
    auto span = [v](AbstractSprite& s) {
        const TRect r = s.GetBoundsRect();
        return v ? std::to_string(r.Top) + ".." + std::to_string(r.Bottom)
                 : std::to_string(r.Left) + ".." + std::to_string(r.Right);
    };
    return span(bar.GetTrack()) + " " + span(bar.GetDecButton()) + " " + span(bar.GetIncButton()) + " " +
           span(bar.GetThumb());
}

TEST(ScrollBarLayout, PartsFollowPositionRangeAndSizeInBothOrientations) {
    for (const uint8_t orientation : {kScrollHorizontal, kScrollVertical}) {
        SCOPED_TRACE(int(orientation));
        BarClips clips;
        auto bar = clips.Make(orientation, 50, 0, 100);
        // 200 less two 20-pixel arrows leaves a 160 track; the thumb at position 50 of 0..100
        // starts at 20 + (160 − 20) × 50 / 100 = 90.
        EXPECT_EQ(bar->GetTrackLength(), 160);
        EXPECT_EQ(Along(*bar), "20..180 0..20 180..200 90..110");
        EXPECT_TRUE(bar->GetDecButton().GetEnabled());
        EXPECT_TRUE(bar->GetIncButton().GetEnabled());
        EXPECT_TRUE(bar->GetThumb().GetVisible());
        // The cross axis of every part is 0.
        for (AbstractSprite* part :
             {static_cast<AbstractSprite*>(&bar->GetTrack()), static_cast<AbstractSprite*>(&bar->GetIncButton()),
              static_cast<AbstractSprite*>(&bar->GetThumb())})
            EXPECT_EQ(orientation == kScrollVertical ? part->GetLeft() : part->GetTop(), 0);

        // A full track runs under the arrows, over the whole length; the arrows and thumb keep
        // their places.
        bar->SetFullTrack(true);
        EXPECT_EQ(Along(*bar), "0..200 0..20 180..200 90..110");
        bar->SetFullTrack(false);

        bar->SetPosition(0);
        EXPECT_FALSE(bar->GetDecButton().GetEnabled());
        EXPECT_TRUE(bar->GetIncButton().GetEnabled());
        EXPECT_TRUE(bar->GetTrack().GetEnabled());
        EXPECT_EQ(Along(*bar), "20..180 0..20 180..200 20..40");

        bar->SetPosition(500);  // clamped to Max
        EXPECT_EQ(bar->GetPosition(), 100);
        EXPECT_FALSE(bar->GetIncButton().GetEnabled());
        EXPECT_EQ(Along(*bar), "20..180 0..20 180..200 160..180");

        // With an empty range the track is disabled, the thumb is hidden and sits at the track's
        // start.
        bar->SetRange(7, 7, 7);
        EXPECT_FALSE(bar->GetTrack().GetEnabled());
        EXPECT_FALSE(bar->GetThumb().GetVisible());
        EXPECT_EQ(Along(*bar), "20..180 0..20 180..200 20..40");

        // A new size lays out again.
        bar->SetRange(50, 0, 100);
        if (orientation == kScrollVertical)
            bar->SetHeight(100);
        else
            bar->SetWidth(100);
        // Length 100 gives a 60 track, so the thumb starts at 20 + (60 − 20) × 50 / 100 = 40.
        EXPECT_EQ(bar->GetTrackLength(), 60);
        EXPECT_EQ(Along(*bar), "20..80 0..20 80..100 40..60");
    }
}

TEST(ScrollBarLayout, TheTrackLiesAtTheBackAndIsHitByItsRectangle) {
    BarClips clips;
    auto bar = clips.Make(kScrollHorizontal, 0, 0, 10);
    // The track is child 0, behind the arrows and thumb.
    EXPECT_EQ(bar->GetChildren().GetItem(0), &bar->GetTrack());
    EXPECT_EQ(bar->GetTrack().GetHitAlphaThreshold(), -1);
}

TEST(ScrollBarLayout, RangesAtTheInt32LimitsLayOutWithoutOverflow) {
    BarClips clips;
    struct Case {
        int32_t position, min, max, thumbLeft;
    };
    // The range INT32_MIN..INT32_MAX spans 2^32 − 1, beyond int32; its ends put the thumb at 20
    // and 160, and 0, just past the middle, at 90. A min above max puts the thumb at the start.
    for (const Case& c : {Case{INT32_MAX, INT32_MIN, INT32_MAX, 160}, Case{INT32_MIN, INT32_MIN, INT32_MAX, 20},
                          Case{0, INT32_MIN, INT32_MAX, 90}, Case{5, 10, 0, 20}}) {
        SCOPED_TRACE(std::to_string(c.position) + " " + std::to_string(c.min) + " " + std::to_string(c.max));
        auto bar = clips.Make(kScrollHorizontal, c.position, c.min, c.max);
        EXPECT_EQ(bar->GetThumb().GetLeft(), c.thumbLeft);
        EXPECT_GE(bar->GetPosition(), std::min(c.min, c.max));
    }
}

// A horizontal bar at (100, 100), 200 x 20, position 50 of 0..100, on the screen.
class ScrollBarInput : public test::WidgetScreen {
protected:
    ScrollBarInput() {
        bar_ = engine_.AddSprite(clips_.Make(kScrollHorizontal, 50, 0, 100));
        // Qualified because the bar's own SetPosition sets the scroll position, not the place on
        // screen.
        bar_->AbstractSprite::SetPosition(100, 100);
        bar_->OnScroll = TSpriteNotifyEvent::Of<&ScrollBarInput::Scrolled>(this);
        Frame();
    }
    void Scrolled(AbstractSprite* sender) {
        log_.push_back((sender == &bar_->GetThumb()       ? "thumb "
                        : sender == &bar_->GetTrack()     ? "track "
                        : sender == &bar_->GetDecButton() ? "dec "
                        : sender == &bar_->GetIncButton() ? "inc "
                                                          : "other ") +
                       std::to_string(bar_->GetPosition()) + " " + std::to_string(bar_->GetLastDirection()));
    }

    BarClips clips_;
    VScrollBarSprite* bar_ = nullptr;
    std::vector<std::string> log_;
};

TEST_F(ScrollBarInput, DraggingTheThumbSetsThePositionInProportion) {
    EXPECT_EQ(bar_->GetThumb().GetLeft(), 90);
    // The thumb at local 90 starts at screen x 190, so x 195 presses on it.
    Press(195, 110);
    EXPECT_TRUE(bar_->GetDragging());
    MoveTo(230, 110);  // +35
    // A thumb at 125 is (125 − 20) / 140 of the range, position 75, moving up (direction 1).
    EXPECT_EQ(bar_->GetThumb().GetLeft(), 125);
    EXPECT_EQ(log_, std::vector<std::string>{"thumb 75 1"});
    MoveTo(-5, 110);  // -200 from the start: stops at the arrow
    EXPECT_EQ(bar_->GetThumb().GetLeft(), 20);
    EXPECT_EQ(log_.back(), "thumb 0 -1");
    // The thumb stops at the dec arrow's edge, 20, position 0 and direction −1; after release,
    // moves log nothing.
    Release(-5, 110);
    EXPECT_FALSE(bar_->GetDragging());
    MoveTo(250, 110);  // no longer dragging
    EXPECT_EQ(log_.size(), 2u);
    EXPECT_EQ(bar_->GetThumb().GetLeft(), 20);
}

TEST_F(ScrollBarInput, TrackAndArrowsStepOnTheRelease) {
    bar_->SetPageStep(10);
    bar_->SetLineStep(3);
    // Local 170 is right of the thumb centre at 100, so one page step of 10 takes 50 to 60.
    Click(100 + 170, 110);  // right of the thumb (centre 100)
    EXPECT_EQ(log_.back(), "track 60 1");
    Click(100 + 30, 110);  // left of it
    EXPECT_EQ(log_.back(), "track 50 -1");
    // Pressed on the track, released over the thumb's centre: the track's release, no step.
    MoveTo(100 + 30, 110);
    Press(100 + 30, 110);
    Release(100 + 100, 110);
    EXPECT_EQ(log_.back(), "track 50 0");
    // Local 5 hits the dec arrow: 50 less a line step of 3 is 47.
    Click(105, 110);
    EXPECT_EQ(log_.back(), "dec 47 -1");
    Click(295, 110);
    EXPECT_EQ(log_.back(), "inc 50 1");
    // A press on an arrow released outside it still steps.
    MoveTo(105, 110);
    Press(105, 110);
    Release(5, 5);
    EXPECT_EQ(log_.back(), "dec 47 -1");
    EXPECT_EQ(log_.size(), 6u);
}

TEST_F(ScrollBarInput, ThumbThatFillsItsTrackDoesNotMove) {
    // A 60-wide bar leaves a 20 track, which the 20 thumb fills, so dragging can't move it.
    bar_->SetWidth(60);  // track 20, thumb 20
    EXPECT_EQ(bar_->GetThumb().GetLeft(), 20);
    Press(125, 110);
    MoveTo(150, 110);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(bar_->GetPosition(), 50);
    EXPECT_EQ(bar_->GetThumb().GetLeft(), 20);
    Release(150, 110);
}

TEST_F(ScrollBarInput, AHandlerMayFreeTheBar) {
    struct Freer {
        VSpriteEngine* engine;
        // The sender is a part of the bar, so its parent is the bar, which the handler removes
        // while its own OnScroll is running.
        void Scrolled(AbstractSprite* sender) { engine->GetSprites().Remove(sender->GetParent()); }
    } freer{&engine_};
    bar_->OnScroll = TSpriteNotifyEvent::Of<&Freer::Scrolled>(&freer);
    Click(105, 110);
    EXPECT_EQ(engine_.GetSprites().Count(), 0);
    // A frame after the bar was freed from inside its own handler must still run.
    Frame();
}

}  // namespace
}  // namespace morvek
