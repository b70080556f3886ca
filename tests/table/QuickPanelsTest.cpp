/*
 * Tests for the quick item panels and the show-card selector, built over a picture resource whose
 * surfaces and clips the fixture makes in memory. Each test adds a sprite to the resource's
 * engine. It then drives the sprite only through engine ticks and mouse events placed two pixels
 * inside a sprite's absolute rectangle, and checks layout, visibility, fade alpha and the calls
 * the handlers receive. Every picture and clip a sprite loads must be registered before that
 * sprite is built, so the show-card tests add their own clips before they create the selector.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/q_Impl.h"
#include "sprites/GameBase.h"
#include "table/LPSelectSprite.h"
#include "table/ShortCutSprite.h"
#include "tests/sprites/ControlTestSupport.h"

namespace morvek {
namespace {

// The quick panels' pictures and clips made in memory.
class QuickPanelsTest : public ::testing::Test {
protected:
    // Registers what both item panels load: one button clip for each question index 0 to 9 and for
    // each answer index 0 to 10, plus the hint pieces.
    QuickPanelsTest() {
        Picture("ItemPanel_Q", 340, 110);
        Picture("ItemPanel_A", 360, 90);
        Picture("ItemHintBG_Left", 6, 10);
        Picture("ItemHintBG_Right", 8, 12);
        Clip("ItemBtnHintBc", 3, 3, 4, 4);
        Clip("ItemBtnHintText_Q", 1, 10, 60, 12);
        Clip("ItemBtnHintText_A", 1, 11, 60, 12);
        for (int i = 0; i < 10; ++i) Clip("ItemBtn_Q_" + std::to_string(i), 4, 1, 20, 20);
        for (int i = 0; i < 11; ++i) Clip("ItemBtn_A_" + std::to_string(i), 4, 1, 20, 20);
    }
    // ASSERT_NE in a void helper ends only this helper on failure, not the test. The test then
    // goes on without the surface being sized.
    void Picture(const std::string& name, int32_t width, int32_t height) {
        auto* surface = dynamic_cast<VQSurface*>(res.GetSurfaces().AddSurface(name, "", true, false));
        ASSERT_NE(surface, nullptr);
        surface->Pixels->SetSize(width, height);
        surface->GetCanvas().FillRect({0, 0, width, height}, 0xFF102030, false);
    }
    // The helper takes columns first, while AddClip takes rows first. The strip is kept in strips_
    // because the clip is given only a raw pointer to it.
    void Clip(const std::string& name, int32_t cols, int32_t rows, int32_t width, int32_t height) {
        strips_.push_back(test::MakeStrip(cols, rows, width, height));
        res.GetClips().AddClip(name, rows, cols, strips_.back().get());
    }
    void Tick(int32_t ms) { res.GetEngine()->Tick(ms); }
    // Two pixels in from the top-left corner, so the hit lands inside the sprite and not on its
    // border.
    void Enter(AbstractSprite* sprite) {
        const TRect r = sprite->CalcAbsoluteRect();
        res.GetEngine()->MouseMove({}, r.Left + 2, r.Top + 2);
    }
    // Entering before pressing lets hover handlers run first. The first test relies on this when
    // it expects "hover 8" before "chosen 8".
    void ClickAt(AbstractSprite* sprite) {
        const TRect r = sprite->CalcAbsoluteRect();
        Enter(sprite);
        res.GetEngine()->MouseDown(mbLeft, {}, r.Left + 2, r.Top + 2);
        res.GetEngine()->MouseUp(mbLeft, {}, r.Left + 2, r.Top + 2);
    }

    // Members are destroyed in reverse order, so res and its clips go before the strips they point
    // into.
    std::vector<std::unique_ptr<VQSurface>> strips_;
    VGamePicRes res{GetGraphicFactory(), 0};
};

// Turns each event into a line of text, kept in arrival order. Hover casts its sender to VItemBtn,
// so only item buttons may report hovers here.
struct ItemLog {
    std::vector<std::string> Lines;
    void Chosen(int32_t Index) { Lines.push_back("chosen " + std::to_string(Index)); }
    void Hover(AbstractSprite* Item) {
        Lines.push_back("hover " + std::to_string(static_cast<VItemBtn*>(Item)->GetIndex()));
    }
};

TEST_F(QuickPanelsTest, ItemsReportTheirIndexAndShowTheirHintAtOnePlace) {
    auto* question = res.GetEngine()->AddSprite(std::make_unique<VShortCut_Question>(res));
    question->SetPosition(100, 300);
    // Hint frame for each question item, by item index: item 8 shows frame 2 and item 9 shows
    // frame 6.
    const int32_t frames[] = {0, 1, 3, 4, 5, 7, 8, 9, 2, 6};
    for (int32_t i = 0; i < VShortCut_Question::kItems; ++i) {
        VItemBtn* item = question->Item(i);
        EXPECT_EQ(item->GetHint()->GetPicture()->GetFrameIndex(), frames[i]) << i;
        // Item offset plus hint offset is 115 for every item, so all hints appear at one spot in
        // the panel wherever their item sits.
        EXPECT_EQ(item->GetLeft() + item->GetHint()->GetLeft(), 115) << i;
        EXPECT_EQ(item->GetTop() + item->GetHint()->GetTop(), 15) << i;
        EXPECT_FALSE(item->GetHint()->GetVisible());
    }
    // The box: the picture plus (6, 14), the picture at (3, 7).
    EXPECT_EQ(question->Item(0)->GetHint()->GetBox()->GetWidth(), 66);
    // The 60 by 12 text clip plus (6, 14) gives 66 by 26.
    EXPECT_EQ(question->Item(0)->GetHint()->GetBox()->GetHeight(), 26);
    EXPECT_EQ(question->Item(0)->GetHint()->GetPicture()->GetLeft(), 3);

    ItemLog log;
    question->SetOnChosen(TItemChosenEvent::Of<&ItemLog::Chosen>(&log));
    question->SetOnHover(TItemHoverEvent::Of<&ItemLog::Hover>(&log));
    VItemBtn* eight = question->Item(8);
    ClickAt(eight->GetButton());
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"hover 8", "chosen 8"}));
    EXPECT_TRUE(eight->GetHint()->GetVisible());
    VSpriteList& items = question->GetChildren();
    // The last child is the one drawn on top.
    EXPECT_EQ(items.GetItem(items.Count() - 1), eight);  // brought to the front
    // Moving to the origin leaves the button, which hides its hint again.
    res.GetEngine()->MouseMove({}, 0, 0);
    EXPECT_FALSE(eight->GetHint()->GetVisible());

    // On the answer panel each hint frame equals its item index, and every hint lands at (178, 0).
    auto* answer = res.GetEngine()->AddSprite(std::make_unique<VShortCut_Answer>(res));
    for (int32_t i = 0; i < VShortCut_Answer::kItems; ++i) {
        VItemBtn* item = answer->Item(i);
        EXPECT_EQ(item->GetHint()->GetPicture()->GetFrameIndex(), i);
        EXPECT_EQ(item->GetLeft() + item->GetHint()->GetLeft(), 178);
        EXPECT_EQ(item->GetTop() + item->GetHint()->GetTop(), 0);
    }
}

// Fading takes 300 ms, so 150 ms gives 255 * 150 / 300 = 127.5, which is seen as 128. Input stays
// off until the fade finishes.
TEST_F(QuickPanelsTest, FadesTakeThreeHundredMillisecondsWithoutInput) {
    auto* panel = res.GetEngine()->AddSprite(std::make_unique<VShortCut_Question>(res));
    panel->FadeIn();
    EXPECT_EQ(panel->GetLayerAlpha(), 0);
    EXPECT_FALSE(panel->GetEnabled());
    Tick(150);
    EXPECT_EQ(panel->GetLayerAlpha(), 128);
    // Out while fading in: from 255 again, hidden 300 ms later, input back.
    panel->FadeOut();
    EXPECT_EQ(panel->GetLayerAlpha(), 255);
    Tick(150);
    EXPECT_EQ(panel->GetLayerAlpha(), 128);
    EXPECT_TRUE(panel->GetVisible());
    Tick(150);
    EXPECT_FALSE(panel->GetVisible());
    // Input comes back only when the fade-out has ended.
    EXPECT_TRUE(panel->GetEnabled());
    EXPECT_FALSE(panel->GetFading());

    panel->FadeIn();
    // 290 plus 10 ms adds up to the full 300, so the split frames together still finish the
    // fade-in at full alpha.
    Tick(290);
    Tick(10);
    EXPECT_TRUE(panel->GetVisible());
    EXPECT_EQ(panel->GetLayerAlpha(), 255);
}

// ---- show-card buttons ----

struct ChoiceLog {
    std::vector<int32_t> Choices;
    void Choice(int32_t Value, AbstractSprite*) { Choices.push_back(Value); }
};

// Registers the selector's button clips, its two wait pictures and the countdown digits before
// building it.
TEST_F(QuickPanelsTest, ShowCardStatesPickTheirButtonsAndCountdownPlace) {
    for (const char* name : {"LPBtnQuestion", "LPBtnAgree", "LPBtnRefuse", "LPBtnWoLiang", "LPBtnDuiJiaLaing"})
        Clip(name, 4, 1, 60, 25);
    Picture("WaitDecision", 130, 25);
    Picture("WaitAgree", 170, 25);
    Clip("CountDown_LiangPai", 12, 1, 9, 14);
    auto* select = res.GetEngine()->AddSprite(std::make_unique<VLPSelectSprite>(res));
    select->SetPosition(300, 400);
    EXPECT_EQ(select->GetWidth(), 140);
    EXPECT_FALSE(select->GetButton(1)->GetVisible());
    EXPECT_EQ(select->GetButton(3)->GetLeft(), 65);
    EXPECT_EQ(select->GetCountDown()->GetTop(), 5);

    // For each state: which choice buttons show, which wait picture shows, and where the countdown
    // stands.
    struct Case {
        int32_t State;
        std::vector<int32_t> Buttons;
        bool Decision, Agree;
        int32_t CountDownX;  // -1: stopped
    } cases[] = {
        {1, {1}, false, false, -1}, {2, {2, 3}, false, false, 130}, {3, {}, false, false, -1},
        {4, {}, false, true, 175},  {5, {}, true, false, 135},      {8, {6, 7}, false, false, 130},
        {0, {}, false, false, -1},
    };
    for (const Case& c : cases) {
        select->SetState(c.State);
        // Only choices 1, 2, 3, 6 and 7 are checked against each state's list.
        for (int32_t choice : {1, 2, 3, 6, 7}) {
            const bool shown = std::find(c.Buttons.begin(), c.Buttons.end(), choice) != c.Buttons.end();
            EXPECT_EQ(select->GetButton(choice)->GetVisible(), shown) << c.State << " " << choice;
        }
        EXPECT_EQ(select->GetWaitDecision()->GetVisible(), c.Decision) << c.State;
        EXPECT_EQ(select->GetWaitAgree()->GetVisible(), c.Agree) << c.State;
        EXPECT_EQ(select->GetCountDown()->GetVisible(), c.CountDownX >= 0) << c.State;
        if (c.CountDownX >= 0) {
            EXPECT_EQ(select->GetCountDown()->GetLeft(), c.CountDownX);
        }
    }

    // The countdown's time-out returns the panel to state 0.
    select->SetState(2);
    select->GetCountDown()->Start(2, 0, 2, 1000);
    // Two one-second ticks run the countdown out, and its time-out sets state 0.
    Tick(1000);
    Tick(1000);
    EXPECT_EQ(select->GetState(), 0);
    EXPECT_FALSE(select->GetButton(2)->GetVisible());
    // Two countdown digits 9 pixels wide, plus 2, give 20.
    EXPECT_EQ(select->GetCountDown()->SecondsMarkLeft(), 9 * 2 + 2);

    // Clicks report their choice; without a handler nothing happens.
    ChoiceLog log;
    select->SetState(1);
    // This click comes before any handler is set, so the log gets only the five choices that
    // follow.
    ClickAt(select->GetButton(1));
    select->SetOnChoice(TLPChoiceEvent::Of<&ChoiceLog::Choice>(&log));
    ClickAt(select->GetButton(1));
    select->SetState(2);
    ClickAt(select->GetButton(2));
    ClickAt(select->GetButton(3));
    select->SetState(8);
    ClickAt(select->GetButton(6));
    ClickAt(select->GetButton(7));
    EXPECT_EQ(log.Choices, (std::vector<int32_t>{1, 2, 3, 6, 7}));
}

TEST_F(QuickPanelsTest, TheQuestionHintShowsItsTextSizedToIt) {
    Clip("LPBtnQuestion", 4, 1, 60, 25);
    auto* select = res.GetEngine()->AddSprite(std::make_unique<VLPSelectSprite>(res));
    select->SetPosition(300, 400);
    // A second top-level sprite added after the selector, so the selector is brought to the front
    // only by the hint.
    res.GetEngine()->AddSprite(std::make_unique<AbstractSprite>());
    select->SetState(1);
    Enter(select->GetButton(1));
    LPSelectSprite::VHintSprite* hint = select->GetHint();
    EXPECT_TRUE(hint->GetVisible());
    EXPECT_EQ(hint->GetLeft(), -42);
    EXPECT_EQ(hint->GetTop(), -48);
    VSpriteList& top = res.GetEngine()->GetSprites();
    EXPECT_EQ(top.GetItem(top.Count() - 1), select);  // brought to the front
    EXPECT_EQ(hint->GetMemo()->GetWidth(), 160);
    EXPECT_GT(hint->GetMemo()->GetLineCount(), 1);
    // Each memo line is 13 pixels high.
    EXPECT_EQ(hint->GetMemo()->GetHeight(), 13 * hint->GetMemo()->GetLineCount());
    res.GetEngine()->MouseMove({}, 0, 0);
    EXPECT_FALSE(hint->GetVisible());

    struct Case {
        std::string Text;
        int32_t MemoWidth, BoxWidth, MemoHeight, BoxHeight, MemoLeft;
    } cases[] = {{"0123456789", 70, 76, 13, 19, 6}, {"0123", 28, 48, 13, 19, 13}};
    for (const Case& c : cases) {
        hint->SetText(c.Text);
        EXPECT_EQ(hint->GetMemo()->GetWidth(), c.MemoWidth) << c.Text;
        EXPECT_EQ(hint->GetBox()->GetWidth(), c.BoxWidth) << c.Text;
        EXPECT_EQ(hint->GetMemo()->GetHeight(), c.MemoHeight) << c.Text;
        EXPECT_EQ(hint->GetBox()->GetHeight(), c.BoxHeight) << c.Text;
        EXPECT_EQ(hint->GetMemo()->GetLeft(), c.MemoLeft) << c.Text;
        EXPECT_EQ(hint->GetWidth(), c.BoxWidth);
    }
}

}  // namespace
}  // namespace morvek
