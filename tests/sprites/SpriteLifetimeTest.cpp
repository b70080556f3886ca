/*
 * Checks that a sprite, or the whole engine, can be freed from inside its own mouse, focus and
 * hover handlers, its update or an animation's finish. Afterwards the engine must hold no focus,
 * capture, hover, hover group, Tab entry or shortcut for it. Most tests free a sprite through
 * LoggingFreer and confirm through the weak pointer from Alive() that it died. They then run
 * Afterwards, so that any dangling reference is touched under the address sanitizer. The last
 * tests cover how an engine with Tab and shortcut entries is destroyed, and TLifeWatch objects
 * nested on one TLifeWatched.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sprites/Sprites.h"
#include "tests/sprites/SpriteTestSupport.h"

namespace morvek {
namespace {

using test::Log;
using test::Recorder;
using test::TestSprite;

// Frees the sprite that fires the event it is attached to, straight through its list.
struct LoggingFreer {
    Log* log;
    // The name is logged first, because removing the sprite from its owner list destroys it, as
    // the expired weak pointers show, and s must not be touched after Remove.
    void Free(AbstractSprite* s) {
        log->push_back("free:" + s->GetName());
        s->GetOwnerList()->Remove(s);
    }
    void FreeOnMouse(AbstractSprite* s, TMouseButton, TShiftState, int32_t, int32_t) { Free(s); }
    void FreeOnMove(AbstractSprite* s, TShiftState, int32_t, int32_t) { Free(s); }
    void FreeFinished() { Free(target); }
    AbstractSprite* target = nullptr;
    std::unique_ptr<VSpriteEngine>* engine = nullptr;
    // Resets the test's own unique_ptr, destroying the engine while its dispatch is still on the
    // stack.
    void FreeEngine(AbstractSprite*) {
        log->push_back("free engine");
        engine->reset();
    }
};

class FreeingUpdate : public TestSprite {
public:
    using TestSprite::TestSprite;
    bool freeSelf = false;
    void Update(int32_t elapsedMs) override {
        TestSprite::Update(elapsedMs);
        // Runs the base Update before removing itself, so the free happens inside the engine's own
        // tick.
        if (freeSelf) GetOwnerList()->Remove(this);
    }
};

class Lifetime : public ::testing::Test {
protected:
    // S is added on top, and U is inserted at index 0 beneath it with the same rectangle. Every
    // test point (5, 5) hits S first and reaches U only once S is gone.
    void SetUp() override {
        freer.log = &recorder.log;
        auto s = std::make_unique<TestSprite>("S", TRect{0, 0, 20, 20}, &recorder.log);
        recorder.Attach(*s);
        sprite = engine.AddSprite(std::move(s));
        under = engine.InsertSprite(0, std::make_unique<TestSprite>("U", TRect{0, 0, 20, 20}, &recorder.log));
        recorder.Attach(*under);
        // This weak pointer expires when S is destroyed, which lets tests see the free without
        // touching S.
        alive = sprite->Alive();
    }
    // Input and ticks after the free touch nothing freed (ASan would tell).
    void Afterwards() {
        engine.MouseMove({}, 5, 5);
        engine.MouseDown(mbLeft, {}, 5, 5);
        engine.MouseUp(mbLeft, {}, 5, 5);
        uint16_t key = 9;
        engine.KeyDown(key, {});
        engine.KeyUp(key, {});
        char press = '\t';
        // A '\t' press drives the Tab focus move, so a freed sprite left in the Tab order would be
        // reached here.
        engine.KeyPress(press);
        engine.Tick(16);
    }

    // recorder is declared before engine, so it is destroyed after it. Its log therefore outlives
    // the sprites that write into it.
    Recorder recorder;
    LoggingFreer freer;
    VSpriteEngine engine;
    TestSprite* sprite = nullptr;
    TestSprite* under = nullptr;
    std::weak_ptr<void> alive;
};

TEST_F(Lifetime, FreedInOnMouseUpNeitherClicksNorStaysCaptured) {
    sprite->OnMouseUp = TSpriteMouseEvent::Of<&LoggingFreer::FreeOnMouse>(&freer);
    engine.MouseDown(mbLeft, {}, 5, 5);
    engine.MouseUp(mbLeft, {}, 5, 5);
    EXPECT_TRUE(alive.expired());
    // S's log ends at the free, with no Click: once OnMouseUp frees S, the engine sends it nothing
    // more and clears the capture.
    EXPECT_EQ(recorder.log, (Log{"Down:S@5,5", "free:S"}));
    EXPECT_EQ(engine.GetCapturedSprite(), nullptr);
    Afterwards();
}

TEST_F(Lifetime, FreedInOnClick) {
    sprite->OnClick = TSpriteNotifyEvent::Of<&LoggingFreer::Free>(&freer);
    sprite->TabStop = true;
    // The move hovers S and, with TabStop, the press focuses it. Freeing S in OnClick must clear
    // both and drop its one-entry Tab group.
    engine.GetTabFocusEngine()->AddSprite(sprite, 1);
    engine.MouseMove({}, 5, 5);
    engine.MouseDown(mbLeft, {}, 5, 5);
    engine.MouseUp(mbLeft, {}, 5, 5);
    EXPECT_TRUE(alive.expired());
    EXPECT_EQ(engine.GetFocusedSprite(), nullptr);
    EXPECT_EQ(engine.GetHoveredSprite(), nullptr);
    EXPECT_EQ(engine.TabFocusEngine().GetGroups().size(), 0u);
    Afterwards();
}

TEST_F(Lifetime, FreedInOnMouseDownOrOnEnterCapturesNothing) {
    sprite->OnMouseDown = TSpriteMouseEvent::Of<&LoggingFreer::FreeOnMouse>(&freer);
    engine.MouseDown(mbLeft, {}, 5, 5);
    EXPECT_TRUE(alive.expired());
    EXPECT_EQ(engine.GetCapturedSprite(), nullptr);
    EXPECT_FALSE(under->GetPressed());  // the press does not fall through to the sprite below
    Afterwards();

    // S is already gone. TabStop makes the press focus U, and U's OnEnter, sent before
    // OnMouseDown, frees it, so there is no sprite left to capture.
    under->TabStop = true;
    under->OnEnter = TSpriteNotifyEvent::Of<&LoggingFreer::Free>(&freer);
    engine.MouseDown(mbLeft, {}, 5, 5);
    EXPECT_EQ(engine.GetSprites().Count(), 0);
    EXPECT_EQ(engine.GetCapturedSprite(), nullptr);
    EXPECT_EQ(engine.GetFocusedSprite(), nullptr);
    Afterwards();
}

TEST_F(Lifetime, FreedInOnMouseMoveOrOnMouseEnterIsNotHovered) {
    sprite->OnMouseEnter = TSpriteNotifyEvent::Of<&LoggingFreer::Free>(&freer);
    engine.MouseMove({}, 5, 5);
    EXPECT_TRUE(alive.expired());
    EXPECT_EQ(engine.GetHoveredSprite(), nullptr);
    Afterwards();
    // Only U is left. Freeing it in OnMouseMove, which comes before the Enter, leaves nothing
    // hovered.
    under->OnMouseMove = TSpriteMouseMoveEvent::Of<&LoggingFreer::FreeOnMove>(&freer);
    engine.MouseMove({}, 6, 6);
    EXPECT_EQ(engine.GetSprites().Count(), 0);
    EXPECT_EQ(engine.GetHoveredSprite(), nullptr);
    Afterwards();
}

TEST_F(Lifetime, FreedInItsOwnUpdateOrAnimationFinish) {
    auto* self = engine.AddSprite(std::make_unique<FreeingUpdate>("F", TRect{0, 0, 5, 5}));
    auto* child = self->AddChild(std::make_unique<TestSprite>("FC", TRect{0, 0, 5, 5}));
    const std::weak_ptr<void> childAlive = child->Alive();
    self->freeSelf = true;
    engine.Tick(1);
    EXPECT_TRUE(childAlive.expired());
    // The first tick frees F together with its child FC, leaving S and U.
    EXPECT_EQ(engine.GetSprites().Count(), 2);

    // The first animation frees S from OnFinish while it still has a Next and a second animation
    // queued behind it. Afterwards then checks that nothing comes back to S.
    auto animation = std::make_unique<AbstractAnimation>();
    animation->OnFinish = Method<void()>::Of<&LoggingFreer::FreeFinished>(&freer);
    animation->Next = std::make_unique<AbstractAnimation>();
    freer.target = sprite;
    sprite->AddAnimation(std::move(animation));
    sprite->AddAnimation(std::make_unique<AbstractAnimation>());
    engine.Tick(1);
    EXPECT_TRUE(alive.expired());
    Afterwards();
}

TEST_F(Lifetime, AHandlerMayFreeTheWholeEngine) {
    // The test owns this engine, so FreeEngine can reset it from OnClick and then from
    // OnMouseEnter. owned reads null after each.
    auto owned = std::make_unique<VSpriteEngine>();
    freer.engine = &owned;
    auto* s = owned->AddSprite(std::make_unique<TestSprite>("S", TRect{0, 0, 20, 20}));
    s->OnClick = TSpriteNotifyEvent::Of<&LoggingFreer::FreeEngine>(&freer);
    owned->MouseDown(mbLeft, {}, 5, 5);
    owned->MouseUp(mbLeft, {}, 5, 5);
    EXPECT_EQ(owned, nullptr);

    owned = std::make_unique<VSpriteEngine>();
    auto* t = owned->AddSprite(std::make_unique<TestSprite>("T", TRect{0, 0, 20, 20}));
    t->OnMouseEnter = TSpriteNotifyEvent::Of<&LoggingFreer::FreeEngine>(&freer);
    owned->MouseMove({}, 5, 5);
    EXPECT_EQ(owned, nullptr);
}

TEST_F(Lifetime, ADestroyedDetachedSpriteLeavesNoReferenceBehind) {
    sprite->TabStop = true;
    sprite->HoverGroup = true;
    engine.GetTabFocusEngine()->AddSprite(sprite, 1);
    struct Fire {
        int count = 0;
        void Hit(void*, TShortCut) { ++count; }
    } fire;
    engine.GetShortCutEngine()->AddShortCut(sprite, TextToShortCut("Ctrl+R"), TShortCutHandler::Of<&Fire::Hit>(&fire));
    sprite->SetFocus();
    engine.MouseMove({}, 5, 5);
    engine.MouseDown(mbLeft, {}, 5, 5);
    ASSERT_EQ(engine.GetFocusedSprite(), sprite);
    ASSERT_EQ(engine.GetHoveredSprite(), sprite);
    ASSERT_EQ(engine.GetCapturedSprite(), sprite);
    ASSERT_EQ(engine.GetHoverGroupSprite(), sprite);

    std::unique_ptr<AbstractSprite> detached = sprite->RemoveFromParent();
    // Detaching forgets focus, capture and hover; the Tab order and the shortcuts keep it until
    // the destruction clears them.
    EXPECT_EQ(engine.GetFocusedSprite(), nullptr);
    EXPECT_EQ(engine.TabFocusEngine().GetGroups().size(), 1u);
    detached.reset();
    EXPECT_EQ(engine.GetFocusedSprite(), nullptr);
    EXPECT_EQ(engine.GetHoveredSprite(), nullptr);
    EXPECT_EQ(engine.GetCapturedSprite(), nullptr);
    EXPECT_EQ(engine.GetHoverGroupSprite(), nullptr);
    EXPECT_EQ(engine.ShortCutEngine().TargetCount(sprite), 0);
    EXPECT_TRUE(engine.TabFocusEngine().GetGroups().empty());
    // The shortcut was registered with S as its target and was removed when S was destroyed, so
    // Ctrl+R leaves fire.count at 0.
    uint16_t key = 0x52;
    engine.KeyDown(key, {ssCtrl});
    EXPECT_EQ(fire.count, 0);
    Afterwards();
}

// The engine owns a sprite that has a Tab entry, a shortcut and a child carrying an animation.
// Resetting the engine frees those sprites while its Tab and shortcut engines still exist.
TEST(SpriteLifetime, AnEngineFreesItsSpritesBeforeItsTabAndShortCutEngines) {
    auto engine = std::make_unique<VSpriteEngine>();
    auto* s = engine->AddSprite(std::make_unique<AbstractSprite>());
    engine->GetTabFocusEngine()->AddSprite(s, 1);
    engine->GetShortCutEngine()->AddShortCut(s, 0x4052, {});
    s->AddChild(std::make_unique<AbstractSprite>())->AddAnimation(std::make_unique<AbstractAnimation>());
    engine.reset();  // ASan: nothing reached after it was freed
    // A sprite outlives every engine.
    AbstractSprite loose;
    loose.AddChild(std::make_unique<AbstractSprite>());
}

}  // namespace
}  // namespace morvek

namespace morvek {
namespace {

// A watch destroyed early unlinks itself, so the later reset reaches only outer and second, and
// both report Gone. On kept, watches a and b come and go before c, and c still reports the object
// alive.
TEST(LifeWatch, NestedWatchesAllSeeTheDeathAndUnlinkInOrder) {
    auto watched = std::make_unique<TLifeWatched>();
    {
        const TLifeWatch outer(*watched);
        {
            const TLifeWatch inner(*watched);
            EXPECT_FALSE(inner.Gone());
        }
        const TLifeWatch second(*watched);
        watched.reset();
        EXPECT_TRUE(outer.Gone());
        EXPECT_TRUE(second.Gone());
    }
    TLifeWatched kept;
    { const TLifeWatch a(kept), b(kept); }
    const TLifeWatch c(kept);
    EXPECT_FALSE(c.Gone());
}

}  // namespace
}  // namespace morvek
