/*
 * Drives a hand of four cards and the desktop cards manager through the real screen, a null
 * window, a fake clock and a manual timer, and checks the outcome through the window's front
 * pixels. Each face in the "Cards" strip is filled with its own colour, so one pixel tells which
 * card is drawn there. The fixture builds the backdrop, the manager and the hand on one sprite
 * engine and draws a first frame; tests then alternate Press, which feeds the window's input, with
 * Frame, which moves the clock and draws.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/q_Impl.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "sprites/ControlSprites.h"
#include "sprites/GameBase.h"
#include "sprites/q_Impl.h"
#include "table/DesktopCardsMgr.h"
#include "table/MorvekHandCardSprite.h"
#include "tests/sprites/ControlTestSupport.h"

namespace morvek {
namespace {

constexpr int32_t kFaceW = 71, kFaceH = 93;
// Opaque colour with the index plus one in the green byte, e.g. index 2 gives 0xFF000300; the plus
// one keeps face 0 off pure black, the backdrop's colour.
TARGBColor32 CardColour(int32_t index) { return 0xFF000000u | uint32_t(index + 1) << 8; }

// The own hand at the bottom and the played cards in the middle of a screen over the null window;
// the window's input reaches them as the user's mouse would.
class CardsScreenTest : public ::testing::Test {
protected:
    CardsScreenTest() {
        // One row of 55 faces side by side; cards_ and digits_ are declared before res_, so they
        // outlive the clips that are given their raw pointers.
        cards_ = test::MakeSurface(55 * kFaceW, kFaceH);
        for (int32_t i = 0; i < 55; ++i)
            cards_->GetCanvas().FillRect({i * kFaceW, 0, (i + 1) * kFaceW, kFaceH}, CardColour(i), false);
        res_.GetClips().AddClip("Cards", 1, 55, cards_.get());
        digits_ = test::MakeStrip(10, 1, 9, 12);
        res_.GetClips().AddClip("BottomCardNumber", 1, 10, digits_.get());
        auto backdrop = std::make_unique<VBitmapSprite>();
        backdrop->SetFillColor(0xFF000000);
        backdrop->SetWidth(800);
        backdrop->SetHeight(600);
        res_.GetEngine()->AddSprite(std::move(backdrop));

        auto mgr = std::make_unique<VDesktopCardsMgr>(res_, [](int32_t) { return 0; });
        mgr->SetPosition(260, 155);
        mgr->SetWidth(280);
        mgr->SetHeight(190);
        mgr->SetScale(0.75);
        mgr_ = res_.GetEngine()->AddSprite(std::move(mgr));

        auto hand = std::make_unique<VMorvekHandCardSprite>(14, 20, 36, 3, 0, kFaceW, kFaceH, 13,
                                                            res_.GetClips().GetClip("BottomCardNumber"));
        hand->SetPosition(0, 470);
        hand->SetWidth(800);
        hand->SetHeight(120);
        hand->SetOnPlay(TSpriteNotifyEvent::Of<&CardsScreenTest::Played>(this));
        hand_ = res_.GetEngine()->AddSprite(std::move(hand));
        // Cards 3 to 6 fall in one suit, ranks 3 through 6, under the suit ranges CardTypeTest
        // checks.
        for (int32_t rank : {3, 4, 5, 6})
            hand_->AddCard(std::make_unique<VCardSprite>(res_.GetClips().GetClip("Cards"), uint8_t(rank)));
        hand_->SetGroupMode();
        screen_.SetSpriteEngine(res_.GetEngine());
        Frame(16);
    }
    // The engine belongs to res_, which is destroyed before screen_, so the screen must let go of
    // it first.
    ~CardsScreenTest() override { screen_.SetSpriteEngine(nullptr); }

    void Frame(int32_t ms) {
        // The clock moves before the frame so animations see the new time, then messages queued by
        // the frame are handled.
        clock_.Advance(ms);
        screen_.RunFrame();
        loop_.ProcessMessages();
    }
    void Press(platform::MouseButtonKind button, int32_t x, int32_t y) {
        platform::InputTranslator& in = window_.Input();
        in.MouseMove(x, y, 0);
        // A full click at one spot: the move comes first so the press lands on the sprite under
        // the pointer, then down and up.
        in.MouseButton(button, true, x, y, 0);
        in.MouseButton(button, false, x, y, 0);
        loop_.ProcessMessages();
    }
    // A point on the part of the card no later card covers.
    TPoint OnCard(VCardSprite* card) {
        const TRect r = card->CalcAbsoluteRect();
        return {r.Left + 5, r.Top + 40};
    }
    void Played(AbstractSprite*) { ++plays_; }

    platform::FakeClock clock_;
    platform::ManualMultimediaTimer timer_;
    platform::MessageLoop loop_{clock_};
    platform::NullWindow window_{loop_, 800, 600};
    VQScreen screen_{window_, clock_, timer_};
    std::unique_ptr<VQSurface> cards_;
    std::unique_ptr<VQSurface> digits_;
    VGamePicRes res_{GetGraphicFactory(), 0};
    VDesktopCardsMgr* mgr_ = nullptr;
    VMorvekHandCardSprite* hand_ = nullptr;
    int32_t plays_ = 0;
};

TEST_F(CardsScreenTest, ClicksRaiseCardsARightClickPlaysAndThePlayLands) {
    // Only a single card may be played: one set of count 1 and rank 0.
    hand_->SetAllowedPlays({{1, 0}});
    VCardSprite* card = hand_->CardAt(1);
    const int32_t restingTop = card->CalcAbsoluteRect().Top;
    const TPoint at = OnCard(card);
    Press(platform::MouseButtonKind::Left, at.X, at.Y);
    Frame(16);
    // A left click raises the card 13 pixels, and the pixel 2 rows into the raised card shows its
    // own face colour.
    EXPECT_EQ(card->CalcAbsoluteRect().Top, restingTop - 13);
    EXPECT_EQ(window_.FrontPixel(at.X, restingTop - 13 + 2), CardColour(card->GetImageIndex()));
    // The right click aims at the same spot on the raised card and fires OnPlay once.
    Press(platform::MouseButtonKind::Right, at.X, at.Y - 13);
    EXPECT_EQ(plays_, 1);

    // The selected card is handed to the manager and its fly-in action started directly.
    mgr_->ShowPlay(0, hand_->GetSelectedCards(), 1.0);
    TActionPtr fly = mgr_->FlyIn(0);
    fly->Execute();
    const TRect target = mgr_->GetTargetRect();
    const int32_t x = target.Left + 30, y = target.Top + 30;
    // After 500 ms of frames the flight is unfinished and the landed card hidden; one more
    // millisecond ends it and shows the card.
    for (int32_t ms : {1, 400, 99}) Frame(ms);
    EXPECT_FALSE(fly->IsDone());
    EXPECT_FALSE(mgr_->GetChildren().GetItem(0)->GetVisible());
    Frame(1);
    EXPECT_TRUE(fly->IsDone());
    EXPECT_TRUE(mgr_->GetChildren().GetItem(0)->GetVisible());
    Frame(16);
    // After a redraw the card's colour lies 30 pixels into the target rectangle, so the played
    // card landed there.
    EXPECT_EQ(window_.FrontPixel(x, y), CardColour(card->GetImageIndex()));
}

}  // namespace
}  // namespace morvek
