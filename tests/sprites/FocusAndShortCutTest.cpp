/*
 * Checks two input helpers and a rectangle test. The tab-focus engine keeps sprites in numbered
 * groups, visits them in ascending group order and wraps round, and asks a callback whether each
 * candidate may take focus. The fixture renders the groups as "group:names " strings so layouts
 * can be compared. The shortcut engine keeps target entries under each shortcut code, and Trigger
 * calls their handlers in the order they were added. Tests also cover handlers that remove entries
 * or destroy the engine during dispatch, engines hooked into the application's shortcut handler,
 * and PtInRect leaving out the right and bottom edges.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sprites/RectUtil.h"
#include "sprites/ShortCutEngine.h"
#include "sprites/TabFocusEngine.h"

namespace morvek {
namespace {

// Test sprite: the name makes orders readable, and focusable is what CanFocusItem answers, so a
// test can make any sprite refuse focus between calls.
struct Item : VObject {
    explicit Item(std::string n) : name(std::move(n)) {}
    std::string name;
    bool focusable = true;
};

// Focus predicate handed to the engine; the context argument is the fixture's nullptr and is
// ignored. The cast holds only because every sprite registered in these tests is an Item.
bool CanFocusItem(void*, VObject* sprite) { return static_cast<Item*>(sprite)->focusable; }

class TabOrder : public ::testing::Test {
protected:
    Item a{"a"}, b{"b"}, c{"c"}, d{"d"};
    VTabFocusEngine tab{&CanFocusItem, nullptr};

    // Renders the groups in the engine's order: group 1 holding b and group 3 holding c give "1:b
    // 3:c ", and an empty engine gives "".
    std::string Names() const {
        std::string out;
        for (const auto& group : tab.GetGroups()) {
            out += std::to_string(group.Group) + ":";
            for (VObject* s : group.Sprites) out += static_cast<Item*>(s)->name;
            out += " ";
        }
        return out;
    }
    // Name of the sprite the engine would focus after current, or "nil" when it returns nullptr.
    std::string Next(VObject* current) const {
        VObject* next = tab.NextSprite(current);
        return next == nullptr ? "nil" : static_cast<Item*>(next)->name;
    }
};

TEST_F(TabOrder, GroupsAreVisitedInAscendingOrderAndWrap) {
    tab.AddSprite(&a, 5);
    tab.AddSprite(&b, 1);
    tab.AddSprite(&c, 3);
    EXPECT_EQ(Names(), "1:b 3:c 5:a ");
    EXPECT_EQ(Next(&b), "c");
    EXPECT_EQ(Next(&c), "a");
    EXPECT_EQ(Next(&a), "b");
}

TEST_F(TabOrder, AddingMovesASpriteAndDropsAnEmptiedGroup) {
    tab.AddSprite(&a, 2);
    tab.AddSprite(&b, 4);
    // Moving a into group 4 appends it after b, so the returned position is 1, and group 2, now
    // empty, drops out of Names.
    EXPECT_EQ(tab.AddSprite(&a, 4), 1);
    EXPECT_EQ(Names(), "4:ba ");
    tab.AddSprite(&c, 4);
    tab.AddSprite(&d, 2);
    tab.AddSprite(&c, 2);  // group 4 keeps b and a
    // d entered group 2 before c moved there, so c lands after it as "dc".
    EXPECT_EQ(Names(), "2:dc 4:ba ");
}

TEST_F(TabOrder, IndexPlacesWithinTheGroup) {
    const struct {
        int32_t index;
        int32_t position;
        const char* order;
    } cases[] = {{0, 0, "1:dab "}, {1, 1, "1:adb "}, {2, 2, "1:abd "}, {-1, 2, "1:abd "}, {7, 2, "1:abd "}};
    for (const auto& c : cases) {
        // Each round starts from the same order; removing a sprite that is not registered does
        // nothing, so the first pass is safe on the empty fixture.
        tab.RemoveSprite(&a);
        tab.RemoveSprite(&b);
        tab.RemoveSprite(&d);
        tab.AddSprite(&a, 1);
        tab.AddSprite(&b, 1);
        EXPECT_EQ(tab.AddSprite(&d, 1, c.index), c.position) << c.index;
        EXPECT_EQ(Names(), c.order) << c.index;
    }
}

TEST_F(TabOrder, NextSkipsWhatCannotFocusAndGivesUpAfterOnePass) {
    EXPECT_EQ(Next(&a), "nil");  // no groups
    tab.AddSprite(&a, 1);
    tab.AddSprite(&b, 1);
    tab.AddSprite(&c, 2);
    a.focusable = false;
    // Not in the order: the very first sprite, unasked.
    EXPECT_EQ(Next(nullptr), "a");
    EXPECT_EQ(Next(&d), "a");
    b.focusable = false;
    EXPECT_EQ(Next(&c), "nil");  // a and b refuse, then c comes round
    c.focusable = false;
    // With all three refusing, the search from a makes one full pass and returns nullptr instead
    // of looping.
    EXPECT_EQ(Next(&a), "nil");
    b.focusable = true;
    // From c the search wraps to a, which refuses, then to b, which now accepts.
    EXPECT_EQ(Next(&c), "b");
}

TEST_F(TabOrder, RemovingUnknownSpritesDoesNothing) {
    // Removing from an empty engine, or removing b, which was never added, leaves the groups
    // untouched; removing the last sprite drops its group too.
    tab.RemoveSprite(&a);
    tab.AddSprite(&a, 1);
    tab.RemoveSprite(&b);
    EXPECT_EQ(Names(), "1:a ");
    tab.RemoveSprite(&a);
    EXPECT_EQ(Names(), "");
    EXPECT_FALSE(tab.IsRegistered(&a));
}

// Shortcut target that logs "name:code" for each call and adds "?" when the engine passes a target
// other than this; FreeEngine and RemoveOther let a handler destroy or edit the engine during
// Trigger.
struct Target {
    explicit Target(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void Fire(void* target, TShortCut shortCut) {
        log->push_back(name + ":" + std::to_string(shortCut) + (target == this ? "" : "?"));
    }
    std::string name;
    std::vector<std::string>* log;
    VShortCutEngine* toFree = nullptr;
    std::unique_ptr<VShortCutEngine>* owner = nullptr;
    void FreeEngine(void*, TShortCut) {
        log->push_back(name + ":free");
        owner->reset();
    }
    void RemoveOther(void*, TShortCut) {
        log->push_back(name + ":remove");
        toFree->RemoveTarget(other);
    }
    void* other = nullptr;
};

class ShortCuts : public ::testing::Test {
protected:
    std::vector<std::string> log;
    Target one{"one", &log}, two{"two", &log};
    VShortCutEngine engine;
    const TShortCut ctrlR = TextToShortCut("Ctrl+R");

    // Registers t under s with Fire bound to t, so the log shows which entry ran.
    void Add(Target& t, TShortCut s) { engine.AddShortCut(&t, s, TShortCutHandler::Of<&Target::Fire>(&t)); }
};

TEST_F(ShortCuts, EveryTargetUnderAShortCutRunsUntilRemoved) {
    Add(one, ctrlR);
    Add(two, ctrlR);
    engine.Trigger(ctrlR);
    // 16466 is 0x4052, the code the interface test expects for Ctrl with key 0x52; both targets
    // run, in the order they were added.
    EXPECT_EQ(log, (std::vector<std::string>{"one:16466", "two:16466"}));
    engine.RemoveTarget(&one);
    log.clear();
    engine.Trigger(ctrlR);
    EXPECT_EQ(log, (std::vector<std::string>{"two:16466"}));
    EXPECT_EQ(engine.TargetCount(&one), 0);
    engine.RemoveTarget(&one);  // unknown now: nothing
    // Removing a shortcut from a target with no entries is also a no-op and leaves two's entry in
    // place.
    engine.RemoveShortCut(&one, ctrlR);
    EXPECT_EQ(engine.TargetCount(&two), 1);
}

TEST_F(ShortCuts, CountsFollowEntries) {
    Add(one, ctrlR);
    Add(one, TextToShortCut("F5"));
    Add(one, TextToShortCut("Alt+X"));
    EXPECT_EQ(engine.TargetCount(&one), 3);
    engine.RemoveShortCut(&one, TextToShortCut("F5"));
    EXPECT_EQ(engine.TargetCount(&one), 2);
    Add(one, ctrlR);  // a second entry of one target under one shortcut
    engine.Trigger(ctrlR);
    EXPECT_EQ(log, (std::vector<std::string>{"one:16466", "one:16466"}));
    // The count falls from 3 to 1, so one removal takes every entry of this target under Ctrl+R,
    // not just one.
    engine.RemoveShortCut(&one, ctrlR);
    EXPECT_EQ(engine.TargetCount(&one), 1);
    engine.RemoveShortCut(&one, TextToShortCut("Alt+X"));
    EXPECT_EQ(engine.TargetCount(&one), 0);
    // With no entries left, Trigger adds nothing to the two lines already logged.
    engine.Trigger(ctrlR);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(ShortCuts, HandlersMayRemoveEntriesOrFreeTheEngine) {
    one.toFree = &engine;
    one.other = &two;
    engine.AddShortCut(&one, ctrlR, TShortCutHandler::Of<&Target::RemoveOther>(&one));
    Add(two, ctrlR);
    // one's handler removes two while Trigger is walking the Ctrl+R entries, and two's handler
    // then does not run.
    engine.Trigger(ctrlR);
    EXPECT_EQ(log, (std::vector<std::string>{"one:remove"}));

    log.clear();
    auto owned = std::make_unique<VShortCutEngine>();
    two.owner = &owned;
    owned->AddShortCut(&two, ctrlR, TShortCutHandler::Of<&Target::FreeEngine>(&two));
    owned->AddShortCut(&one, ctrlR, TShortCutHandler::Of<&Target::Fire>(&one));
    // two's handler destroys the engine inside Trigger; dispatch stops there, so one's Fire never
    // runs and the pointer is null afterwards.
    owned->Trigger(ctrlR);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"two:free"}));
}

TEST_F(ShortCuts, AHookedEngineFiresThroughTheApplicationAndUnhooks) {
    {
        // Passing true hooks this engine to platform::ApplicationShortCut, as the calls below
        // show.
        VShortCutEngine hooked(true);
        hooked.AddShortCut(&one, ctrlR, TShortCutHandler::Of<&Target::Fire>(&one));
        EXPECT_FALSE(platform::ApplicationShortCut(0x52, {ssCtrl}));   // Handled stays false
        EXPECT_FALSE(platform::ApplicationShortCut(0x152, {ssCtrl}));  // no shortcut: nothing fires
        EXPECT_EQ(log, (std::vector<std::string>{"one:16466"}));
        // The unhooked engine of a screen sees nothing through the application.
        Add(two, ctrlR);
        platform::ApplicationShortCut(0x52, {ssCtrl});
        EXPECT_EQ(log.size(), 2u);
    }
    // Destroying the hooked engine clears the application handler, so the later call fires
    // nothing.
    EXPECT_FALSE(platform::GetApplicationShortCutHandler());
    platform::ApplicationShortCut(0x52, {ssCtrl});
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(ShortCuts, AnEngineDestroyedLateLeavesALaterHookInPlace) {
    auto first = std::make_unique<VShortCutEngine>(true);
    VShortCutEngine second(true);
    second.AddShortCut(&two, ctrlR, TShortCutHandler::Of<&Target::Fire>(&two));
    // Destroying the engine that hooked itself first must not clear second's later hook, so Ctrl+R
    // still reaches two.
    first.reset();
    platform::ApplicationShortCut(0x52, {ssCtrl});
    EXPECT_EQ(log, (std::vector<std::string>{"two:16466"}));
}

TEST_F(ShortCuts, InterfaceAnswersTheClassLibraryRoutines) {
    IShortCutEngine& api = engine;
    // Text parsing ignores case, and formatting writes the modifiers in the order Shift, Ctrl,
    // Alt.
    EXPECT_EQ(api.ShortCut(0x52, {ssCtrl}), 0x4052);
    EXPECT_EQ(api.TextToShortCut("ctrl+r"), 0x4052);
    EXPECT_EQ(api.ShortCutToText(0xE044), "Shift+Ctrl+Alt+D");
}

TEST(RectUtil, PointInRectExcludesRightAndBottom) {
    // r covers x 10 to 29 and y 20 to 39: points at x 30 or y 40 are outside, as are points just
    // to the left or just above.
    const TRect r{10, 20, 30, 40};
    const struct {
        TPoint p;
        bool inside;
    } cases[] = {{{10, 20}, true},  {{29, 39}, true}, {{30, 25}, false},
                 {{15, 40}, false}, {{9, 25}, false}, {{15, 19}, false}};
    for (const auto& c : cases) EXPECT_EQ(VRectUtil::PtInRect(r, c.p), c.inside) << c.p.X << "," << c.p.Y;
}

}  // namespace
}  // namespace morvek
