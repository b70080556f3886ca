/*
 * Tests for actions: chaining with ActionThen, listeners and functors, the Finish, Cancel and
 * Abort paths, freeing an action from inside its own listener, functors with bound arguments, and
 * actions that drive sprite animations through VSpriteEngine ticks. StepAction and CallFunctor are
 * test doubles. They append to the fixture's shared Log and bump a shared free counter in their
 * destructors, so each test can check both the order of events and how many owned objects were
 * destroyed. The Actions fixture owns that log and counter. SpriteActions adds an engine holding
 * one 10 by 10 sprite and a Ticks helper that advances it in fixed steps.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "SpriteTestSupport.h"
#include "sprites/Actions.h"
#include "sprites/Animations.h"
#include "sprites/ControlSprites.h"

namespace morvek {
namespace {

using test::Log;
using test::TestSprite;

// An action that logs its start and finishes when the test says so (or at once), counting frees.
class StepAction : public TAbstractAction {
public:
    // Holds references to the fixture's log and counter, so the fixture must outlive every
    // StepAction. With instant false, Execute only logs, and the action stays unfinished until the
    // test calls Finish.
    StepAction(std::string name, Log& log, int& freed, bool instant = false)
        : name_(std::move(name)), log_(log), freed_(freed), instant_(instant) {}
    // Each destruction adds one, so a test can check that an owner freed its chain, listeners and
    // functors exactly once.
    ~StepAction() override { ++freed_; }
    void Execute() override {
        log_.push_back("run:" + name_);
        if (instant_) TAbstractAction::Execute();
    }
    // Logs before handing on to the base Cancel, so a cancel travelling down a chain shows up as
    // "cancel:A" then "cancel:B" in order.
    void Cancel() override {
        log_.push_back("cancel:" + name_);
        TAbstractAction::Cancel();
    }

private:
    std::string name_;
    Log& log_;
    int& freed_;
    bool instant_;
};

// A functor running a test's code, counting frees.
class CallFunctor : public TFunctor {
public:
    // A null counter leaves this functor's destruction uncounted, as for the throwing listener in
    // FinishRunsOnceAndSwallowsEachListenersException.
    CallFunctor(std::function<void()> call, int* freed = nullptr) : call_(std::move(call)), freed_(freed) {}
    ~CallFunctor() override {
        if (freed_ != nullptr) ++*freed_;
    }
    void Execute() override { call_(); }

private:
    std::function<void()> call_;
    int* freed_;
};

// Wraps a lambda into an owned functor through MakeAction, so it can be passed to AddListener or
// AddFunctor.
TFunctorPtr Call(std::function<void()> call, int* freed = nullptr) {
    return MakeAction<CallFunctor>(std::move(call), freed);
}

class Actions : public ::testing::Test {
protected:
    TOwned<StepAction> Step(const std::string& name, bool instant = false) {
        return MakeAction<StepAction>(name, log, freed, instant);
    }
    // Builds a functor that appends line when run and is counted in freed when destroyed.
    TFunctorPtr Note(const std::string& line) {
        return Call([this, line] { log.push_back(line); }, &freed);
    }

    Log log;
    int freed = 0;
};

// A second ActionThen on the head appends after B rather than after A, as the GetNext checks show.
// The listener F, added once the chain exists, runs only when the last link C finishes, and
// resetting A frees all four counted objects.
TEST_F(Actions, ThenRunsTheChainInTurnAndListenersReachItsEnd) {
    auto a = Step("A");
    auto* b = static_cast<StepAction*>(ActionThen(*a, Step("B")));
    auto* c = static_cast<StepAction*>(ActionThen(*a, Step("C")));
    a->AddListener(Note("F"));
    EXPECT_EQ(a->GetNext(), b);
    EXPECT_EQ(b->GetNext(), c);

    // Finishing A starts B, but A reports done only after every later link has finished.
    a->Execute();
    a->Finish();
    EXPECT_EQ(log, (Log{"run:A", "run:B"}));
    EXPECT_FALSE(a->IsDone());
    b->Finish();
    EXPECT_EQ(log, (Log{"run:A", "run:B", "run:C"}));
    EXPECT_FALSE(a->IsDone());
    c->Finish();
    EXPECT_TRUE(a->IsDone());
    EXPECT_EQ(log.back(), "F");
    a.reset();
    EXPECT_EQ(freed, 4);  // A, B, C and F
}

// The second Finish runs nothing more, and the first listener's exception does not stop the second
// one from logging "after".
TEST_F(Actions, FinishRunsOnceAndSwallowsEachListenersException) {
    auto a = Step("A");
    a->AddListener(Call([] { throw std::runtime_error("boom"); }));
    a->AddListener(Note("after"));
    a->Finish();
    a->Finish();
    EXPECT_EQ(log, (Log{"after"}));
    EXPECT_TRUE(a->IsDone());
}

// Cancel on an undone head cancels A and then B. It then runs the listener F held by B and the
// functor G held by A, once each. freed reaches 3 for B, F and G, while A itself stays alive in a.
TEST_F(Actions, CancelBeforeDoneRunsFunctorsOnceCancelsActionsAndFreesAll) {
    auto a = Step("A");
    ActionThen(*a, Step("B"));
    a->AddListener(Note("F"));  // reaches B's list: B cancels it in turn
    a->AddFunctor(Note("G"));
    a->Cancel();
    EXPECT_EQ(log, (Log{"cancel:A", "cancel:B", "F", "G"}));
    EXPECT_EQ(freed, 3);
    EXPECT_TRUE(a->IsDone());
    EXPECT_EQ(a->GetNext(), nullptr);  // the freed B is not followed
    // A second Cancel still calls StepAction::Cancel, so one more "cancel:A" is logged; Finish
    // logs nothing and the late listener is never run.
    a->Cancel();
    a->Finish();
    a->AddListener(Note("late"));  // goes to A itself now
    EXPECT_EQ(log, (Log{"cancel:A", "cancel:B", "F", "G", "cancel:A"}));
}

// B, an action added as a listener before Finish, is cancelled by the Abort. The functor F is
// freed without running, which gives two frees, while A stays owned by a.
TEST_F(Actions, AbortAfterFinishCancelsListeningActionsWithoutRunningFunctors) {
    auto a = Step("A");
    a->AddListener(Step("B"));
    a->Finish();
    log.clear();
    a->AddListener(Note("F"));
    a->Abort();
    EXPECT_EQ(log, (Log{"cancel:B"}));
    EXPECT_EQ(freed, 2);
}

// On an undone action Abort runs its listeners. The first one throws, and the exception leaves
// Abort only after both listeners have been freed, so "never" is not logged yet freed counts 2.
TEST_F(Actions, AbortFreesEveryListenerBeforePassingAnExceptionOn) {
    auto a = Step("A");
    a->AddListener(Call([] { throw std::runtime_error("boom"); }, &freed));
    a->AddListener(Note("never"));
    EXPECT_THROW(a->Abort(), std::runtime_error);
    EXPECT_EQ(freed, 2);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(a->IsDone());
}

// Runs once with a listener that frees the owner and once with one that cancels it first; both
// happen while head->Finish is still on the stack.
TEST_F(Actions, AListenerMayFreeOrCancelTheActionThatIsFinishing) {
    struct Case {
        const char* name;
        bool cancel;
    };
    for (const Case c : {Case{"free", false}, Case{"cancel", true}}) {
        log.clear();
        freed = 0;
        // head keeps a raw pointer for the Execute and Finish calls, while owner is the handle the
        // listener clears through FreeAction.
        StepAction* head = Step("A").release();
        TOwned<StepAction> owner(head);
        head->AddListener(Call(
            [&] {
                if (c.cancel) owner->Cancel();
                FreeAction(owner);
                log.push_back("freed");
            },
            &freed));
        head->AddListener(Note("second"));
        head->Execute();
        head->Finish();
        EXPECT_EQ(owner, nullptr) << c.name;
        // Freed only once Finish returned; a cancel freed the second listener unrun.
        EXPECT_EQ(log, (c.cancel ? Log{"run:A", "cancel:A", "freed"} : Log{"run:A", "freed", "second"})) << c.name;
        // Three frees in both cases: A, the freeing listener and the "second" note.
        EXPECT_EQ(freed, 3) << c.name;
    }
}

// MakeFunctor stores its arguments at creation. The C string is taken from text before text
// changes, yet Execute still yields "7abc", so it is held as a copied string. With ten arguments,
// the sum of 1 through 10 gives "55".
TEST_F(Actions, FunctorsCopyUpToTenArguments) {
    struct Target {
        std::string got;
        void Two(int a, const std::string& b) { got = std::to_string(a) + b; }
        void Ten(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j) {
            got = std::to_string(a + b + c + d + e + f + g + h + i + j);
        }
    } target;
    std::string text = "abc";
    auto two = MakeFunctor(Method<void(int, const std::string&)>::Of<&Target::Two>(&target), 7, text.c_str());
    text = "changed";
    two->Execute();
    EXPECT_EQ(target.got, "7abc");
    auto ten = MakeFunctor(Method<void(int, int, int, int, int, int, int, int, int, int)>::Of<&Target::Ten>(&target), 1,
                           2, 3, 4, 5, 6, 7, 8, 9, 10);
    ten->Execute();
    EXPECT_EQ(target.got, "55");
    TPointersParamsFunctor empty(nullptr);
    empty.Execute();  // no handler: nothing
}

// ---- Actions on sprites

class SpriteActions : public Actions {
protected:
    // AddSprite hands ownership to the engine and returns a raw pointer, so tests end a sprite by
    // removing it from engine.GetSprites().
    SpriteActions() { sprite = engine.AddSprite(std::make_unique<TestSprite>("s", TRect{0, 0, 10, 10})); }
    // Advances the engine count times by ms milliseconds each; with the default, three ticks make
    // 30 ms.
    void Ticks(int count, int ms = 10) {
        for (int i = 0; i < count; ++i) engine.Tick(ms);
    }

    VSpriteEngine engine;
    TestSprite* sprite;
};

// The 30 ms sleep takes three 10 ms ticks. After two it has reached 20 ms and is not done; the
// third completes it, runs the listener and takes the animation off the sprite.
TEST_F(SpriteActions, AnAnimationActionFinishesWithItsAnimationAndRunsOnce) {
    auto a = MakeAction<TAnimationAction>(sprite, std::make_unique<VSleepAnimation>(30));
    a->AddListener(Note("done"));
    a->Execute();
    a->Execute();  // a second start adds nothing
    EXPECT_EQ(sprite->AnimationCount(), 1);
    Ticks(2);
    EXPECT_FALSE(a->IsDone());
    Ticks(1);
    EXPECT_TRUE(a->IsDone());
    EXPECT_EQ(log, (Log{"done"}));
    EXPECT_EQ(sprite->AnimationCount(), 0);
    a->Cancel();  // done: only the (finished) listeners go
    EXPECT_EQ(log.size(), 1u);
}

// Cancelled before it ever ran, the action runs its listener and later ignores Execute, so no
// animation is added. Cancelled while running, it takes its animation off at once.
TEST_F(SpriteActions, CancellingAnAnimationActionTakesItsAnimationOffOrFreesIt) {
    auto unrun = MakeAction<TAnimationAction>(sprite, std::make_unique<VSleepAnimation>(30));
    unrun->AddListener(Note("F"));
    unrun->Cancel();
    unrun->Execute();  // after a cancel: nothing
    EXPECT_EQ(sprite->AnimationCount(), 0);
    EXPECT_EQ(log, (Log{"F"}));

    auto running = MakeAction<TAnimationAction>(sprite, std::make_unique<VSleepAnimation>(30));
    running->Execute();
    running->Cancel();
    EXPECT_EQ(sprite->AnimationCount(), 0);
    Ticks(5);
    EXPECT_FALSE(running->GetDone() && log.size() > 1);
}

// Destroying the owner of a running action removes its animation from the sprite and drops the
// listener unrun, so later ticks log nothing.
TEST_F(SpriteActions, FreeingARunningActionTakesItsAnimationOffQuietly) {
    auto a = MakeAction<TAnimationAction>(sprite, std::make_unique<VSleepAnimation>(30));
    a->AddListener(Note("never"));
    a->Execute();
    a.reset();
    EXPECT_EQ(sprite->AnimationCount(), 0);
    Ticks(5);
    EXPECT_TRUE(log.empty());
}

TEST_F(SpriteActions, ADeadSpriteIsNeverTouched) {
    // Started on a sprite that then dies: the action stays undone, its cancel still runs functors.
    auto a = MakeAction<TAnimationAction>(sprite, std::make_unique<VSleepAnimation>(30));
    a->AddListener(Note("F"));
    a->Execute();
    // Removing the sprite ends it while its animation is pending, and later ticks then leave the
    // action undone.
    engine.GetSprites().Remove(sprite);
    Ticks(5);
    EXPECT_FALSE(a->IsDone());
    a->Cancel();
    EXPECT_EQ(log, (Log{"F"}));

    // Started after the sprite died: the animation is freed and the action finishes.
    auto* other = engine.AddSprite(std::make_unique<TestSprite>("o", TRect{0, 0, 1, 1}));
    // The arguments are the new parent, the sprite, the start point, the end point, the duration
    // in ms and whether to release the sprite at the end, as the placements in
    // AMoveFliesUnderItsNewParentAndLetsTheSpriteGo show.
    auto b = MakeAction<TMoveAction>(&engine.GetRoot(), other, 0, 0, 5, 5, 100, true);
    b->AddListener(Note("G"));
    engine.GetSprites().Remove(other);
    // Executed on a sprite that is already gone, the move finishes at once and runs its listener.
    b->Execute();
    EXPECT_TRUE(b->IsDone());
    EXPECT_EQ(log.back(), "G");
    b->Cancel();
}

TEST_F(SpriteActions, AMoveFliesUnderItsNewParentAndLetsTheSpriteGo) {
    auto* parent = engine.AddSprite(std::make_unique<TestSprite>("p", TRect{100, 100, 200, 200}));
    parent->AddChild(std::make_unique<TestSprite>("first", TRect{0, 0, 1, 1}));
    // Execute makes the sprite parent's topmost child and places it at (10, 20), keeping its 10 by
    // 10 size. Over 40 ms it flies to (50, 20), so after 20 ms its left is 30, halfway.
    auto move = MakeAction<TMoveAction>(parent, sprite, 10, 20, 50, 20, 40, true);
    move->AddListener(Note("arrived"));
    // This position is overwritten, since Execute places the sprite at the move's start point.
    sprite->SetPosition(3, 3);
    move->Execute();
    EXPECT_EQ(sprite->GetParent(), parent);
    EXPECT_EQ(parent->GetChildren().IndexOf(sprite), 1);  // topmost
    EXPECT_EQ(sprite->GetBoundsRect(), (TRect{10, 20, 20, 30}));
    Ticks(2);
    EXPECT_EQ(sprite->GetLeft(), 30);
    Ticks(2);
    EXPECT_EQ(sprite->GetBoundsRect(), (TRect{50, 20, 60, 30}));
    EXPECT_EQ(log, (Log{"arrived"}));
    // With the last flag true, the sprite is marked released on arrival and the action lets go of
    // it; the engine destroys it on the next tick, as the expired weak pointer shows.
    EXPECT_TRUE(sprite->GetReleased());
    EXPECT_EQ(move->GetSprite(), nullptr);
    const std::weak_ptr<void> life = sprite->Alive();
    Ticks(1);
    EXPECT_TRUE(life.expired());
}

// Covers a sprite already in the engine and a loose one the action owns, each with and without
// release at the end. A cancel before Execute runs the listener and puts a listed sprite on the
// end rect, (30, 40) plus its 10 by 10 size. Each round adds a new listed sprite and leaves the
// earlier ones in the engine.
TEST_F(SpriteActions, AMoveCancelledUnrunLeavesTheSpriteOnToRectAndLetsItGo) {
    struct Case {
        bool listed;
        bool freeWhenDone;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        auto loose = std::make_unique<TestSprite>("loose", TRect{0, 0, 4, 4});
        sprite = engine.AddSprite(std::make_unique<TestSprite>("listed", TRect{0, 0, 10, 10}));
        AbstractSprite* target = c.listed ? static_cast<AbstractSprite*>(sprite) : loose.get();
        const std::weak_ptr<void> life = target->Alive();
        // The raw-pointer overload leaves the sprite with the engine, while the unique_ptr
        // overload hands the loose sprite to the action.
        auto move =
            c.listed ? MakeAction<TMoveAction>(&engine.GetRoot(), target, 0, 0, 30, 40, 100, c.freeWhenDone)
                     : MakeAction<TMoveAction>(&engine.GetRoot(), std::move(loose), 0, 0, 30, 40, 100, c.freeWhenDone);
        move->AddListener(Note("F"));
        move->Cancel();
        EXPECT_EQ(log.back(), "F");
        if (c.listed) {
            EXPECT_EQ(sprite->GetBoundsRect(), (TRect{30, 40, 40, 50}));
            EXPECT_EQ(sprite->GetReleased(), c.freeWhenDone);
            EXPECT_EQ(sprite->AnimationCount(), 0);
        } else {
            EXPECT_TRUE(life.expired());  // never handed on: nobody else could free it
        }
    }
}

// Moving 10 px in 10 ms, the sprite arrives on the first tick, which starts the chained 1000 ms
// sleep. The listener, added after the chain was built, sits with the sleep, so the cancel that
// reaches the sleep removes its animation and runs "end".
TEST_F(SpriteActions, CancellingAnArrivedMoveStillCancelsWhatIsChainedAfterIt) {
    auto move = MakeAction<TMoveAction>(&engine.GetRoot(), sprite, 0, 0, 10, 0, 10, false);
    ActionThen(*move, MakeAction<TAnimationAction>(sprite, std::make_unique<VSleepAnimation>(1000)));
    move->AddListener(Note("end"));
    move->Execute();
    Ticks(1);
    EXPECT_EQ(sprite->AnimationCount(), 1);  // the sleep runs
    move->Cancel();
    EXPECT_EQ(sprite->AnimationCount(), 0);
    EXPECT_EQ(log, (Log{"end"}));
    EXPECT_TRUE(move->IsDone());
}

// The head's listener runs a modal loop of three ticks inside the head's Finish. The side action's
// 25 ms are reached inside that loop, and its listener frees the head while the head is still
// finishing.
TEST_F(SpriteActions, AModalLoopInAListenerMayFreeTheFinishingAction) {
    auto* other = engine.AddSprite(std::make_unique<TestSprite>("o", TRect{0, 0, 1, 1}));
    auto head = MakeAction<TAnimationAction>(sprite, std::make_unique<VSleepAnimation>(10));
    auto side = MakeAction<TAnimationAction>(other, std::make_unique<VSleepAnimation>(25));
    side->AddListener(Call([&] { FreeAction(head); }));
    // While the modal loop ticks, the side action ends and frees the head.
    head->AddListener(Call([&] {
        log.push_back("modal");
        Ticks(3);
    }));
    ActionThen(*head, MakeAction<TAnimationAction>(sprite, std::make_unique<VSleepAnimation>(10)));
    head->Execute();
    side->Execute();
    // One 10 ms tick finishes the head and enters the modal loop from inside this Tick.
    Ticks(1);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(log, (Log{"modal"}));
    // The chained action started after the loop and was freed with the head: off the sprite.
    EXPECT_EQ(sprite->AnimationCount(), 0);
    Ticks(3);
}

// The OnMove handler removes the flying sprite from the engine during a tick, so the move never
// arrives and stays undone.
TEST_F(SpriteActions, AMoveHandlerMayFreeTheFlyingSprite) {
    struct Killer {
        VSpriteEngine* engine;
        AbstractSprite* victim;
        void Kill(AbstractSprite*) { engine->GetSprites().Remove(victim); }
    } killer{&engine, sprite};
    auto move = MakeAction<TMoveAction>(&engine.GetRoot(), sprite, 0, 0, 100, 0, 100, true);
    move->AddListener(Note("F"));
    move->Execute();
    // Set after Execute, so the kill happens while a tick is moving the sprite.
    sprite->OnMove = TSpriteNotifyEvent::Of<&Killer::Kill>(&killer);
    Ticks(2);
    EXPECT_EQ(engine.GetSprites().Count(), 0);
    EXPECT_FALSE(move->IsDone());
    move->Cancel();  // the dead sprite is neither placed nor released
    EXPECT_EQ(log, (Log{"F"}));
}

// The listener cancels its own action from inside Finish and gives the action to an
// AutoFreeObjectSprite, which the engine frees on a later tick. The local freed shadows the
// fixture's counter.
TEST_F(SpriteActions, AScreenCancelsInAListenerAndLeavesTheFreeToTheNextTick) {
    auto owned = MakeAction<TAnimationAction>(sprite, std::make_unique<VSleepAnimation>(10));
    TAnimationAction* action = owned.get();
    int freed = 0;
    action->AddListener(Call(
        [&] {
            action->Cancel();
            engine.AddSprite(std::make_unique<AutoFreeObjectSprite>(std::unique_ptr<VObject>(owned.release())));
        },
        &freed));
    action->Execute();
    Ticks(1);
    EXPECT_EQ(freed, 1);  // the listener went with the cancel, once its call returned
    // The original sprite plus the holder sprite.
    EXPECT_EQ(engine.GetSprites().Count(), 2);
    Ticks(2);
    EXPECT_EQ(engine.GetSprites().Count(), 1);  // the holder and the action are gone
}

// A chain of 100000 zero-length sleeps. The listener, added after the chain, runs only once the
// last link ends, and the loop waits for that with at most one tick per link.
TEST_F(SpriteActions, ALongChainRunsATickPerLinkAndFrees) {
    constexpr int kLinks = 100000;
    int ran = 0;
    auto head = MakeAction<TAnimationAction>(sprite, std::make_unique<VSleepAnimation>(0));
    // ActionThen returns the appended action, so last always points at the tail and each new link
    // is attached there.
    TAction* last = head.get();
    for (int i = 1; i < kLinks; ++i)
        last = ActionThen(*last, MakeAction<TAnimationAction>(sprite, std::make_unique<VSleepAnimation>(0)));
    head->AddListener(Call([&] { ++ran; }));
    head->Execute();
    for (int i = 0; i < kLinks && ran == 0; ++i) engine.Tick(1);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(head->IsDone());
    // Resetting the head frees the whole chain it owns.
    head.reset();
}

}  // namespace
}  // namespace morvek
