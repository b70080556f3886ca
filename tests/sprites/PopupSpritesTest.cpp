/*
 * Tests for the pop-up sprite and the show-hide sprite. The pop-up's items fly out of a point,
 * hold, then fly back. The show-hide sprite fades its content in, holds it, then fades it out. The
 * tests drive the screen in 10 ms frames and check item rectangles, visibility, alpha and window
 * pixels at set times. They also check when the actions are done and how the sprites are released
 * or freed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "sprites/ControlSprites.h"
#include "sprites/PopupSprites.h"

namespace morvek {
namespace {

using test::Rect;

// A 100 x 80 pop-up (200, 800, 200) at (40, 40), its items flying out of (50, 50), with a 20 x 20
// item at (10, 10); frames of 10 ms.
class PopupOnScreen : public test::WidgetScreen {
protected:
    // The pop-up is 200 ms flying out, 800 ms holding and 200 ms flying back, with items flying
    // out of (50, 50). autoFree decides whether it releases itself at the end.
    std::unique_ptr<VPopupSprite> MakePopup(bool autoFree) {
        auto made = std::make_unique<VPopupSprite>(background_.get(), 50, 50, 200, 800, 200, autoFree);
        made->SetPosition(40, 40);
        made->AddSurfaceItem(item_.get(), 10, 10);
        return made;
    }
    void Add(bool autoFree) {
        popup_ = engine_.AddSprite(MakePopup(autoFree));
        // alive_ is a weak handle, so a test can see when the engine really frees the pop-up.
        alive_ = popup_->Alive();
    }
    // Frames until the given time since the start of the test's sequence.
    void RunTo(int ms) {
        // Each frame counts as 10 ms, so RunTo(100) runs ten frames.
        while (elapsed_ < ms) {
            Frame();
            elapsed_ += 10;
        }
    }
    std::string ItemRect() { return Rect(popup_->GetItem(1)->GetBoundsRect()); }

    std::unique_ptr<VQSurface> background_ = test::MakeSurface(100, 80, 0xFF203040);
    std::unique_ptr<VQSurface> item_ = test::MakeSurface(20, 20, 0xFFE0C020);
    VPopupSprite* popup_ = nullptr;
    std::weak_ptr<void> alive_;
    int elapsed_ = 0;
};

TEST_F(PopupOnScreen, CreatedHiddenWithTheBackgroundAsItemZero) {
    auto popup = MakePopup(false);
    EXPECT_FALSE(popup->GetVisible());
    EXPECT_EQ(popup->GetWidth(), 100);
    EXPECT_EQ(popup->GetHeight(), 80);
    ASSERT_EQ(popup->ItemCount(), 2);
    auto* back = dynamic_cast<VBitmapSprite*>(popup->GetItem(0));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->GetStretch());
    EXPECT_EQ(back->GetSurface(), background_.get());
    EXPECT_EQ(popup->GetTarget(0), (TRect{0, 0, 100, 80}));
    EXPECT_EQ(popup->GetTarget(1), (TRect{10, 10, 30, 30}));
    // The added item is the last child, so it is drawn above the background.
    EXPECT_EQ(popup->GetChildren().GetItem(1), popup->GetItem(1));  // topmost
    // 200 + 800 + 200 = 1200 ms.
    EXPECT_EQ(popup->TotalMs(), 1200);
}

TEST_F(PopupOnScreen, ShowHideFliesOutHoldsFliesBackAndHides) {
    Add(false);
    TActionPtr action = popup_->CreateShowHideAction();
    action->Execute();
    EXPECT_TRUE(popup_->GetVisible());
    RunTo(100);
    // Halfway through the 200 ms fly-out, each edge is midway between 50 and its target. The
    // item's left is (50 + 10) / 2 = 30 and its right is (50 + 30) / 2 = 40. The background's
    // right is (50 + 100) / 2 = 75.
    EXPECT_EQ(ItemRect(), "30,30,40,40");
    EXPECT_EQ(Rect(popup_->GetItem(0)->GetBoundsRect()), "25,25,75,65");
    RunTo(200);
    EXPECT_EQ(ItemRect(), "10,10,30,30");
    RunTo(990);
    EXPECT_EQ(ItemRect(), "10,10,30,30");  // held
    RunTo(1190);
    // By 1190 ms the item has shrunk to the point it flew out of. The pop-up stays visible until
    // the last frame, at 1200 ms.
    EXPECT_EQ(ItemRect(), "50,50,50,50");
    EXPECT_TRUE(popup_->GetVisible());
    EXPECT_FALSE(action->IsDone());
    RunTo(1200);
    EXPECT_FALSE(popup_->GetVisible());
    EXPECT_TRUE(action->IsDone());
    EXPECT_FALSE(popup_->GetReleased());
    // Without autoFree, freeing the action leaves the pop-up alive in the engine.
    FreeAction(action);
    RunTo(1300);
    EXPECT_FALSE(alive_.expired());
}

TEST_F(PopupOnScreen, AutoFreeReleasesAtTheEndAndTheActionFreesCleanAfter) {
    Add(true);
    TActionPtr action = popup_->CreateShowHideAction();
    action->Execute();
    RunTo(1190);
    EXPECT_FALSE(popup_->GetReleased());
    // With autoFree, the pop-up is released at 1200 ms but still exists. It is actually freed one
    // frame later, at 1210 ms.
    RunTo(1200);
    EXPECT_FALSE(alive_.expired());
    EXPECT_TRUE(popup_->GetReleased());
    EXPECT_FALSE(popup_->GetVisible());
    RunTo(1210);
    EXPECT_TRUE(alive_.expired());
    EXPECT_TRUE(action->IsDone());
    FreeAction(action);
    // FreeAction also clears the caller's pointer.
    EXPECT_EQ(action, nullptr);
}

TEST_F(PopupOnScreen, ShowThenHide) {
    Add(false);
    TActionPtr show = popup_->CreateShowAction();
    show->Execute();
    EXPECT_TRUE(popup_->GetVisible());
    RunTo(190);
    EXPECT_FALSE(show->IsDone());
    // Showing alone takes just the 200 ms fly-out, and then the show action is done.
    RunTo(200);
    EXPECT_TRUE(show->IsDone());
    EXPECT_EQ(ItemRect(), "10,10,30,30");
    RunTo(500);
    EXPECT_TRUE(popup_->GetVisible());
    TActionPtr hide = popup_->CreateHideAction();
    hide->Execute();
    // The hide action started at 500 ms is halfway back at 600 ms and ends at 700 ms, when the
    // pop-up also hides.
    RunTo(600);
    EXPECT_EQ(ItemRect(), "30,30,40,40");
    RunTo(690);
    EXPECT_TRUE(popup_->GetVisible());
    RunTo(700);
    EXPECT_EQ(ItemRect(), "50,50,50,50");
    EXPECT_FALSE(popup_->GetVisible());
    EXPECT_TRUE(hide->IsDone());
}

TEST_F(PopupOnScreen, APopupFreedMidwayLeavesTheActionHarmless) {
    Add(false);
    TActionPtr action = popup_->CreateShowHideAction();
    action->Execute();
    RunTo(300);
    // The pop-up is freed while its action is still running. Later frames and FreeAction must not
    // reach the freed sprite.
    engine_.GetSprites().Remove(popup_);
    RunTo(1500);
    FreeAction(action);
}

TEST(Popup, TheShowActionStartsTheMovesShowsAndChainsThePause) {
    // The background is always an item, so the base always has work.
    auto surface = test::MakeSurface(10, 10);
    VPopupSprite popup(surface.get(), 0, 0, 10, 10, 10, false);
    EXPECT_EQ(popup.ItemCount(), 1);
    TActionPtr action = popup.CreateShowAction();
    auto* base = dynamic_cast<TAbstractAction*>(action.get());
    ASSERT_NE(base, nullptr);
    // Even with no added items, the show action has three listeners: the move, the showing and the
    // pause.
    EXPECT_EQ(base->ListenerCount(), 3);  // the move, the showing, the pause
}

// A content of 30 x 20 in a show-hide sprite at (20, 20).
class ShowHideOnScreen : public test::WidgetScreen {
protected:
    ShowHideOnScreen() {
        // An opaque floor: the screen repaints a changed rectangle over what lies under it.
        auto floor = std::make_unique<VBitmapSprite>();
        floor->SetWidth(320);
        floor->SetHeight(240);
        floor->SetFillColor(kBackground);
        engine_.AddSprite(std::move(floor));
        auto content = std::make_unique<VBitmapSprite>(picture_.get());
        content->AutoSize();
        sprite_ = engine_.AddSprite(std::make_unique<VShowHideSprite>(std::move(content)));
        sprite_->SetPosition(20, 20);
        Frame();
    }
    void RunTo(int ms) {
        while (elapsed_ < ms) {
            Frame();
            elapsed_ += 10;
        }
    }

    static constexpr TARGBColor32 kBackground = 0xFF000000;
    std::unique_ptr<VQSurface> picture_ = test::MakeSurface(30, 20, 0xFFFF0000);
    VShowHideSprite* sprite_ = nullptr;
    int elapsed_ = 0;
};

TEST_F(ShowHideOnScreen, ShowsFadesInHoldsFadesOutAndHides) {
    EXPECT_EQ(sprite_->GetWidth(), 30);
    EXPECT_EQ(sprite_->GetHeight(), 20);
    EXPECT_FALSE(sprite_->GetVisible());
    EXPECT_EQ(sprite_->GetAlpha(), 0.0f);
    // Runs the same sequence twice, to check that the sprite can be shown and hidden again after
    // one full run.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        elapsed_ = 0;
        // 100 ms of fade-in, 1000 ms of hold and 200 ms of fade-out. The sprite is not made
        // visible until the first frame runs.
        TActionPtr action = sprite_->CreateShowHideAction(100, 1000, 200);
        action->Execute();
        EXPECT_FALSE(sprite_->GetVisible());
        RunTo(10);
        EXPECT_TRUE(sprite_->GetVisible());
        EXPECT_EQ(sprite_->GetAlpha(), 0.0f);
        EXPECT_EQ(window_.FrontPixel(25, 25), kBackground);  // shown yet not drawn
        RunTo(110);
        EXPECT_EQ(sprite_->GetAlpha(), 1.0f);
        EXPECT_EQ(window_.FrontPixel(25, 25), 0xFFFF0000u);
        RunTo(1110);
        EXPECT_EQ(sprite_->GetAlpha(), 1.0f);
        RunTo(1210);
        // The fade-out starts at 10 + 100 + 1000 = 1110 ms. At 1210 ms it is 100 of 200 ms in, so
        // alpha is 0.5 and the red is drawn at about half strength over black.
        EXPECT_FLOAT_EQ(sprite_->GetAlpha(), 0.5f);
        EXPECT_TRUE(test::NearColor(window_.FrontPixel(25, 25), 0xFF800000)) << std::hex << window_.FrontPixel(25, 25);
        RunTo(1300);
        EXPECT_TRUE(sprite_->GetVisible());
        EXPECT_FALSE(action->IsDone());
        // The sprite hides and its alpha returns to 0 only after the full 200 ms fade-out ends.
        RunTo(1310);
        EXPECT_FALSE(sprite_->GetVisible());
        EXPECT_EQ(sprite_->GetAlpha(), 0.0f);
        EXPECT_TRUE(action->IsDone());
        EXPECT_EQ(window_.FrontPixel(25, 25), kBackground);
        EXPECT_FALSE(sprite_->GetReleased());
        FreeAction(action);
    }
}

}  // namespace
}  // namespace morvek
