/*
 * Checks VSpriteEngine::Tick: how scaled and fractional time turns into whole-millisecond updates,
 * the parent-first update order, and the freeing of released sprites. It also covers how a
 * sprite's animation list runs, finishes, chains and survives removals made during a run. The
 * fixture builds 10 × 10 TestSprites that log their updates into a shared Log. CountAnimation logs
 * each step into the same Log, so each test compares it with an exact expected sequence.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sprites/Sprites.h"
#include "tests/sprites/SpriteTestSupport.h"

namespace morvek {
namespace {

using test::Log;
using test::TestSprite;

// Runs a given number of steps, logging each with the elapsed time it got.
class CountAnimation : public AbstractAnimation {
public:
    // steps counts down once per Step, which reports done on reaching zero, so 2 steps finish on
    // the second call.
    CountAnimation(std::string name, int steps, Log* log) : name_(std::move(name)), steps_(steps), log_(log) {}
    bool Step(AbstractSprite*, int32_t elapsedMs) override {
        log_->push_back("Step:" + name_ + ":" + std::to_string(elapsedMs));
        return --steps_ <= 0;
    }
    // Sprite is the animated sprite; the suffix shows whether another animation is already in its
    // list when the finish handler runs.
    void Finished() { log_->push_back("OnFinish:" + name_ + (Sprite->AnimationCount() > 0 ? "+next" : "")); }

private:
    std::string name_;
    int steps_;
    Log* log_;
};

class SpriteTick : public ::testing::Test {
protected:
    // A sprite with no parent goes into the engine's top list, otherwise under the given parent;
    // update logging starts on.
    TestSprite* Add(const std::string& name, AbstractSprite* parent = nullptr) {
        auto sprite = std::make_unique<TestSprite>(name, TRect{0, 0, 10, 10}, &log);
        sprite->logUpdates = true;
        return parent == nullptr ? engine.AddSprite(std::move(sprite)) : parent->AddChild(std::move(sprite));
    }
    Log log;
    VSpriteEngine engine;
};

// At scale 0.5, four 1 ms ticks give 0.5, 1, 1.5 and 2 scaled ms, so updates run only at the
// second and fourth tick, each with 1 ms. At scale 1, a tick of 2.75 updates with 2 and keeps
// 0.75, which the next 0.25 completes to 1. A zero tick then carries nothing and updates nobody.
TEST_F(SpriteTick, ScaledTimeUpdatesOnlyWholeMilliseconds) {
    TestSprite* s = Add("S");
    engine.TimeScale = 0.5;
    for (int i = 0; i < 4; ++i) engine.Tick(1);
    EXPECT_EQ(log, (Log{"Update:S:1", "Update:S:1"}));
    EXPECT_EQ(s->updates, 2);
    log.clear();
    engine.TimeScale = 1.0;
    engine.Tick(2.75);
    engine.Tick(0.25);  // the fractions add up to one more millisecond
    EXPECT_EQ(log, (Log{"Update:S:2", "Update:S:1"}));
    engine.Tick(0);
    EXPECT_EQ(s->updates, 4);
}

// The log shows a depth-first walk: P, then its child C, then the next top sprite Q.
TEST_F(SpriteTick, UpdatesRunParentsFirstAndClearModified) {
    TestSprite* p = Add("P");
    Add("C", p);
    Add("Q");
    EXPECT_TRUE(p->GetModified());
    engine.Tick(16);
    EXPECT_EQ(log, (Log{"Update:P:16", "Update:C:16", "Update:Q:16"}));
    EXPECT_FALSE(p->GetModified());
    p->Changed();
    EXPECT_TRUE(p->GetModified());
}

// Freeing happens only on a tick that yields a whole millisecond, and before the updates run, so C
// never logs an update.
TEST_F(SpriteTick, ReleasedSpritesAreFreedByTheNextWholeMillisecond) {
    TestSprite* p = Add("P");
    TestSprite* c = Add("C", p);
    // The weak pointer watches C's lifetime without keeping it alive.
    const std::weak_ptr<void> alive = c->Alive();
    c->Release();
    engine.TimeScale = 0.5;
    engine.Tick(1);  // half a millisecond: nothing happens yet
    EXPECT_FALSE(alive.expired());
    engine.Tick(1);
    EXPECT_TRUE(alive.expired());
    EXPECT_EQ(p->GetChildren().Count(), 0);
    EXPECT_EQ(log, (Log{"Update:P:1"}));  // freed before the update
}

// A steps on both 5 ms ticks and finishes on the second, and its OnFinish already sees B in the
// list. B still first steps on the third tick, with that tick's 7 ms, and finishing its single
// step empties the list.
TEST_F(SpriteTick, AChainStartsItsNextOnTheTickAfterAndOnFinishSeesIt) {
    TestSprite* s = Add("S");
    s->logUpdates = false;
    auto a = std::make_unique<CountAnimation>("A", 2, &log);
    a->OnFinish = Method<void()>::Of<&CountAnimation::Finished>(a.get());
    a->Next = std::make_unique<CountAnimation>("B", 1, &log);
    s->AddAnimation(std::move(a));
    engine.Tick(5);
    engine.Tick(5);
    EXPECT_EQ(log, (Log{"Step:A:5", "Step:A:5", "OnFinish:A+next"}));
    engine.Tick(7);
    EXPECT_EQ(log.back(), "Step:B:7");
    EXPECT_EQ(s->AnimationCount(), 0);
}

// Animations run newest first: index 0 holds the one added last.
TEST_F(SpriteTick, NewestAnimationRunsFirstAndRemovalIsQuiet) {
    TestSprite* s = Add("S");
    s->logUpdates = false;
    auto* older = s->AddAnimation(std::make_unique<CountAnimation>("old", 9, &log));
    auto* newer = static_cast<CountAnimation*>(s->AddAnimation(std::make_unique<CountAnimation>("new", 9, &log)));
    EXPECT_EQ(s->GetAnimation(0), newer);
    engine.Tick(1);
    EXPECT_EQ(log, (Log{"Step:new:1", "Step:old:1"}));
    newer->OnFinish = Method<void()>::Of<&CountAnimation::Finished>(newer);
    s->RemoveAnimation(newer);  // no OnFinish
    s->RemoveAnimation(newer);  // not there any more: nothing
    older->Terminated = true;   // finishes at its next run without a step
    log.clear();
    // The terminated older animation is dropped without a Step line, so the log stays empty and
    // the list ends empty.
    engine.Tick(1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(s->AnimationCount(), 0);
}

// Run order is first, removed, last. first finishes on its only step, and its OnFinish removes
// removed before that one runs. last still steps in the same tick and is the one animation left.
TEST_F(SpriteTick, AnAnimationRemovedByAnEarlierOnesFinishDoesNotStopTheRest) {
    TestSprite* s = Add("S");
    s->logUpdates = false;
    s->AddAnimation(std::make_unique<CountAnimation>("last", 9, &log));
    auto* removed = s->AddAnimation(std::make_unique<CountAnimation>("removed", 9, &log));
    auto* first = s->AddAnimation(std::make_unique<CountAnimation>("first", 1, &log));
    struct Remover {
        AbstractSprite* sprite;
        AbstractAnimation* target;
        void Finished() { sprite->RemoveAnimation(target); }
    } remover{s, removed};
    first->OnFinish = Method<void()>::Of<&Remover::Finished>(&remover);
    engine.Tick(3);
    EXPECT_EQ(log, (Log{"Step:first:3", "Step:last:3"}));
    EXPECT_EQ(s->AnimationCount(), 1);
}

// The base animation has no work: Step and Run both report done at once, even with no sprite.
TEST_F(SpriteTick, BaseAnimationFinishesAtOnce) {
    AbstractAnimation base;
    EXPECT_TRUE(base.Step(nullptr, 1));
    EXPECT_TRUE(base.Run(nullptr, 1));
}

}  // namespace
}  // namespace morvek
