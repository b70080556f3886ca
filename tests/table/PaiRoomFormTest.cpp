/*
 * Checks the table form VPaiRoomForm against a game base whose pictures and clips are all made in
 * memory. The tests cover where each element stands, which parent holds it, and whether it takes
 * input. They also check that a second create returns the first sprite and that removes of absent
 * sprites do nothing. Further tests cover hands, bubbles, number pictures, the play hint and the
 * quick buttons. Sprite lifetimes are watched through the weak pointers from Alive(), read only
 * after an engine tick so that frees queued by a release have run; the last test repeats the build
 * on descriptions loaded from the mounted set.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/q_Impl.h"
#include "platform/FakeClock.h"
#include "sprites/GameBase.h"
#include "table/DesktopCardsMgr.h"
#include "table/InRoomType.h"
#include "table/LPSelectSprite.h"
#include "table/MVHandCard_Liang.h"
#include "table/MorvekHandCardSprite.h"
#include "table/NGCountDownSprite.h"
#include "table/PaiRoomForm.h"
#include "table/PlayerInfoSprite.h"
#include "table/PlayerScoreMgr.h"
#include "table/ShortCutSprite.h"
#include "table/SoundManager.h"
#include "table/SvrReplace.h"
#include "table/WorkBox.h"
#include "tests/sprites/ControlTestSupport.h"
#include "tests/support/StandInSet.h"

namespace morvek {
namespace {

using test::FrameColor;
using test::FrameOf;

// A user known only by name.
TtagUser UserNamed(const std::string& name) {
    // Only Name is set; every other field keeps the value TtagUser's default construction gives
    // it.
    TtagUser user;
    user.Name = name;
    return user;
}

// The table's pictures and clips made in memory, a four-seat table whose own player sits at seat 0,
// and the form on them. Bubble pictures differ in size so that a test can tell them apart.
class PaiRoomFormTest : public ::testing::Test {
protected:
    // Registers every surface and clip before the form is made, because the form finds them by
    // name when it builds sprites; each must exist before the first create that names it.
    PaiRoomFormTest() {
        // 800 x 600 is the full-screen size the first test expects of the background, {0, 0, 800,
        // 600}.
        Picture("BackGround", 800, 600);
        Picture("Rule", 430, 300);
        Picture("BeginSign", 200, 80);
        Picture("QueueWaiting", 180, 40);
        Picture("HintPaiHint", 200, 30);
        Picture("DealCard", 71, 93);
        Picture("SvMoneyText", 120, 24);
        // The three seat signs share one size; the seat-sign test checks only where they stand,
        // not which picture each uses.
        for (const char* sign : {"BreakLine", "RunAway", "Leave"}) Picture(sign, 80, 30);
        Picture("BottomPopBack", 200, 100);
        Picture("RightPopBack", 190, 98);
        Picture("LeftPopBack", 180, 96);
        // Each small bubble back is smaller than its large one, so the bubble tests tell small
        // from large by bounds alone, e.g. 120 x 60 against 200 x 100 for seat 0.
        Picture("smallBottomPopBack", 120, 60);
        Picture("smallRightPopBack", 110, 58);
        Picture("smallLeftPopBack", 100, 56);
        // Every button clip has one column and four rows, so four frames, the count the set test
        // requires of each button clip.
        for (const char* button :
             {"BtnStart", "BtnHitPai", "BtnGiveUp", "smallBtnHitPai", "smallBtnGiveUp", "BtnQuestion", "BtnAnswer"})
            Clip(button, 1, 4, 60, 28);
        // FlagYouJi has four frames; ShowPlaceFlag picks one by the place it is given, and a place
        // past them is tried only in the set test.
        Clip("FlagYouJi", 4, 1, 60, 30);
        Clip("ItemBtnHintText_LP", 6, 1, 120, 20);
        Clip("ItemBtnHintText_Q", 10, 1, 120, 20);
        Clip("ItemBtnHintText_A", 11, 1, 120, 20);
        Clip("DunZhang", 2, 1, 30, 30);
        // Twelve 25 x 36 frames: the number-picture test reads frames 0 to 9 as digits and frame
        // 11 as the minus sign.
        Clip("PopupCardNumber", 12, 1, 25, 36);
        Clip("CountNum", 12, 1, 12, 36);
        Clip("CountDownBg", 1, 1, 60, 60);
        // 11 x 5 gives 55 frames; MakeCard and the deck take their 71 x 93 size from this clip.
        Clip("Cards", 11, 5, 71, 93);
        Clip("CardsEx", 11, 5, 48, 63);
        Clip("LeftNum", 12, 1, 8, 12);
        Clip("BottomCardNumber", 12, 1, 12, 16);
        Clip("TopCardNumber", 12, 1, 12, 16);
        // The work box's frame, user list, buttons, scroll tracks and bet digits.
        Picture("WorkBoxBackGround", 800, 103);
        Picture("WorkBoxUserListBackGround", 124, 102);
        Clip("workboxbtnsystem", 9, 4, 56, 24);
        Clip("WorkBoxBtnChat", 7, 4, 60, 24);
        Clip("workboxbtnscroll", 3, 4, 20, 16);
        Clip("btnChatClear", 1, 4, 60, 24);
        Clip("WorkBoxChatScrollBarBG", 1, 4, 20, 63);
        Clip("WorkBoxUserListScrollBackGround", 1, 4, 20, 90);
        Clip("WorkBoxBetNum", 12, 1, 8, 10);
        // The clock is declared after base and before data, so data, built here, is destroyed
        // before the clock it was made with.
        data = MakeTable<TPaiShiData>(clock);
        // The own name on seat 0 makes the fixture's player seated, not a spectator; the
        // experience test builds a second table with the own name on seat 6 for the other case.
        data->SetMyName("me");
        data->SetSeatUser(0, UserNamed("me"));
        // The form keeps data's raw pointer, so the form must go first; the destructor resets it
        // explicitly.
        form = std::make_unique<VPaiRoomForm>(base, data.get());
    }
    // Adds a surface under name and sizes it; sprites made from it take this size, and the
    // placement tests read it back.
    void Picture(const std::string& name, int32_t width, int32_t height) {
        auto* surface = dynamic_cast<VQSurface*>(base.GetSurfaces().AddSurface(name, "", true, false));
        // A fatal assertion here returns only from this helper, so the constructor goes on
        // registering the rest.
        ASSERT_NE(surface, nullptr);
        surface->Pixels->SetSize(width, height);
        surface->GetCanvas().FillRect({0, 0, width, height}, 0xFF102030, false);
    }
    // Builds a cols x rows strip of width x height frames and registers it as a clip; AddClip
    // takes rows before cols.
    void Clip(const std::string& name, int32_t cols, int32_t rows, int32_t width, int32_t height) {
        // strips_ owns the strip surfaces because the clip is handed a raw pointer; it is declared
        // before base, so it is destroyed after the clips that point into it.
        strips_.push_back(test::MakeStrip(cols, rows, width, height));
        base.GetClips().AddClip(name, rows, cols, strips_.back().get());
    }
    // Advances the engine by ms; tests tick after releases so queued frees run, and tick in 16 ms
    // steps to drive the play hint's swing.
    void Tick(int32_t ms) { base.GetEngine()->Tick(ms); }
    // True only for sprites in the engine's top-level list; a child of the background is not found
    // there.
    bool OnEngine(const AbstractSprite* sprite) const {
        return sprite != nullptr && base.GetEngine()->GetSprites().IndexOf(sprite) >= 0;
    }
    // True only for direct children of the form's background; top-level sprites and deeper
    // descendants give false.
    bool OnBackground(const AbstractSprite* sprite) const {
        return sprite != nullptr && sprite->GetParent() == form->Background();
    }
    // Distance from the front of the sprite's own list, the last entry being frontmost: in a list
    // of 5, index 4 gives 0 and index 3 gives 1. The sprite must have an owner list.
    int32_t FrontIndex(const AbstractSprite* sprite) const {
        const VSpriteList* list = sprite->GetOwnerList();
        return list->Count() - 1 - list->IndexOf(sprite);
    }
    // The frame a bubble item shows.
    static int32_t ItemFrame(VPopupSprite* popup, int32_t item) {
        // The item must be a VSpriteWithBitmapClip, or the cast yields null and the call fails.
        return dynamic_cast<VSpriteWithBitmapClip*>(popup->GetItem(item))->GetFrameIndex();
    }

    std::vector<std::unique_ptr<VQSurface>> strips_;
    // Declared before clock, data and form, so it outlives them all.
    VGameBase base{GetGraphicFactory(), nullptr, 0};
    platform::FakeClock clock;
    std::unique_ptr<TPaiShiData> data;
    std::unique_ptr<VPaiRoomForm> form;

public:
    // The form's sprites make the global sound managers on their first sound: they go with the test.
    ~PaiRoomFormTest() override {
        // The form goes first, so its sprites are freed while the managers they may have made
        // still exist; then both global managers are freed so the next test starts without them.
        form.reset();
        FreeMusicManager();
        FreeSoundManager();
    }
};

// Where a placement case expects its sprite: in the engine's top-level list, as a direct child of
// the background, or with no parent.
enum class Parent { Engine, Background, None };

// One row of the placement table: a trace name, the call that makes or fetches the sprite,
// expected bounds, parent and whether the sprite is enabled.
struct Placed {
    const char* Name;
    std::function<AbstractSprite*(VPaiRoomForm&)> Make;
    TRect Rect;  // right or bottom -1: not checked
    Parent Where;
    bool Input;
};

TEST_F(PaiRoomFormTest, EveryElementStandsInItsPlaceOnItsParent) {
    // Only left and top are checked for these cases; -1 turns off the width and height checks.
    const auto at = [](int32_t x, int32_t y) { return TRect{x, y, -1, -1}; };
    const std::vector<Placed> cases = {
        {"background", [](VPaiRoomForm& f) { return f.Background(); }, {0, 0, 800, 600}, Parent::Engine, true},
        {"rule", [](VPaiRoomForm& f) { return f.RulePicture(); }, {185, 125, 615, 425}, Parent::Background, true},
        {"begin sign", [](VPaiRoomForm& f) { return f.ShowBeginSign(); }, {300, 195, 500, 275}, Parent::Engine, false},
        {"queue sign", [](VPaiRoomForm& f) { return f.ShowQueueWaiting(); }, at(310, 195), Parent::Engine, false},
        {"start", [](VPaiRoomForm& f) { return f.ShowStartButton(); }, at(603, 307), Parent::Engine, true},
        {"panel 0", [](VPaiRoomForm& f) { return f.CreatePanel(0); }, at(372, 486), Parent::Engine, true},
        {"panel 1", [](VPaiRoomForm& f) { return f.CreatePanel(1); }, at(647, 78), Parent::Engine, true},
        {"panel 2", [](VPaiRoomForm& f) { return f.CreatePanel(2); }, at(278, -15), Parent::Engine, false},
        {"panel 3", [](VPaiRoomForm& f) { return f.CreatePanel(3); }, at(-7, 78), Parent::Engine, true},
        {"countdown 0", [](VPaiRoomForm& f) { return f.CreateCountdown(0); }, at(315, 466), Parent::Engine, false},
        {"countdown 1", [](VPaiRoomForm& f) { return f.CreateCountdown(1); }, at(639, 153), Parent::Engine, false},
        {"countdown 2", [](VPaiRoomForm& f) { return f.CreateCountdown(2); }, at(247, 97), Parent::Engine, false},
        {"countdown 3", [](VPaiRoomForm& f) { return f.CreateCountdown(3); }, at(76, 153), Parent::Engine, false},
        {"hand 0", [](VPaiRoomForm& f) { return f.CreateHand(0); }, {0, 370, 800, 490}, Parent::Background, true},
        {"hand 1", [](VPaiRoomForm& f) { return f.CreateHand(1); }, {660, 210, 730, 340}, Parent::Background, true},
        {"hand 2", [](VPaiRoomForm& f) { return f.CreateHand(2); }, {50, -8, 750, 112}, Parent::Background, false},
        {"hand 3", [](VPaiRoomForm& f) { return f.CreateHand(3); }, {40, 210, 140, 340}, Parent::Background, true},
        {"deck", [](VPaiRoomForm& f) { return f.CreateDeck(); }, at(362, 207), Parent::None, true},
        {"play", [](VPaiRoomForm& f) { return f.PlayButton(); }, {360, 330, 420, 358}, Parent::Background, true},
        {"pass", [](VPaiRoomForm& f) { return f.PassButton(); }, at(565, 330), Parent::Engine, true},
        {"small play", [](VPaiRoomForm& f) { return f.SmallPlayButton(); }, at(367, 111), Parent::Background, true},
        {"small pass", [](VPaiRoomForm& f) { return f.SmallPassButton(); }, at(470, 111), Parent::Engine, true},
        {"desk", [](VPaiRoomForm& f) { return f.DeskCards(); }, {260, 155, 540, 345}, Parent::Engine, false},
        {"selector", [](VPaiRoomForm& f) { return f.LPSelect(); }, at(143, 353), Parent::Background, true},
        {"work box", [](VPaiRoomForm& f) { return f.WorkBox(); }, at(0, 497), Parent::Engine, true},
        {"shown 1", [](VPaiRoomForm& f) { return f.CreateShownCards(1); }, at(718, 135), Parent::Background, false},
        {"shown 3", [](VPaiRoomForm& f) { return f.CreateShownCards(3); }, at(12, 135), Parent::Background, false},
        {"dun 0", [](VPaiRoomForm& f) { return f.DunArea(0); }, {400, 325, 400, 325}, Parent::Background, false},
        {"dun 1", [](VPaiRoomForm& f) { return f.DunArea(1); }, {550, 220, 730, 350}, Parent::Background, false},
        {"dun 2", [](VPaiRoomForm& f) { return f.DunArea(2); }, {300, 120, 480, 250}, Parent::Background, false},
        {"dun 3", [](VPaiRoomForm& f) { return f.DunArea(3); }, {80, 220, 260, 350}, Parent::Background, false},
        {"base cards",
         [](VPaiRoomForm& f) { return f.BaseCardArea(); },
         {350, 200, 450, 330},
         Parent::Background,
         true},
        // Flags 60 x 30 centred on their x; the own one stands on y 517.
        {"flag 0",
         [](VPaiRoomForm& f) { return f.ShowPlaceFlag(0, 1); },
         {457, 487, 517, 517},
         Parent::Background,
         true},
        {"flag 1", [](VPaiRoomForm& f) { return f.ShowPlaceFlag(1, 1); }, at(708, 254), Parent::Background, true},
        {"flag 2", [](VPaiRoomForm& f) { return f.ShowPlaceFlag(2, 1); }, at(370, 77), Parent::Background, true},
        {"flag 3", [](VPaiRoomForm& f) { return f.ShowPlaceFlag(3, 1); }, at(30, 254), Parent::Background, true},
        {"hint", [](VPaiRoomForm& f) { return f.CreatePlayHint(); }, {280, 285, 520, 315}, Parent::Engine, true},
    };
    // Cases run in order on one form, so sprites made by earlier cases are present when later ones
    // are made or fetched.
    for (const Placed& c : cases) {
        SCOPED_TRACE(c.Name);
        AbstractSprite* sprite = c.Make(*form);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->GetLeft(), c.Rect.Left);
        EXPECT_EQ(sprite->GetTop(), c.Rect.Top);
        // Width is right minus left, so {185, 125, 615, 425} asks for a 430 x 300 rule picture,
        // the size the fixture registers.
        if (c.Rect.Right >= 0) {
            EXPECT_EQ(sprite->GetWidth(), c.Rect.Right - c.Rect.Left);
        }
        if (c.Rect.Bottom >= 0) {
            EXPECT_EQ(sprite->GetHeight(), c.Rect.Bottom - c.Rect.Top);
        }
        // For Engine and Background cases exactly one of these holds; for None both are false and
        // the parent must also be null.
        EXPECT_EQ(OnEngine(sprite), c.Where == Parent::Engine);
        EXPECT_EQ(OnBackground(sprite), c.Where == Parent::Background);
        if (c.Where == Parent::None) {
            EXPECT_EQ(sprite->GetParent(), nullptr);
        }
        // Enabled means the sprite takes input: the partner's panel and hand, the countdowns,
        // signs, desk and dun areas are expected disabled.
        EXPECT_EQ(sprite->GetEnabled(), c.Input);
    }
    // The desk area is drawn at three quarters of its size.
    EXPECT_DOUBLE_EQ(form->DeskCards()->GetScale(), 0.75);
    // Centred on x c means c minus half the width: an odd width leans right.
    form->RemoveBeginSign();
    // At 201 wide the left is 400 minus 201 / 2, i.e. 400 - 100 = 300, the same as at 200 wide, so
    // the extra pixel falls on the right.
    dynamic_cast<VQSurface*>(base.GetSurfaces().GetSurface("BeginSign"))->Pixels->SetSize(201, 80);
    ASSERT_EQ(form->ShowBeginSign()->GetWidth(), 201);
    EXPECT_EQ(form->BeginSign()->GetLeft(), 300);
    // Hidden at first: the play hint (also paused) and the seat signs.
    EXPECT_FALSE(form->PlayHint()->GetVisible());
    EXPECT_TRUE(form->PlayHint()->GetPaused());
    // The hint picture starts 20 pixels in; the swing test shows it moving between 0 and 40 from
    // there.
    EXPECT_EQ(form->PlayHint()->GetPicture()->GetLeft(), 20);
    // The score board lies under everything else on the background.
    EXPECT_TRUE(OnBackground(form->ScoreBoard()));
    // Index 0 among the children is drawn first, so the board lies behind the hands, rule picture
    // and every other background child.
    EXPECT_EQ(form->Background()->GetChildren().IndexOf(form->ScoreBoard()), 0);
}

TEST_F(PaiRoomFormTest, QuickControlsStandHiddenOnTheEngine) {
    // One call makes both buttons and both panels, all on the engine and hidden.
    form->CreateQuickButtons();
    const struct {
        AbstractSprite* Sprite;
        TPoint At;
    } cases[] = {{form->QuestionButton(), {662, 512}},
                 {form->QuestionPanel(), {358, 501}},
                 {form->AnswerButton(), {720, 512}},
                 {form->AnswerPanel(), {369, 510}}};
    for (const auto& c : cases) {
        ASSERT_NE(c.Sprite, nullptr);
        EXPECT_EQ(c.Sprite->GetLeft(), c.At.X);
        EXPECT_EQ(c.Sprite->GetTop(), c.At.Y);
        EXPECT_TRUE(OnEngine(c.Sprite));
        EXPECT_FALSE(c.Sprite->GetVisible());
    }
}

TEST_F(PaiRoomFormTest, SeatSignsStandHiddenOnTheirPanel) {
    // Seat signs live on their seat's panel, so they read null until CreatePanel has run for that
    // seat.
    EXPECT_EQ(form->BreakLineSign(1), nullptr) << "no panel yet";
    // All three signs of a seat share one offset on its panel; seats 0 and 2 use the same one.
    const TPoint places[] = {{15, 46}, {68, 113}, {15, 46}, {15, 115}};
    for (int32_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        VRoomPlayerInfoSprite* panel = form->CreatePanel(p);
        for (VBitmapSprite* sign : {form->BreakLineSign(p), form->RunAwaySign(p), form->LeaveSign(p)}) {
            ASSERT_NE(sign, nullptr);
            EXPECT_EQ(sign->GetParent(), panel);
            EXPECT_EQ(sign->GetLeft(), places[p].X);
            EXPECT_EQ(sign->GetTop(), places[p].Y);
            EXPECT_FALSE(sign->GetVisible());
        }
        // A second read returns the same sign rather than making another.
        EXPECT_EQ(form->RunAwaySign(p), form->RunAwaySign(p));
    }
}

TEST_F(PaiRoomFormTest, HandsCardsAndDeckTakeTheirNumbers) {
    // The own seat gets the Morvek hand type; the side seats get the plain hand, as the loop below
    // requires.
    VMorvekHandCardSprite* own = dynamic_cast<VMorvekHandCardSprite*>(form->CreateHand(0));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(form->OwnHand(), own);
    // The own hand draws full 71-pixel cards, raises a selected card by 13, keeps cards in the
    // order added, and centres them.
    EXPECT_EQ(own->Step, 14);
    EXPECT_EQ(own->BadgeY, 94);
    EXPECT_EQ(own->CardWidth, 71);
    EXPECT_EQ(own->GetSelectOffsetY(), 13);
    EXPECT_FALSE(own->AutoSort);
    EXPECT_TRUE(own->GetCentred());

    // The partner's hand uses smaller 53 x 70 cards with its own badge offsets.
    VMorvekHandCardSprite* partner = dynamic_cast<VMorvekHandCardSprite*>(form->CreateHand(2));
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(form->PartnerHand(), partner);
    EXPECT_EQ(partner->Step, 12);
    EXPECT_EQ(partner->BadgeY, 97);
    EXPECT_EQ(partner->BadgeOffsetX, 10);
    EXPECT_EQ(partner->CardWidth, 53);
    EXPECT_EQ(partner->CardHeight, 70);

    // Side seats use the plain hand with 46 x 53 cards, StepY 12 and GroupGapY 10.
    for (int32_t p : {1, 3}) {
        VHandCardSprite* side = form->CreateHand(p);
        EXPECT_EQ(dynamic_cast<VMorvekHandCardSprite*>(side), nullptr);
        EXPECT_EQ(side->CardWidth, 46);
        EXPECT_EQ(side->CardHeight, 53);
        EXPECT_EQ(side->StepY, 12.0);
        EXPECT_EQ(side->GroupGapY, 10.0);
        EXPECT_FALSE(side->AutoSort);
        EXPECT_TRUE(side->GetCentred());
    }
    // DunArea makes the area on first call; one that exists but is empty still reads as having no
    // cards.
    EXPECT_EQ(form->DunArea(0)->StartX, 13.0);
    EXPECT_EQ(form->DunArea(2)->StartX, 0.0);
    EXPECT_EQ(form->DunArea(2)->StepX, 15.0);
    EXPECT_FALSE(form->DunAreaHasCards(2));
    form->DunArea(2)->AddCard(form->MakeCard(5));
    EXPECT_TRUE(form->DunAreaHasCards(2));
    EXPECT_FALSE(form->DunAreaHasCards(1)) << "made, empty";
    // Position 7 has no area and reads false rather than failing.
    EXPECT_FALSE(form->DunAreaHasCards(7));

    // Sixteen backs, each 2 pixels above the one before, kept by the form until the deal.
    VHandCardSprite* deck = form->CreateDeck();
    ASSERT_EQ(deck->CardCount(), 16);
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(deck->CardAt(i)->GetCardNo(), 0);
        EXPECT_EQ(deck->CardAt(i)->GetWidth(), 71);
    }
    // The difference is negative: card 1 stands 2 pixels higher than card 0.
    EXPECT_EQ(deck->CardAt(1)->GetTop() - deck->CardAt(0)->GetTop(), -2);
    form->PutDeckOnBackground();
    EXPECT_TRUE(OnBackground(form->Deck()));
    EXPECT_EQ(form->Deck(), deck);
    // Only the rule picture stays behind the deck: rule at index 0, deck at 1.
    form->SendDeckToBack();
    EXPECT_EQ(form->Background()->GetChildren().IndexOf(form->RulePicture()), 0);
    EXPECT_EQ(form->Background()->GetChildren().IndexOf(deck), 1);

    // Face cards come from the Cards clip at its 71 x 93 frame size.
    auto card = form->MakeCard(17);
    EXPECT_EQ(card->GetCardNo(), 17);
    EXPECT_EQ(card->GetClip(), base.GetClips().Find("Cards"));
    EXPECT_EQ(card->GetWidth(), 71);
    EXPECT_EQ(card->GetHeight(), 93);
    // The rotary card stretches its picture to the same 71 x 93 card size.
    auto rotary = form->MakeRotaryCard(3);
    EXPECT_EQ(rotary->GetWidth(), 71);
    EXPECT_EQ(rotary->GetHeight(), 93);
    EXPECT_TRUE(rotary->GetStretch());

    // The own place flag stays in front of a new own hand.
    VSpriteWithBitmapClip* flag = form->ShowPlaceFlag(0, 2);
    EXPECT_EQ(flag->GetFrameIndex(), 2);
    // A new own hand must not cover the own flag, which stays frontmost in its list.
    form->CreateHand(0);
    EXPECT_EQ(FrontIndex(flag), 0);
}

TEST_F(PaiRoomFormTest, ASecondCreateKeepsTheFirstAndAMissingRemoveDoesNothing) {
    const std::vector<std::pair<const char*, std::function<AbstractSprite*()>>> creates = {
        {"begin", [&] { return form->ShowBeginSign(); }},
        {"queue", [&] { return form->ShowQueueWaiting(); }},
        {"start", [&] { return form->ShowStartButton(); }},
        {"panel", [&] { return form->CreatePanel(1); }},
        {"countdown", [&] { return form->CreateCountdown(3); }},
        {"deck", [&] { return form->CreateDeck(); }},
        {"dun", [&] { return form->DunArea(1); }},
        {"base", [&] { return form->BaseCardArea(); }},
        {"play", [&] { return form->PlayButton(); }},
        {"pass", [&] { return form->PassButton(); }},
        {"small play", [&] { return form->SmallPlayButton(); }},
        {"small pass", [&] { return form->SmallPassButton(); }},
        {"desk", [&] { return form->DeskCards(); }},
        {"board", [&] { return form->ScoreBoard(); }},
        {"selector", [&] { return form->LPSelect(); }},
        {"work box", [&] { return form->WorkBox(); }},
        {"server", [&] { return form->ServerReplace(); }},
        {"hint", [&] { return form->CreatePlayHint(); }},
    };
    for (const auto& [name, create] : creates) {
        SCOPED_TRACE(name);
        // Each create is called twice and must give the same pointer; the ASSERT ends the test at
        // the first null.
        AbstractSprite* first = create();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(create(), first);
    }
    // Top-level sprite count before the quick controls, so the two calls below can be shown to add
    // them once.
    const size_t sprites = size_t(base.GetEngine()->GetSprites().Count());
    form->CreateQuickButtons();
    VButtonSprite* question = form->QuestionButton();
    form->CreateQuickButtons();
    EXPECT_EQ(form->QuestionButton(), question);
    // Four new top-level sprites, the two buttons and two panels; the second CreateQuickButtons
    // adds none.
    EXPECT_EQ(size_t(base.GetEngine()->GetSprites().Count()), sprites + 4);

    // Removes of what was never made, and of positions outside the table.
    VPaiRoomForm empty(base, data.get());
    empty.RemoveBeginSign();
    empty.RemoveQueueWaiting();
    empty.RemoveStartButton();
    empty.RemoveDeck();
    empty.RemoveBaseCardArea();
    empty.RemovePlayButton();
    empty.RemovePassButton();
    empty.RemoveServerReplace();
    // Seats 0 and 3 are in range with nothing made; -1, 4 and 255 lie outside the four seats. All
    // must be ignored.
    for (int32_t p : {0, 3, -1, 4, 255}) {
        empty.RemoveHand(p);
        empty.RemovePlaceFlag(p);
        empty.RemoveDunPopup(p);
    }
    // Seat 9 matches no seat, and there are no flags to clear.
    empty.ClearOtherPlaceFlags(9);
    empty.HidePlayHint();
    // Showing a hint that was never made does not make one.
    empty.ShowPlayHint();
    EXPECT_EQ(empty.PlayHint(), nullptr);
    // The engine is ticked once after these calls; the test passes only if that completes.
    Tick(10);
}

TEST_F(PaiRoomFormTest, PositionsOutsideTheTableMakeNothing) {
    // Besides -1 and 4 just outside the seats, 1000 and INT32_MIN are tried; every maker and
    // getter must answer null.
    for (int32_t p : {-1, 4, 1000, INT32_MIN}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(form->CreatePanel(p), nullptr);
        EXPECT_EQ(form->CreateCountdown(p), nullptr);
        EXPECT_EQ(form->CreateHand(p), nullptr);
        EXPECT_EQ(form->DunArea(p), nullptr);
        EXPECT_EQ(form->ShowPlaceFlag(p, 0), nullptr);
        EXPECT_EQ(form->BreakLineSign(p), nullptr);
        EXPECT_EQ(form->PassPopup(p), nullptr);
        EXPECT_EQ(form->ShowDunPopup(p, 3), nullptr);
        EXPECT_EQ(form->ShowQuestionPopup(p, 1), nullptr);
        EXPECT_EQ(form->SeatPanel(p), nullptr);
        EXPECT_EQ(form->Hand(p), nullptr);
        EXPECT_EQ(form->DunPopup(p), nullptr);
    }
    // Shown cards only on the side seats.
    EXPECT_EQ(form->CreateShownCards(0), nullptr);
    EXPECT_EQ(form->CreateShownCards(2), nullptr);
}

TEST_F(PaiRoomFormTest, RemovesReleaseAndForget) {
    VHandCardSprite* partner = form->CreateHand(2);
    partner->AddCard(form->MakeCard(9));
    // Alive() gives a weak pointer that expires when the sprite itself is destroyed.
    const std::weak_ptr<void> oldPartner = partner->Alive();
    // A new partner hand replaces the old one: its cards are gone until they come again.
    VHandCardSprite* renewed = form->CreateHand(2);
    EXPECT_EQ(renewed->CardCount(), 0);
    EXPECT_EQ(form->Hand(2), renewed);
    // Freeing waits for the engine, so expiry is checked only after a tick.
    Tick(1);
    EXPECT_TRUE(oldPartner.expired());

    // Shown cards go with the hand of their position, and replace its back cards.
    form->CreateHand(1);
    const std::weak_ptr<void> backs = form->Hand(1)->Alive();
    // Making shown cards for seat 1 releases that seat's back-card hand, so Hand(1) reads null.
    VMVHandCard_Liang* shown = form->CreateShownCards(1);
    EXPECT_EQ(form->Hand(1), nullptr);
    EXPECT_EQ(form->ShownCards(1), shown);
    Tick(1);
    EXPECT_TRUE(backs.expired());
    // RemoveHand for a seat also drops its shown cards.
    form->RemoveHand(1);
    EXPECT_EQ(form->ShownCards(1), nullptr);

    // Place flags: one per position; clearing the others keeps the given one.
    for (int32_t p = 0; p < 4; ++p) form->ShowPlaceFlag(p, p);
    VSpriteWithBitmapClip* kept = form->PlaceFlag(2);
    // A second flag on a seat changes its frame in place: the form keeps one flag per seat.
    form->ShowPlaceFlag(1, 3);
    EXPECT_EQ(form->PlaceFlag(1)->GetFrameIndex(), 3);
    // All flags but seat 2's are released; the kept one is the same sprite, not a new one.
    form->ClearOtherPlaceFlags(2);
    for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(form->PlaceFlag(p), p == 2 ? kept : nullptr) << p;
    Tick(1);
    // Counts background children of the flag sprite type after the frees; the expected 1 is the
    // kept flag.
    int32_t flags = 0;
    for (int32_t i = 0; i < form->Background()->GetChildren().Count(); ++i)
        if (dynamic_cast<VSpriteWithBitmapClip*>(form->Background()->GetChildren()[i]) != nullptr) ++flags;
    EXPECT_EQ(flags, 1);

    // The deck is freed by the form before the deal and released after it.
    form->CreateDeck();
    form->RemoveDeck();
    EXPECT_EQ(form->Deck(), nullptr);
    form->CreateDeck();
    form->PutDeckOnBackground();
    const std::weak_ptr<void> deck = form->Deck()->Alive();
    form->RemoveDeck();
    EXPECT_EQ(form->Deck(), nullptr);
    Tick(1);
    EXPECT_TRUE(deck.expired());

    // A sprite someone else freed reads as missing and is made again.
    VButtonSprite* start = form->ShowStartButton();
    start->Release();
    Tick(1);
    EXPECT_EQ(form->StartButton(), nullptr);
    EXPECT_NE(form->ShowStartButton(), nullptr);

    // After the remove and a tick, no VSvrReplace is left in the engine's top-level list.
    form->ServerReplace();
    form->RemoveServerReplace();
    Tick(1);
    for (int32_t i = 0; i < base.GetEngine()->GetSprites().Count(); ++i)
        EXPECT_EQ(dynamic_cast<VSvrReplace*>(base.GetEngine()->GetSprites()[i]), nullptr);
}

TEST_F(PaiRoomFormTest, ButtonsComeToTheFrontAndTheBoardGoesBackOnEveryCall) {
    // Play and pass are made first, so the sprites made after them stand in front.
    VButtonSprite* play = form->PlayButton();
    VButtonSprite* pass = form->PassButton();
    form->BaseCardArea();
    form->ShowBeginSign();
    EXPECT_NE(FrontIndex(play), 0);
    EXPECT_NE(FrontIndex(pass), 0);
    // Calling the getters again brings each button to the front of its list.
    form->PlayButton();
    form->PassButton();
    EXPECT_EQ(FrontIndex(play), 0);
    EXPECT_EQ(FrontIndex(pass), 0);
    VLPSelectSprite* select = form->LPSelect();
    form->SmallPlayButton();
    // LPSelect comes to the front again on its call, over the small play button made after it.
    form->LPSelect();
    EXPECT_EQ(FrontIndex(select), 0);
    // The board is brought forward by hand; one ScoreBoard() call sends it back to index 0.
    form->ScoreBoard()->BringToFront();
    form->ScoreBoard();
    EXPECT_EQ(form->Background()->GetChildren().IndexOf(form->ScoreBoard()), 0);
}

TEST_F(PaiRoomFormTest, TheOwnPanelShowsItsExperienceUnlessTheOwnPlayerWatches) {
    // The own seat's panel shows the experience background while the own player is seated.
    EXPECT_TRUE(form->CreatePanel(0)->GetExperienceBackground()->GetVisible());
    auto watching = MakeTable<TPaiShiData>(clock);
    watching->SetMyName("me");
    // Seat 6 lies beyond the four table seats, which makes the own player a spectator, as the
    // assertion checks.
    watching->SetSeatUser(6, UserNamed("me"));
    ASSERT_TRUE(watching->IsSpectator());
    VPaiRoomForm other(base, watching.get());
    EXPECT_FALSE(other.CreatePanel(0)->GetExperienceBackground()->GetVisible());
    // Other seats never show it, here the partner's panel at seat 2.
    EXPECT_FALSE(form->CreatePanel(2)->GetExperienceBackground()->GetVisible());
}

TEST_F(PaiRoomFormTest, AFormOutlivingItsEngineTouchesNothingOfIt) {
    // A separate game base whose lifetime the test controls, destroyed while the form still refers
    // to it.
    auto gone = std::make_unique<VGameBase>(GetGraphicFactory(), nullptr, 0);
    auto late = std::make_unique<VPaiRoomForm>(*gone, data.get());
    late->CreatePlayHint();
    // The hint and the dun bubble live on that engine, while the deck has no parent yet.
    late->ShowDunPopup(0, 2);
    late->CreateDeck();
    // After the base goes, the form must answer null for the sprites that lived on its engine.
    gone.reset();
    EXPECT_EQ(late->Background(), nullptr);
    EXPECT_EQ(late->PlayHint(), nullptr);
    EXPECT_EQ(late->DunPopup(0), nullptr);
    // The deck the form still holds goes with the form.
    EXPECT_NE(late->Deck(), nullptr);
    // A remove after the engine is gone must not touch it; destroying the form then frees the deck
    // it holds.
    late->RemovePlaceFlag(0);
    late.reset();
}

// ---- Speech bubbles ----

TEST_F(PaiRoomFormTest, BubblesStandAtTheirPositionsOnTheirPictures) {
    // Bounds follow the picture sizes from the fixture: 200 x 100 at seat 0, 190 x 98 at seats 1
    // and 2, 180 x 96 at seat 3, and the small pictures at each seat likewise.
    const struct {
        int32_t Position;
        bool Small;
        TRect Rect;
    } cases[] = {
        {0, false, {403, 402, 603, 502}}, {1, false, {630, 250, 820, 348}}, {2, false, {222, 92, 412, 190}},
        {3, false, {26, 250, 206, 346}},  {0, true, {413, 425, 533, 485}},  {1, true, {653, 250, 763, 308}},
        {2, true, {244, 92, 354, 150}},   {3, true, {37, 250, 137, 306}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Position) + (c.Small ? " small" : ""));
        VPopupSprite* popup = form->MakePopup(c.Position, 800, c.Small);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->GetBoundsRect(), c.Rect);
        EXPECT_TRUE(OnEngine(popup));
        EXPECT_FALSE(popup->GetVisible());
        // MakePopup bubbles stay after hiding, unlike the one-shot bubbles tested below.
        EXPECT_FALSE(popup->GetAutoFree());
        EXPECT_EQ(popup->TotalMs(), 1200);
    }

    // Position 0's items fly out of (45, 94).
    VPopupSprite* pass = form->PassPopup(0);
    ASSERT_EQ(pass->ItemCount(), 2);
    EXPECT_EQ(ItemFrame(pass, 1), 5);
    EXPECT_EQ(pass->GetTarget(1).Left, 11);
    EXPECT_EQ(pass->GetTarget(1).Top, 22);
    // The show-hide action starts the pop; after 100 ms of ticks the bubble is visible and its
    // items are in mid-flight.
    TActionPtr action = pass->CreateShowHideAction();
    action->Execute();
    Tick(100);
    EXPECT_TRUE(pass->GetVisible());
    // Half way from the point (45, 94) to its 120 x 20 place at (11, 22).
    EXPECT_EQ(pass->GetItem(1)->GetBoundsRect(), (TRect{28, 58, 88, 68}));
    FreeAction(action);
}

TEST_F(PaiRoomFormTest, BubbleContentsFollowTheirKindsAndItems) {
    // One kind of bubble: its maker for a seat, item 1's expected frame or -1 for none, whether it
    // uses the small picture, its total time, and item 1's target at seat 0 and at seat 2.
    struct Case {
        const char* Name;
        std::function<VPopupSprite*(int32_t)> Make;
        int32_t Frame;  // -1: no text item
        bool Small;
        int64_t TotalMs;
        TPoint OwnAt, OtherAt;
    };
    std::vector<Case> cases = {
        {"pass", [&](int32_t p) { return form->PassPopup(p); }, 5, false, 1200, {11, 22}, {11, 41}},
        {"cards left", [&](int32_t p) { return form->CardsLeftPopup(p); }, 4, false, 1200, {11, 22}, {11, 41}},
    };
    // Kinds 1, 2, 3 and 9 map to frames 0, 1, 3 and 2; any other kind, here 4, 0 and -3, makes a
    // bubble with no text item.
    const int32_t liangPai[][2] = {{1, 0}, {2, 1}, {3, 3}, {9, 2}, {4, -1}, {0, -1}, {-3, -1}};
    for (const auto& [kind, frame] : liangPai)
        cases.push_back({"show cards",
                         [&, kind = kind](int32_t p) { return form->ShowLiangPaiPopup(p, kind); },
                         frame,
                         false,
                         1200,
                         {11, 22},
                         {11, 41}});
    // The frame for each question item 0 to 10; items 0, 1, 2 and 8 use the small picture, with
    // text at (-10, 16) on seat 0, the others at (6, 27).
    const int32_t questions[] = {0, 1, 3, 4, 5, 7, 8, 9, 2, 6, 6};
    for (int32_t item = 0; item <= 10; ++item) {
        const bool small = item < 3 || item == 8;
        cases.push_back({"question", [&, item](int32_t p) { return form->ShowQuestionPopup(p, item); }, questions[item],
                         small, 1600, small ? TPoint{-10, 16} : TPoint{6, 27},
                         small ? TPoint{-10, 30} : TPoint{6, 42}});
    }
    // Answer items 0 to 9 show their own frame; anything else, including 10, 11, -1 and 200, shows
    // frame 10, always on the small picture.
    for (int32_t item : {0, 4, 9, 10, 11, -1, 200})
        cases.push_back({"answer",
                         [&, item](int32_t p) { return form->ShowAnswerPopup(p, item); },
                         item >= 0 && item <= 9 ? item : 10,
                         true,
                         1600,
                         {25, 14},
                         {25, 27}});
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Seat 0 uses the bottom picture and seat 2 the right one, whose text sits lower, e.g. y
        // 41 against 22 for a pass bubble.
        for (int32_t p : {0, 2}) {
            SCOPED_TRACE(std::string(c.Name) + " case " + std::to_string(i) + " position " + std::to_string(p));
            VPopupSprite* popup = c.Make(p);
            ASSERT_NE(popup, nullptr);
            // All these bubbles free themselves after hiding, unlike MakePopup's.
            EXPECT_TRUE(popup->GetAutoFree());
            EXPECT_EQ(popup->TotalMs(), c.TotalMs);
            const AbstractSurface* picture = dynamic_cast<VBitmapSprite*>(popup->GetItem(0))->GetSurface();
            const char* expected = c.Small ? (p == 0 ? "smallBottomPopBack" : "smallRightPopBack")
                                           : (p == 0 ? "BottomPopBack" : "RightPopBack");
            EXPECT_EQ(picture, base.GetSurfaces().GetSurface(expected));
            // Without a text item only the picture is present, so the count is 1 and the target
            // checks are skipped.
            if (c.Frame < 0) {
                EXPECT_EQ(popup->ItemCount(), 1);
                continue;
            }
            ASSERT_EQ(popup->ItemCount(), 2);
            EXPECT_EQ(ItemFrame(popup, 1), c.Frame);
            const TPoint at = p == 0 ? c.OwnAt : c.OtherAt;
            EXPECT_EQ(popup->GetTarget(1).Left, at.X);
            EXPECT_EQ(popup->GetTarget(1).Top, at.Y);
        }
    }
}

TEST_F(PaiRoomFormTest, AnEmptyShowCardBubbleStillPops) {
    // Kind 4 has no text item, yet the bubble must still show and finish its show-hide run.
    VPopupSprite* popup = form->ShowLiangPaiPopup(1, 4);
    TActionPtr action = popup->CreateShowHideAction();
    action->Execute();
    Tick(0);
    EXPECT_TRUE(popup->GetVisible());
    // Up to 13 ticks of 100 ms, 1300 ms, are allowed for the 1200 ms bubble to finish.
    for (int32_t t = 0; t < 13 && !action->IsDone(); ++t) Tick(100);
    EXPECT_TRUE(action->IsDone());
    FreeAction(action);
}

TEST_F(PaiRoomFormTest, CountAndFeeBubblesCarryTheirNumbers) {
    // Seat 3 with 12 cards gives three items, the middle one 50 wide at (21, 41).
    VPopupSprite* count = form->ShowCardCountPopup(3, 12);
    ASSERT_EQ(count->ItemCount(), 3);
    EXPECT_EQ(count->GetTarget(1).Left, 21);
    EXPECT_EQ(count->GetTarget(1).Top, 41);
    EXPECT_EQ(count->GetTarget(1).Right - count->GetTarget(1).Left, 50);
    EXPECT_EQ(ItemFrame(count, 2), 1);
    EXPECT_EQ(count->GetTarget(2).Left, 84);

    // A fee beyond 32 bits checks that the number sprite keeps the full 64-bit value.
    VPopupSprite* fee = form->ShowFeePopup(0, 5000000000);
    ASSERT_EQ(fee->ItemCount(), 3);
    EXPECT_TRUE(fee->GetAutoFree());
    // "SvMoneyText" 120 wide centred on the 200-wide bubble at y 15, the number 100 x 36 at y 50.
    EXPECT_EQ(fee->GetTarget(1), (TRect{40, 15, 160, 39}));
    auto* number = dynamic_cast<VBmpNumberSprite*>(fee->GetItem(2));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->GetValue(), 5000000000);
    EXPECT_EQ(number->GetAlignment(), 2);
    EXPECT_EQ(number->GetDigitAdvance(), 12);
    EXPECT_EQ(fee->GetTarget(2), (TRect{50, 50, 150, 86}));
    // On seat 1 the number sits 20 pixels lower, at y 70 instead of 50.
    EXPECT_EQ(form->ShowFeePopup(1, 3)->GetTarget(2).Top, 70);
}

TEST_F(PaiRoomFormTest, OneShotBubblesGoWithTheirHideAndDunBubblesStay) {
    // A one-shot pass bubble and a kept dun bubble on the same seat run a full show and hide side
    // by side.
    VPopupSprite* pass = form->PassPopup(1);
    const std::weak_ptr<void> passLife = pass->Alive();
    VPopupSprite* dun = form->ShowDunPopup(1, 8);
    const std::weak_ptr<void> dunLife = dun->Alive();
    EXPECT_EQ(form->DunPopup(1), dun);
    EXPECT_FALSE(dun->GetAutoFree());
    ASSERT_EQ(dun->ItemCount(), 3);
    EXPECT_EQ(ItemFrame(dun, 2), 0);
    EXPECT_EQ(dun->TotalMs(), 1200);
    TActionPtr a = pass->CreateShowHideAction();
    TActionPtr b = dun->CreateShowHideAction();
    a->Execute();
    b->Execute();
    // Fifteen 100 ms ticks, 1500 ms, outlast the 1200 ms both bubbles run.
    for (int32_t t = 0; t < 15; ++t) Tick(100);
    EXPECT_TRUE(a->IsDone());
    EXPECT_TRUE(b->IsDone());
    FreeAction(a);
    FreeAction(b);
    // Frees run on the tick after hiding: the pass bubble is gone, while the dun bubble stays,
    // hidden and still recorded for seat 1.
    Tick(1);
    EXPECT_TRUE(passLife.expired());
    ASSERT_FALSE(dunLife.expired());
    EXPECT_FALSE(dun->GetVisible());
    EXPECT_EQ(form->DunPopup(1), dun);

    // One dun bubble per position: a new one replaces it.
    VPopupSprite* small = form->CreateDunPopup(1, true);
    EXPECT_EQ(form->DunPopup(1), small);
    EXPECT_EQ(small->ItemCount(), 1);
    Tick(1);
    EXPECT_TRUE(dunLife.expired());
    const std::weak_ptr<void> smallLife = small->Alive();
    // RemoveDunPopup forgets and releases the bubble.
    form->RemoveDunPopup(1);
    EXPECT_EQ(form->DunPopup(1), nullptr);
    Tick(1);
    EXPECT_TRUE(smallLife.expired());

    // The form releases the dun bubbles it still keeps when it goes.
    const std::weak_ptr<void> last = form->ShowDunPopup(2, 4)->Alive();
    form.reset();
    Tick(1);
    EXPECT_TRUE(last.expired());
}

// ---- Numbers ----

TEST(PaiRoomFormDigitsTest, DigitCountCountsSignsAsDigits) {
    // DigitCount counts characters: the digits, plus a minus for negatives or a plus when Plus is
    // set and the value is not negative, so 0 with Plus gives 2 and -7 with Plus gives 2.
    // INT64_MIN counts 19 digits and its sign.
    const struct {
        int64_t Value;
        bool Plus;
        int32_t Digits;
    } cases[] = {{0, false, 1},          {0, true, 2},           {-7, false, 2},          {7, false, 1},
                 {123, true, 4},         {123, false, 3},        {-7, true, 2},           {10, false, 2},
                 {INT64_MAX, false, 19}, {INT64_MIN, false, 20}, {-1000000000, false, 11}};
    for (const auto& c : cases)
        EXPECT_EQ(VPaiRoomForm::DigitCount(c.Value, c.Plus), c.Digits) << c.Value << " " << c.Plus;
}

TEST_F(PaiRoomFormTest, PopupNumberCentresItsDigitsInItsOwnPicture) {
    // PopupNumber draws into its own 50 x 36 picture with 25-wide glyphs centred: one glyph starts
    // at (50 - 25) / 2 = 12, two fill it from 0.
    const struct {
        int64_t Value;
        std::vector<int32_t> Frames;  // left to right, each 25 pixels wide
        int32_t Left;
    } cases[] = {{7, {7}, 12}, {-7, {11, 7}, 0}, {0, {0}, 12}, {42, {4, 2}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        std::unique_ptr<VBitmapSprite> sprite = form->PopupNumber(c.Value);
        EXPECT_TRUE(sprite->GetOwnsSurface());
        EXPECT_TRUE(sprite->GetStretch());
        EXPECT_EQ(sprite->GetWidth(), 50);
        EXPECT_EQ(sprite->GetHeight(), 36);
        auto* picture = dynamic_cast<VQSurface*>(sprite->GetSurface());
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->IsTransparent());
        // Checks the top and bottom rows across the width: outside the glyphs a pixel is fully
        // transparent, inside it carries the frame of the glyph drawn there.
        for (int32_t x = 0; x < 50; ++x) {
            const int32_t digit = x < c.Left ? -1 : (x - c.Left) / 25;
            const int32_t frame = digit >= 0 && digit < int32_t(c.Frames.size()) ? c.Frames[size_t(digit)] : -1;
            for (int32_t y : {0, 35}) {
                const TARGBColor32 pixel = test::PixelAt(*picture, x, y);
                if (frame < 0)
                    EXPECT_EQ(pixel >> 24, 0u) << x << "," << y;
                else
                    EXPECT_EQ(FrameOf(pixel), frame) << x << "," << y;
            }
        }
    }
    // A number too long for the picture still makes one, cut at its edges.
    std::unique_ptr<VBitmapSprite> wide = form->PopupNumber(INT64_MIN);
    EXPECT_EQ(wide->GetWidth(), 50);
}

// ---- The play hint ----

TEST_F(PaiRoomFormTest, ThePlayHintSwingsWhileShownAndStopsWhenHidden) {
    // The play hint is made as a side effect of creating the partner's countdown.
    form->CreateCountdown(2);
    VHitPaiHint* hint = form->PlayHint();
    ASSERT_NE(hint, nullptr) << "made with the partner's countdown";
    // 240 x 30 matches the hint rect in the first test, {280, 285, 520, 315}.
    EXPECT_EQ(hint->GetWidth(), 240);
    EXPECT_EQ(hint->GetHeight(), 30);
    // The begin sign is made first, so the shown hint must come in front of it.
    form->ShowBeginSign();
    form->ShowPlayHint();
    EXPECT_TRUE(hint->GetVisible());
    EXPECT_FALSE(hint->GetPaused());
    EXPECT_EQ(FrontIndex(hint), 0);
    // The picture starts at 20 and moves one pixel per 16 ms tick: 19 ticks bring it to 1, the
    // 20th to 0.
    for (int32_t i = 0; i < 19; ++i) Tick(16);
    EXPECT_EQ(hint->GetPicture()->GetLeft(), 1);
    Tick(16);
    EXPECT_EQ(hint->GetPicture()->GetLeft(), 0);
    // It then turns back: 40 ticks from 0 reach 40, and the next tick turns it again to 39.
    for (int32_t i = 0; i < 40; ++i) Tick(16);
    EXPECT_EQ(hint->GetPicture()->GetLeft(), 40);
    Tick(16);
    EXPECT_EQ(hint->GetPicture()->GetLeft(), 39);

    // Hiding also pauses; setting it visible by hand does not restart the movement, so the picture
    // stays at 39.
    form->HidePlayHint();
    EXPECT_FALSE(hint->GetVisible());
    EXPECT_TRUE(hint->GetPaused());
    hint->SetVisible(true);
    for (int32_t i = 0; i < 5; ++i) Tick(16);
    EXPECT_EQ(hint->GetPicture()->GetLeft(), 39) << "paused it stays";

    // Destroying the form hides and pauses the hint, which stays with the engine.
    form->ShowPlayHint();
    const std::weak_ptr<void> life = hint->Alive();
    form.reset();
    ASSERT_FALSE(life.expired());
    EXPECT_FALSE(hint->GetVisible());
    EXPECT_TRUE(hint->GetPaused());
}

// ---- Quick buttons ----

struct QuickLog {
    VPaiRoomForm* Form = nullptr;
    std::vector<std::string> Lines;
    // Records which button was clicked and which panels were visible at that moment, e.g. "answer
    // Q" is the answer button with the question panel showing.
    void Clicked(VPaiRoomForm* form, AbstractSprite* button) {
        // The handler runs before the panels change.
        const bool questionShown = form->QuestionPanel()->GetVisible();
        const bool answerShown = form->AnswerPanel()->GetVisible();
        Lines.push_back(std::string(button == form->QuestionButton() ? "question" : "answer") +
                        (questionShown ? " Q" : "") + (answerShown ? " A" : ""));
    }
};

TEST_F(PaiRoomFormTest, QuickButtonsRunTheHandlerFirstThenSwapTheirPanels) {
    form->CreateQuickButtons();
    QuickLog log;
    // The form calls Clicked on log with itself and the clicked sprite.
    form->SetOnQuickButton(TQuickButtonEvent::Of<&QuickLog::Clicked>(&log));
    VButtonSprite* question = form->QuestionButton();
    VButtonSprite* answer = form->AnswerButton();
    VShortCut_Question* questions = form->QuestionPanel();
    VShortCut_Answer* answers = form->AnswerPanel();
    question->SetVisible(true);
    answer->SetVisible(true);
    // The begin sign goes on the engine after the buttons, so the click must bring them back to
    // the front.
    form->ShowBeginSign();

    // A click through the engine: the question panel fades in.
    const TRect r = question->CalcAbsoluteRect();
    base.GetEngine()->MouseMove({}, r.Left + 2, r.Top + 2);
    base.GetEngine()->MouseDown(mbLeft, {}, r.Left + 2, r.Top + 2);
    base.GetEngine()->MouseUp(mbLeft, {}, r.Left + 2, r.Top + 2);
    ASSERT_EQ(log.Lines, (std::vector<std::string>{"question"}));
    EXPECT_TRUE(questions->GetVisible());
    EXPECT_TRUE(questions->GetFading());
    // After the click the answer button is frontmost and the question button right behind it.
    EXPECT_EQ(FrontIndex(answer), 0);
    EXPECT_EQ(FrontIndex(question), 1);
    // 300 ms lets the question panel's fade-in finish.
    Tick(300);

    // The answer button: the question panel hides at once, the answer panel fades in.
    form->QuickButtonClick(answer);
    EXPECT_FALSE(questions->GetVisible());
    EXPECT_TRUE(answers->GetVisible());
    EXPECT_TRUE(answers->GetFading());
    Tick(300);
    EXPECT_FALSE(answers->GetFading());

    // Again: the shown answer panel fades out.
    form->QuickButtonClick(answer);
    EXPECT_TRUE(answers->GetVisible());
    EXPECT_TRUE(answers->GetFading());
    Tick(300);
    EXPECT_FALSE(answers->GetVisible());
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"question", "answer Q", "answer A"}));

    // Any other sprite only runs the handler and brings the buttons forward.
    form->ShowQueueWaiting();
    form->QuickButtonClick(nullptr);
    EXPECT_FALSE(questions->GetVisible());
    EXPECT_FALSE(answers->GetVisible());
    EXPECT_EQ(FrontIndex(answer), 0);
}

// ---- The stand-in set ----

TEST(PaiRoomFormStandInTest, TheTableSetHoldsEveryPictureAndClipTheFormNames) {
    test::MountedStandInSet set;
    VGameBase base(GetGraphicFactory(), nullptr, 0);
    // The table screen's descriptions, as its process loads them.
    for (const char* file :
         {"PaiRoom.xml", "Pic\\Shortcut\\Shortcut.xml", "Pic\\Prop\\Prop.xml", "Pic\\Associator\\Associator.xml"})
        base.LoadXml(test::MountedStandInSet::Folder() + file);
    // Every surface name the fixture registers must exist in the loaded set.
    for (const char* name : {"BackGround", "Rule", "BeginSign", "QueueWaiting", "HintPaiHint", "DealCard",
                             "SvMoneyText", "BreakLine", "RunAway", "Leave", "BottomPopBack", "RightPopBack",
                             "LeftPopBack", "smallBottomPopBack", "smallRightPopBack", "smallLeftPopBack"})
        EXPECT_TRUE(base.GetSurfaces().Exists(name)) << name;
    // Clips with the frames the form shows of them.
    const struct {
        const char* Name;
        int32_t Frames;
    } clips[] = {{"BtnStart", 4},
                 {"BtnHitPai", 4},
                 {"BtnGiveUp", 4},
                 {"smallBtnHitPai", 4},
                 {"smallBtnGiveUp", 4},
                 {"BtnQuestion", 4},
                 {"BtnAnswer", 4},
                 {"FlagYouJi", 4},
                 {"ItemBtnHintText_LP", 6},
                 {"ItemBtnHintText_Q", 10},
                 {"ItemBtnHintText_A", 11},
                 {"DunZhang", 2},
                 {"PopupCardNumber", 12},
                 {"countnum", 12},
                 {"CountNum", 10},
                 {"CountDownBg", 1},
                 {"Cards", 55},
                 {"CardsEx", 55},
                 {"LeftNum", 10},
                 {"BottomCardNumber", 10},
                 {"TopCardNumber", 10}};
    for (const auto& c : clips) {
        auto* clip = dynamic_cast<VBitmapClip*>(base.GetClips().Find(c.Name));
        ASSERT_NE(clip, nullptr) << c.Name;
        EXPECT_GE(clip->FrameCount(), c.Frames) << c.Name;
    }

    // The whole table made from the set: every element and bubble, then a frame drawn.
    VPaiRoomForm form(base, nullptr);
    for (int32_t p = 0; p < 4; ++p) {
        form.CreatePanel(p);
        form.CreateCountdown(p);
        form.CreateHand(p);
        form.DunArea(p);
        form.ShowPlaceFlag(p, p);
        form.BreakLineSign(p);
        form.ShowDunPopup(p, 13);
        form.ShowFeePopup(p, 120);
        form.ShowQuestionPopup(p, p);
    }
    form.CreateShownCards(3);
    form.CreateDeck();
    form.PutDeckOnBackground();
    form.ShowBeginSign();
    form.ShowStartButton();
    form.PlayButton();
    form.PassButton();
    form.DeskCards();
    form.LPSelect();
    form.CreateQuickButtons();
    form.ShowPlayHint();
    // A finishing place the clip has no frame for draws nothing rather than failing.
    form.ShowPlaceFlag(1, 99);
    // The hint picture and the deck cards take real sizes from the loaded set.
    EXPECT_GT(form.PlayHint()->GetPicture()->GetWidth(), 0);
    EXPECT_GT(form.Deck()->CardAt(0)->GetWidth(), 0);
    // One tick and a full 800 x 600 paint run every sprite made above.
    base.GetEngine()->Tick(16);
    auto frame = test::MakeSurface(800, 600);
    base.GetEngine()->PaintRect(*frame, {0, 0, 800, 600}, nullptr);
}

}  // namespace
}  // namespace morvek
