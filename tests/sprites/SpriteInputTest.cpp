/*
 * Checks how a VSpriteEngine routes mouse and keyboard input among its sprites: which sprite takes
 * a press, when a release becomes a click, and how capture, hover, hover groups and focus move. It
 * also checks the order in which keys reach the focused sprite, the engine's own handlers and the
 * shortcut engine. Each test drives the engine only through its MouseDown, MouseUp, MouseMove,
 * MouseLeave, KeyDown, KeyUp and KeyPress calls. It then reads the result from the shared recorder
 * log, the key log and the engine's getters. Mouse entries carry the point in the sprite's own
 * coordinates, so expected strings subtract that sprite's left and top.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/Exception.h"
#include "sprites/Sprites.h"
#include "tests/sprites/SpriteTestSupport.h"

namespace morvek {
namespace {

using test::Log;
using test::Recorder;
using test::TestSprite;

// An engine with three top-level sprites overlapping at (15, 15), each logging to one recorder.
class SpriteInput : public ::testing::Test {
protected:
    // All three rectangles contain (15, 15), and C, added last, is on top. (35, 35) lies on C
    // alone, which is how tests reach C without the others. Local points follow from the left and
    // top: (15, 15) is (3, 3) in C, (5, 5) in B and (15, 15) in A.
    void SetUp() override {
        a = Add("A", {0, 0, 20, 20});
        b = Add("B", {10, 10, 30, 30});
        c = Add("C", {12, 12, 40, 40});
    }
    // Builds a TestSprite that writes its key events to keys and hooks it to the recorder, then
    // moves ownership to the engine's top level or to parent. The returned pointer does not own
    // the sprite.
    TestSprite* Add(const std::string& name, TRect bounds, AbstractSprite* parent = nullptr) {
        auto sprite = std::make_unique<TestSprite>(name, bounds, &keys);
        recorder.Attach(*sprite);
        return parent == nullptr ? engine.AddSprite(std::move(sprite)) : parent->AddChild(std::move(sprite));
    }
    // A press and a release at one point. The engine makes this a click only when the release
    // lands on the pressed sprite with a button it accepts for clicks.
    void Click(int32_t x, int32_t y, TMouseButton button = mbLeft) {
        engine.MouseDown(button, {}, x, y);
        engine.MouseUp(button, {}, x, y);
    }

    Log keys;
    Recorder recorder;
    // The 7 is the cursor the engine reports over a sprite that keeps the default cursor, as the
    // hover test checks when the pointer reaches C.
    VSpriteEngine engine{7};
    TestSprite* a = nullptr;
    TestSprite* b = nullptr;
    TestSprite* c = nullptr;
};

TEST_F(SpriteInput, TheLastVisibleEnabledSpriteTakesThePress) {
    const struct {
        bool hideC, disableC, disableB;
        const char* down;
    } cases[] = {
        {false, false, false, "Down:C@3,3"},
        {true, false, false, "Down:B@5,5"},
        {false, true, false, "Down:B@5,5"},
        {false, true, true, "Down:A@15,15"},
    };
    // Every pass sets all three flags afresh, so one case's hidden or disabled sprite does not
    // carry into the next. Hiding or disabling C, and then disabling B, hands the press down to
    // the next sprite under the point.
    for (const auto& k : cases) {
        c->SetVisible(!k.hideC);
        c->SetEnabled(!k.disableC);
        b->SetEnabled(!k.disableB);
        recorder.log.clear();
        Click(15, 15);
        ASSERT_FALSE(recorder.log.empty());
        EXPECT_EQ(recorder.log.front(), k.down);
    }
}

TEST_F(SpriteInput, ClickNeedsTheReleaseOnTheSpriteAndAClickButton) {
    Click(35, 35);
    EXPECT_EQ(recorder.log, (Log{"Down:C@23,23", "Up:C", "Click:C"}));
    EXPECT_EQ(c->LastButton, mbLeft);

    recorder.log.clear();
    engine.MouseDown(mbLeft, {}, 35, 35);
    EXPECT_TRUE(c->GetPressed());
    engine.MouseUp(mbLeft, {}, 100, 100);  // released outside: only the captured sprite hears it
    EXPECT_EQ(recorder.log, (Log{"Down:C@23,23", "Up:C"}));
    EXPECT_FALSE(c->GetPressed());
    EXPECT_EQ(engine.GetCapturedSprite(), nullptr);

    recorder.log.clear();
    engine.MouseDown(mbLeft, {}, 35, 35);
    engine.MouseUp(mbLeft, {}, 5, 5);  // over A: A hears nothing
    EXPECT_EQ(recorder.log, (Log{"Down:C@23,23", "Up:C"}));

    recorder.log.clear();
    // With the default click buttons, a right press and release reach C as Down and Up and set
    // LastButton, but no Click follows. Adding mbRight to ClickButtons is what makes the right
    // button click.
    Click(35, 35, mbRight);
    EXPECT_EQ(recorder.log, (Log{"Down:C@23,23", "Up:C"}));
    EXPECT_EQ(c->LastButton, mbRight);
    c->ClickButtons = {mbLeft, mbRight};
    recorder.log.clear();
    Click(35, 35, mbRight);
    EXPECT_EQ(recorder.log.back(), "Click:C");

    // With HandleRightButton off, right-button input reaches no sprite, so nothing is logged.
    engine.HandleRightButton = false;
    recorder.log.clear();
    Click(35, 35, mbRight);
    EXPECT_TRUE(recorder.log.empty());
}

TEST_F(SpriteInput, ASecondPressWhileCapturedIsIgnoredUntilTheRelease) {
    struct EngineLog {
        Log log;
        void Down(VSpriteEngine*, TMouseButton, TShiftState, int32_t, int32_t) { log.push_back("EngineDown"); }
        void Up(VSpriteEngine*, TMouseButton, TShiftState, int32_t, int32_t) { log.push_back("EngineUp"); }
    } events;
    engine.OnMouseDown = TEngineMouseEvent::Of<&EngineLog::Down>(&events);
    engine.OnMouseUp = TEngineMouseEvent::Of<&EngineLog::Up>(&events);
    engine.MouseDown(mbLeft, {}, 35, 35);
    // The right press at (5, 5) lies on A. With C captured it presses nothing, leaves the capture
    // on C and never reaches the engine's OnMouseDown, as the single EngineDown shows.
    engine.MouseDown(mbRight, {}, 5, 5);
    EXPECT_FALSE(a->GetPressed());
    EXPECT_EQ(engine.GetCapturedSprite(), c);
    // The left release still completes C's click, and the engine reports it once through
    // OnMouseUp.
    engine.MouseUp(mbLeft, {}, 35, 35);
    EXPECT_EQ(recorder.log, (Log{"Down:C@23,23", "Up:C", "Click:C"}));
    EXPECT_EQ(events.log, (Log{"EngineDown", "EngineUp"}));
    // A press on nothing captures nothing, and the engine still reports it.
    engine.MouseDown(mbLeft, {}, 300, 300);
    EXPECT_EQ(engine.GetCapturedSprite(), nullptr);
    EXPECT_EQ(events.log.back(), "EngineDown");
}

struct Thrower {
    void OnMouse(AbstractSprite*, TMouseButton, TShiftState, int32_t, int32_t) { throw Exception("handler failed"); }
    void OnNotify(AbstractSprite*) { throw Exception("handler failed"); }
};

TEST_F(SpriteInput, HandlerErrorsReachTheCallerAndLeaveNoPressOrCaptureBehind) {
    Thrower thrower;
    c->OnClick = TSpriteNotifyEvent::Of<&Thrower::OnNotify>(&thrower);
    // The throwing OnClick runs inside MouseUp. Its exception reaches the caller, yet capture and
    // the pressed flag are cleared on the way out, and the same holds when OnMouseDown throws.
    engine.MouseDown(mbLeft, {}, 35, 35);
    EXPECT_THROW(engine.MouseUp(mbLeft, {}, 35, 35), Exception);
    EXPECT_EQ(engine.GetCapturedSprite(), nullptr);
    EXPECT_FALSE(c->GetPressed());

    c->OnMouseDown = TSpriteMouseEvent::Of<&Thrower::OnMouse>(&thrower);
    EXPECT_THROW(engine.MouseDown(mbLeft, {}, 35, 35), Exception);
    EXPECT_FALSE(c->GetPressed());
    EXPECT_EQ(engine.GetCapturedSprite(), nullptr);
    // The next press is heard as any.
    recorder.log.clear();
    Click(5, 5);
    EXPECT_EQ(recorder.log, (Log{"Down:A@5,5", "Up:A", "Click:A"}));
}

TEST_F(SpriteInput, ChildrenComeFirstAndIgnoreMouseOnlyExemptsTheSpriteItself) {
    // In sits at (2, 2) inside C, so on screen it spans (14, 14) to (18, 18), and (15, 15) is (1,
    // 1) in it. The child is tried before its parent, although C covers the point too.
    TestSprite* inner = Add("In", {2, 2, 6, 6}, c);
    Click(15, 15);
    EXPECT_EQ(recorder.log.front(), "Down:In@1,1");
    // IgnoreMouse exempts C alone. A press on C away from its child goes to no sprite, while a
    // press on the child still reaches the child.
    c->IgnoreMouse = true;
    recorder.log.clear();
    Click(30, 30);  // on C but not on its child: passes through to nothing under it
    EXPECT_TRUE(recorder.log.empty());
    recorder.log.clear();
    Click(15, 15);
    EXPECT_EQ(recorder.log.front(), "Down:In@1,1");
    (void)inner;
}

TEST_F(SpriteInput, WhileCapturedOnlyTheCapturedSpriteMoves) {
    engine.MouseMove({}, 35, 35);
    engine.MouseDown(mbLeft, {}, 35, 35);
    recorder.log.clear();
    const int16_t cursor = engine.GetCurrentCursor();
    a->Cursor = 3;
    a->UseDefaultCursor = false;
    engine.MouseMove({}, 5, 5);  // over A, and off the screen
    engine.MouseMove({}, -50, 900);
    // The captured sprite hears every move, in coordinates relative to its own left and top even
    // outside its bounds: (5, 5) is (-7, -7) in C and (-50, 900) is (-62, 888). Hover and cursor
    // stay as they were, even though A now sets its own cursor.
    EXPECT_EQ(recorder.log, (Log{"Move:C@-7,-7", "Move:C@-62,888"}));
    EXPECT_EQ(engine.GetHoveredSprite(), c);
    EXPECT_EQ(engine.GetCurrentCursor(), cursor);
    engine.MouseLeave();  // ignored while captured
    EXPECT_TRUE(c->GetHovered());
    engine.MouseUp(mbLeft, {}, -50, 900);
    EXPECT_EQ(recorder.log.back(), "Up:C");
}

TEST_F(SpriteInput, HoverFollowsThePointerAndTheCursorTheHoveredSprite) {
    a->Cursor = -21;
    a->UseDefaultCursor = false;
    // The first move over A logs A's Move before its Enter. The cursor becomes A's own -21 because
    // UseDefaultCursor is off.
    engine.MouseMove({}, 5, 5);
    EXPECT_EQ(recorder.log, (Log{"Move:A@5,5", "Enter:A"}));
    EXPECT_EQ(engine.GetCurrentCursor(), -21);
    recorder.log.clear();
    engine.MouseMove({}, 6, 5);  // the still-hovered sprite hears the move twice
    EXPECT_EQ(recorder.log, (Log{"Move:A@6,5", "Move:A@6,5"}));
    recorder.log.clear();
    // Moving onto C logs C's Move, then A's Leave, then C's Enter. The cursor falls back to the
    // engine's 7 because C keeps the default.
    engine.MouseMove({}, 35, 35);
    EXPECT_EQ(recorder.log, (Log{"Move:C@23,23", "Leave:A", "Enter:C"}));
    EXPECT_EQ(engine.GetCurrentCursor(), 7);
    recorder.log.clear();
    // Over no sprite nothing gets a Move; only the Leave is sent, and the hover clears.
    engine.MouseMove({}, 300, 300);
    EXPECT_EQ(recorder.log, (Log{"Leave:C"}));
    EXPECT_EQ(engine.GetHoveredSprite(), nullptr);
    engine.MouseMove({}, 5, 5);
    recorder.log.clear();
    // MouseLeave sends the hovered sprite its Leave and clears the hover.
    engine.MouseLeave();
    EXPECT_EQ(recorder.log, (Log{"Leave:A"}));
    EXPECT_EQ(engine.GetHoveredSprite(), nullptr);
}

TEST_F(SpriteInput, AHoverGroupStaysHoveredAcrossItsChildren) {
    TestSprite* group = Add("G", {100, 100, 200, 200});
    group->HoverGroup = true;
    Add("C1", {0, 0, 10, 10}, group);
    Add("C2", {20, 0, 30, 10}, group);
    // On screen C1 spans (100, 100) to (110, 110) and C2 spans (120, 100) to (130, 110), so (105,
    // 105) and (125, 105) are each (5, 5) in their child. Entering through a child enters G first,
    // then the child.
    engine.MouseMove({}, 105, 105);
    EXPECT_EQ(recorder.log, (Log{"Move:C1@5,5", "Enter:G", "Enter:C1"}));
    recorder.log.clear();
    engine.MouseMove({}, 125, 105);
    // Moving from one child to the other leaves and enters only the children. G keeps its hover
    // and stays the engine's hover group sprite.
    EXPECT_EQ(recorder.log, (Log{"Move:C2@5,5", "Leave:C1", "Enter:C2"}));
    EXPECT_TRUE(group->GetHovered());
    EXPECT_EQ(engine.GetHoverGroupSprite(), group);
    recorder.log.clear();
    // The still-hovered child hears the move twice, and once more through the group's dispatch,
    // which goes to its children first.
    engine.MouseMove({}, 126, 105);
    EXPECT_EQ(recorder.log, (Log{"Move:C2@6,5", "Move:C2@6,5", "Move:C2@6,5"}));
    recorder.log.clear();
    engine.MouseMove({}, 150, 150);  // on the group itself
    // On G's own area, G gets the Move and C2 gets its Leave. G gets no second Enter because it is
    // still hovered.
    EXPECT_EQ(recorder.log, (Log{"Move:G@50,50", "Leave:C2"}));
    recorder.log.clear();
    engine.MouseMove({}, 5, 5);
    // Leaving the group for A sends G its Leave and clears the engine's hover group.
    EXPECT_EQ(recorder.log, (Log{"Move:A@5,5", "Leave:G", "Enter:A"}));
    EXPECT_EQ(engine.GetHoverGroupSprite(), nullptr);

    // A group whose flag went off is forgotten without a leave.
    engine.MouseMove({}, 105, 105);
    group->HoverGroup = false;
    recorder.log.clear();
    // G's flag is cleared while it is hovered. The next move leaves only C1, G keeps its hovered
    // flag, and the engine no longer treats it as the group.
    engine.MouseMove({}, 5, 5);
    EXPECT_EQ(recorder.log, (Log{"Move:A@5,5", "Leave:C1", "Enter:A"}));
    EXPECT_TRUE(group->GetHovered());
    EXPECT_EQ(engine.GetHoverGroupSprite(), nullptr);
}

TEST_F(SpriteInput, FocusMovesWithEnterBeforeExit) {
    a->TabStop = b->TabStop = true;
    a->SetFocus();
    recorder.log.clear();
    // Both sprites have TabStop, so the move logs the new sprite's OnEnter before the old sprite's
    // OnExit.
    b->SetFocus();
    EXPECT_EQ(recorder.log, (Log{"OnEnter:B", "OnExit:A"}));
    EXPECT_EQ(engine.GetFocusedSprite(), b);
    EXPECT_FALSE(a->GetFocused());
    recorder.log.clear();
    // What a focused sprite draws may differ: both sprites of a change take new stamps, so both
    // are repainted; a focus that does not move stamps nothing.
    const int64_t stampA = a->GetStamp(), stampB = b->GetStamp();
    a->SetFocus();
    EXPECT_GT(a->GetStamp(), stampA);
    EXPECT_GT(b->GetStamp(), stampB);
    const int64_t stampC = c->GetStamp(), stampAFocused = a->GetStamp();
    a->SetFocus();  // already focused
    c->SetFocus();  // cannot take the focus
    EXPECT_EQ(a->GetStamp(), stampAFocused);
    EXPECT_EQ(c->GetStamp(), stampC);
    b->SetFocus();
    recorder.log.clear();
    b->SetFocus();  // already focused
    c->SetFocus();  // cannot take the focus
    EXPECT_TRUE(recorder.log.empty());
    // A press focuses before OnMouseDown.
    c->TabStop = true;
    engine.MouseDown(mbLeft, {}, 35, 35);
    EXPECT_EQ(recorder.log, (Log{"OnEnter:C", "OnExit:B", "Down:C@23,23"}));
}

// Taken out of the tree, a sprite (or a sprite under it) keeps no focus, press or hover: keys
// go nowhere, the release reaches nobody, and a later focus leaves one sprite focused.
TEST_F(SpriteInput, ASpriteTakenOutOfTheTreeKeepsNoFocusCaptureOrHover) {
    // Runs once removing D itself and once removing its parent A. Each pass adds a fresh D inside
    // A at (2, 2) to (8, 8) on screen, so (4, 4) hovers and presses D, and TabStop makes the press
    // focus it too.
    for (const bool parentGoes : {false, true}) {
        SCOPED_TRACE(parentGoes ? "its parent taken out" : "taken out itself");
        TestSprite* d = Add("D", {2, 2, 8, 8}, a);
        d->TabStop = b->TabStop = true;
        engine.MouseMove({}, 4, 4);
        engine.MouseDown(mbLeft, {}, 4, 4);
        ASSERT_EQ(engine.GetFocusedSprite(), d);
        ASSERT_EQ(engine.GetCapturedSprite(), d);
        ASSERT_EQ(engine.GetHoveredSprite(), d);

        // Either removal returns ownership of the removed subtree, so D stays alive while its own
        // flags are checked.
        std::unique_ptr<AbstractSprite> out = parentGoes ? engine.GetRoot().RemoveChild(a) : d->RemoveFromParent();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(engine.GetFocusedSprite(), nullptr);
        EXPECT_EQ(engine.GetCapturedSprite(), nullptr);
        EXPECT_EQ(engine.GetHoveredSprite(), nullptr);
        EXPECT_FALSE(d->GetFocused());
        EXPECT_FALSE(d->GetPressed());
        EXPECT_FALSE(d->GetHovered());

        keys.clear();
        recorder.log.clear();
        char key = 'k';
        engine.KeyPress(key);
        // The key press and the release at D's old spot reach no sprite: keys stays empty and D
        // logs no Up.
        engine.MouseUp(mbLeft, {}, 4, 4);
        EXPECT_TRUE(keys.empty()) << testing::PrintToString(keys);
        EXPECT_EQ(std::count(recorder.log.begin(), recorder.log.end(), "Up:D"), 0);
        b->SetFocus();
        EXPECT_EQ(engine.GetFocusedSprite(), b);
        EXPECT_FALSE(d->GetFocused());

        // Put back, it takes the focus again like any other.
        if (parentGoes) {
            // A comes back as an AbstractSprite. It is re-added at the top level, and a takes the
            // pointer that AddSprite returns.
            a = engine.AddSprite(std::unique_ptr<TestSprite>(static_cast<TestSprite*>(out.release())));
        } else {
            a->AddChild(std::move(out));
        }
        d->SetFocus();
        EXPECT_EQ(engine.GetFocusedSprite(), d);
        EXPECT_FALSE(b->GetFocused());
        // Deleting D leaves A childless again, so the next pass can add its own D.
        a->DeleteChild(d);
        b->KillFocus();
    }
}

TEST_F(SpriteInput, KeysGoToTheFocusedSpriteThenTheEngineThenShortCuts) {
    struct Listener {
        Log* log;
        void KeyDown(VSpriteEngine*, uint16_t& key, TShiftState) { log->push_back("OnKeyDown:" + std::to_string(key)); }
        void KeyUp(VSpriteEngine*, uint16_t& key, TShiftState) { log->push_back("OnKeyUp:" + std::to_string(key)); }
        void Press(VSpriteEngine*, char& key) { log->push_back("OnKeyPress:" + std::to_string(int(key))); }
        void Fire(void*, TShortCut s) { log->push_back("ShortCut:" + ShortCutToText(s)); }
    } listener{&keys};
    engine.OnKeyDown = TEngineKeyEvent::Of<&Listener::KeyDown>(&listener);
    engine.OnKeyUp = TEngineKeyEvent::Of<&Listener::KeyUp>(&listener);
    engine.OnKeyPress = TEngineKeyPressEvent::Of<&Listener::Press>(&listener);
    engine.GetShortCutEngine()->AddShortCut(&listener, TextToShortCut("Ctrl+R"),
                                            TShortCutHandler::Of<&Listener::Fire>(&listener));

    // 0x52 is logged as 82. With nothing focused, the engine's OnKeyDown fires and then the Ctrl+R
    // shortcut. Once A is focused, the order is A's KeyDown, the engine's OnKeyDown, then the
    // shortcut. KeyUp and KeyPress reach A and then the engine, with no shortcut, and 'r' logs as
    // 114.
    uint16_t key = 0x52;
    engine.KeyDown(key, {ssCtrl});  // nothing focused
    a->TabStop = true;
    a->SetFocus();
    engine.KeyDown(key, {ssCtrl});
    engine.KeyUp(key, {ssCtrl});
    char press = 'r';
    engine.KeyPress(press);
    EXPECT_EQ(keys, (Log{"OnKeyDown:82", "ShortCut:Ctrl+R", "KeyDown:A:82", "OnKeyDown:82", "ShortCut:Ctrl+R",
                         "KeyUp:A:82", "OnKeyUp:82", "KeyPress:A:114", "OnKeyPress:114"}));
}

TEST_F(SpriteInput, TabMovesFocusAlongTheTabOrder) {
    ITabFocusEngine* tab = engine.GetTabFocusEngine();
    // The groups are added in the order 3, 1, 2, but Tab follows the numbers: A (1), B (2), C (3).
    tab->AddSprite(c, 3);
    tab->AddSprite(a, 1);
    tab->AddSprite(b, 2);
    char key = '\t';
    // Nothing focused: the first Tab sprite, only when it can take the focus.
    engine.KeyPress(key);
    EXPECT_EQ(engine.GetFocusedSprite(), nullptr);
    a->TabStop = b->TabStop = c->TabStop = true;
    engine.KeyPress(key);
    EXPECT_EQ(engine.GetFocusedSprite(), a);
    // An invisible B is skipped, so Tab goes from A straight to C.
    b->SetVisible(false);
    engine.KeyPress(key);
    EXPECT_EQ(engine.GetFocusedSprite(), c);
    b->SetVisible(true);
    engine.KeyPress(key);  // wraps round to the first group
    EXPECT_EQ(engine.GetFocusedSprite(), a);
    // After B's Release, Tab from A skips B again and lands on C.
    b->Release();
    engine.KeyPress(key);
    EXPECT_EQ(engine.GetFocusedSprite(), c);
    // A handler that consumes the key stops the move.
    c->zeroKeyPress = true;
    engine.KeyPress(key);
    // With zeroKeyPress set, the key comes back zeroed and the focus stays on C.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(engine.GetFocusedSprite(), c);
    c->zeroKeyPress = false;
    // The only sprite that can take the focus is the focused one: nothing changes.
    a->SetEnabled(false);
    recorder.log.clear();
    key = '\t';
    engine.KeyPress(key);
    EXPECT_EQ(engine.GetFocusedSprite(), c);
    // Tab landing back on the sprite that is already focused sends no OnEnter or OnExit.
    EXPECT_TRUE(recorder.log.empty());
}

}  // namespace
}  // namespace morvek
