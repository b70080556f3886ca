#pragma once

// Completion-aware tasks: an action runs work (an animation on a sprite, a flight to a place),
// then runs its listeners; ActionThen strings actions into a sequence that can be cancelled as one.
// Functors are deferred calls with their arguments copied at creation.
//
// Ownership: an action owns its listeners (and so, through ActionThen, the rest of its chain).
// Every functor is owned through TFunctorPtr, whose deleter defers the delete of a functor that is
// inside its own Execute, Finish, Abort or Cancel until that call returns: a listener may free or
// cancel the action that is finishing (or run a modal loop while frames go on) without anything
// freed being touched. Actions hold their sprites by the sprite's liveness token and touch a dead
// one never again. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/Method.h"
#include "foundation/unitInter.h"
#include "platform/Rect.h"
#include "sprites/Animations.h"
#include "sprites/Sprites.h"

namespace morvek {

class TFunctor;

// Deletes at once, or, for a functor busy in one of its own calls, when that call returns.
struct TFunctorDeleter {
    void operator()(TFunctor* Functor) const;
};
template <typename T>
using TOwned = std::unique_ptr<T, TFunctorDeleter>;
using TFunctorPtr = TOwned<TFunctor>;

class TFunctor : public VObject {
public:
    TFunctor() = default;
    TFunctor(const TFunctor&) = delete;
    TFunctor& operator=(const TFunctor&) = delete;

    virtual void Execute() = 0;

protected:
    bool IsBusy() const { return busy_ > 0; }

    // Held for the length of a call that may lead to the functor's own delete.
    class TKeepAlive {
    public:
        explicit TKeepAlive(TFunctor* Functor) : functor_(Functor) { ++Functor->busy_; }
        ~TKeepAlive();
        TKeepAlive(const TKeepAlive&) = delete;
        TKeepAlive& operator=(const TKeepAlive&) = delete;

    private:
        TFunctor* functor_;
    };

private:
    friend struct TFunctorDeleter;
    int busy_ = 0;
    bool orphaned_ = false;  // its owner let go while it was busy: the last TKeepAlive deletes it
};

class TAction : public TFunctor {
public:
    virtual bool IsDone() const = 0;
    virtual void Cancel() = 0;
    // The listener is owned from here on (a null one is ignored).
    virtual void AddListener(TFunctorPtr Listener) = 0;
    virtual void AddFunctor(TFunctorPtr Functor) = 0;
    // Not owned through this link: ActionThen makes it a listener too.
    virtual void Chain(TAction* Next) = 0;
};
using TActionPtr = TOwned<TAction>;

// Makes a functor or action owned through the deferring deleter.
template <typename T, typename... Args>
TOwned<T> MakeAction(Args&&... args) {
    return TOwned<T>(new T(std::forward<Args>(args)...));
}

class TAbstractAction : public TAction {
public:
    TAbstractAction() = default;
    // Frees the listeners and with them the rest of a chain; walks it with a list of its own, so a
    // chain of any length frees without deep recursion.
    ~TAbstractAction() override;

    // Finish here; actions with work start it and finish when it completes.
    void Execute() override;
    // The end of the chain answers: Done of the last action reached through Next.
    bool IsDone() const override;
    void Cancel() override { Abort(); }
    // To the end of the chain.
    void AddListener(TFunctorPtr Listener) override;
    void AddFunctor(TFunctorPtr Functor) override { AddListener(std::move(Functor)); }
    void Chain(TAction* Next) override;
    // Once: listening actions are cancelled, functors run only when the action had not finished;
    // then every listener is freed. An exception from a listener stops the walk, the listeners are
    // freed all the same and it is passed on.
    virtual void Abort();
    // Once, unless aborted: Done, then every listener in order; exceptions are swallowed one by one.
    virtual void Finish();

    bool GetDone() const { return Done; }
    bool GetAborted() const { return Aborted; }
    TAction* GetNext() const { return Next; }
    int32_t ListenerCount() const { return int32_t(Listeners.size()); }

protected:
    TAction* Next = nullptr;
    std::vector<TFunctorPtr> Listeners;
    bool Done = false;
    bool Aborted = false;
};

// Execute calls Invoke.
class TAbstractFunctor : public TFunctor {
public:
    void Execute() override;
    virtual void Invoke() = 0;
};

// A handler bound to copies of its arguments (MakeFunctor makes them).
class TPointersParamsFunctor : public TAbstractFunctor {
public:
    explicit TPointersParamsFunctor(std::function<void()> Call) : Call(std::move(Call)) {}
    void Invoke() override {
        if (Call) Call();
    }

private:
    std::function<void()> Call;
};

// The handler with up to ten arguments, copied now (a string's text, not a pointer into it).
template <typename... Params, typename... Values>
TOwned<TPointersParamsFunctor> MakeFunctor(Method<void(Params...)> Handler, Values&&... values) {
    static_assert(sizeof...(Params) <= 10, "a functor stores at most ten arguments");
    static_assert(sizeof...(Params) == sizeof...(Values), "one value per parameter");
    return MakeAction<TPointersParamsFunctor>(
        [Handler, stored = std::tuple<std::decay_t<Params>...>(std::forward<Values>(values)...)]() {
            if (Handler) std::apply([&](const auto&... v) { Handler(v...); }, stored);
        });
}

// Runs one animation on a sprite and finishes when it does.
class TAnimationAction : public TAbstractAction {
public:
    TAnimationAction(AbstractSprite* Sprite, std::unique_ptr<AbstractAnimation> Animation);
    // A started, unfinished action takes its animation off a living sprite, quietly.
    ~TAnimationAction() override;

    // Once: the animation goes to the sprite (a dead sprite: freed, and the action finishes).
    void Execute() override;
    // Unless the animation completed: it is taken off the sprite or freed; then Abort in any case.
    void Cancel() override;

    AbstractSprite* GetSprite() const { return SpriteAlive() ? Sprite : nullptr; }
    bool GetStarted() const { return Started; }
    bool GetAnimDone() const { return AnimDone; }

protected:
    bool SpriteAlive() const { return Sprite != nullptr && !SpriteLife.expired(); }
    void AnimationFinished();
    // The running animation on the sprite, found by pointer and handler: null once it is gone.
    void TakeOffSprite();

    AbstractSprite* Sprite;
    std::weak_ptr<void> SpriteLife;
    std::unique_ptr<AbstractAnimation> Owned;  // until started
    AbstractAnimation* Animation = nullptr;    // on the sprite once started
    bool AnimDone = false;
    bool Started = false;
};

// Flies a sprite from one place to another under NewParent (sizes kept) and finishes on arrival;
// with FreeSpriteWhenDone the sprite then goes: Released when it is in a list, freed when the
// action still owns it. A sprite given by pointer must be in a list; a sprite in none is given
// as a unique_ptr and owned by the action until Execute hands it to NewParent.
class TMoveAction : public TAbstractAction {
public:
    TMoveAction(AbstractSprite* NewParent, AbstractSprite* Sprite, int32_t FromX, int32_t FromY, int32_t ToX,
                int32_t ToY, int32_t DurationMs, bool FreeSpriteWhenDone);
    TMoveAction(AbstractSprite* NewParent, std::unique_ptr<AbstractSprite> Sprite, int32_t FromX, int32_t FromY,
                int32_t ToX, int32_t ToY, int32_t DurationMs, bool FreeSpriteWhenDone);
    ~TMoveAction() override;

    // Once: under NewParent (topmost when it was elsewhere), on FromRect, the flight started.
    void Execute() override;
    // Unless it arrived: the sprite on ToRect, the animation taken off or freed, Abort, the sprite
    // let go as on arrival. After arrival only the chain is aborted.
    void Cancel() override;

    AbstractSprite* GetSprite() const { return SpriteAlive() ? Sprite : nullptr; }
    bool OwnsSprite() const { return OwnedSprite != nullptr; }
    const TRect& GetFromRect() const { return FromRect; }
    const TRect& GetToRect() const { return ToRect; }
    bool GetStarted() const { return Started; }
    bool GetAnimDone() const { return AnimDone; }

protected:
    bool SpriteAlive() const { return Sprite != nullptr && !SpriteLife.expired(); }
    void AnimationFinished();
    void TakeOffSprite();
    void LetSpriteGo();
    void LetGoAfterCancel();

    AbstractSprite* NewParent;
    std::weak_ptr<void> ParentLife;
    AbstractSprite* Sprite;
    std::weak_ptr<void> SpriteLife;
    std::unique_ptr<AbstractSprite> OwnedSprite;
    TRect FromRect;
    TRect ToRect;
    std::unique_ptr<VSimpleMoveAnimation> Owned;
    VSimpleMoveAnimation* Animation = nullptr;
    bool FreeSpriteWhenDone;
    bool Started = false;
    bool AnimDone = false;
};

// Frees the action (deferred while it is busy) and clears the variable.
template <typename T>
void FreeAction(TOwned<T>& Action) {
    Action.reset();
}
template <typename T>
void FreeAction(T*& Action) {
    TFunctorDeleter()(Action);
    Action = nullptr;
}

// Next runs once everything chained to First so far has finished; First owns it. Returns Next.
TAction* ActionThen(TAction& First, TActionPtr Next);

}  // namespace morvek
