/*
 * Implements deferred deletion for functors and the listener chains of actions. A TKeepAlive held
 * during Execute, Finish, Abort or Cancel raises busy_, so TFunctorDeleter only marks a busy
 * functor orphaned and the last TKeepAlive deletes it. Finish runs listeners once, Abort cancels
 * listening actions and frees every listener, and ActionThen makes the next action both a listener
 * and the Next link of the chain's last action. TAnimationAction and TMoveAction hand an animation
 * to a sprite, finish from its OnFinish handler and test the sprite's liveness token before each
 * touch.
 */
#include "sprites/Actions.h"

#include <deque>
#include <exception>

namespace morvek {

// Null is ignored. A busy functor is only flagged here; the delete happens after the running call
// has returned.
void TFunctorDeleter::operator()(TFunctor* Functor) const {
    if (Functor == nullptr) return;
    if (Functor->busy_ > 0)
        Functor->orphaned_ = true;
    else
        delete Functor;
}

TFunctor::TKeepAlive::~TKeepAlive() {
    // With nested keeps, such as Finish inside Execute, busy_ goes 2, 1, 0, and only the outermost
    // exit deletes an orphaned functor.
    if (--functor_->busy_ == 0 && functor_->orphaned_) delete functor_;
}

// ---------------------------------------------------------------------------------------------
// TAbstractAction

TAbstractAction::~TAbstractAction() {
    // The listeners' own listeners are taken over before each is freed, so that freeing a long
    // chain is a loop here rather than one destructor inside the next.
    std::deque<TFunctorPtr> pending;
    for (auto& listener : Listeners) pending.push_back(std::move(listener));
    Listeners.clear();
    while (!pending.empty()) {
        TFunctorPtr listener = std::move(pending.front());
        pending.pop_front();
        if (listener == nullptr) continue;
        // A busy listener keeps its own listeners, because its delete is deferred and its own
        // destructor frees them later. Next is cleared because the link it points to is among the
        // listeners being freed. Each listener is freed when it leaves scope at the end of its
        // pass.
        if (auto* action = dynamic_cast<TAbstractAction*>(listener.get()); action != nullptr && !action->IsBusy()) {
            for (auto& inner : action->Listeners) pending.push_back(std::move(inner));
            action->Listeners.clear();
            action->Next = nullptr;
        }
    }
}

void TAbstractAction::Execute() {
    // The keep stops a listener that frees this action from deleting it in the middle of Finish.
    const TKeepAlive keep(this);
    Finish();
}

bool TAbstractAction::IsDone() const {
    const TAbstractAction* action = this;
    // The walk follows Next only while it is a TAbstractAction, and a Next of any other kind ends
    // it at the current link. With A chained to B, A done and B not, the answer is false.
    while (true) {
        auto* next = dynamic_cast<const TAbstractAction*>(action->Next);
        if (next == nullptr) return action->Done;
        action = next;
    }
}

void TAbstractAction::AddListener(TFunctorPtr Listener) {
    if (Listener == nullptr) return;
    TAbstractAction* action = this;
    // A listener added to the head of an ActionThen sequence lands on the last link, so it runs
    // after the whole sequence. A foreign Next takes the listener through its own AddListener.
    while (action->Next != nullptr) {
        auto* next = dynamic_cast<TAbstractAction*>(action->Next);
        if (next == nullptr) {
            action->Next->AddListener(std::move(Listener));
            return;
        }
        action = next;
    }
    action->Listeners.push_back(std::move(Listener));
}

void TAbstractAction::Chain(TAction* NextAction) {
    TAbstractAction* action = this;
    while (action->Next != nullptr) {
        auto* next = dynamic_cast<TAbstractAction*>(action->Next);
        if (next == nullptr) {
            action->Next->Chain(NextAction);
            return;
        }
        action = next;
    }
    action->Next = NextAction;
}

void TAbstractAction::Finish() {
    const TKeepAlive keep(this);
    // Done is set before the loop, so a Finish re-entered from a listener returns at once.
    if (Done || Aborted) return;
    Done = true;
    // By index, the list read again each time: a listener may add listeners, or abort this action
    // (which frees the others and leaves their entries empty).
    for (size_t i = 0; i < Listeners.size(); ++i) {
        TFunctor* listener = Listeners[i].get();
        if (listener == nullptr) continue;
        try {
            const TKeepAlive keepListener(listener);
            listener->Execute();
        } catch (...) {
            // One failing listener does not keep the others from running.
        }
    }
}

void TAbstractAction::Abort() {
    const TKeepAlive keep(this);
    if (Aborted) return;
    Aborted = true;
    // After an earlier Finish, functors are not run a second time, but listening actions are still
    // cancelled.
    const bool wasDone = Done;
    Done = true;
    std::exception_ptr failure;
    // The first exception stops the walk. The remaining listeners are neither cancelled nor run,
    // only freed below.
    for (size_t i = 0; i < Listeners.size() && failure == nullptr; ++i) {
        TFunctor* listener = Listeners[i].get();
        if (listener == nullptr) continue;
        try {
            const TKeepAlive keepListener(listener);
            if (auto* action = dynamic_cast<TAction*>(listener))
                action->Cancel();
            else if (!wasDone)
                listener->Execute();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    for (size_t i = 0; i < Listeners.size(); ++i) {
        // Moving each entry out frees that listener at the end of the pass, or defers the delete
        // while it is busy, and leaves a null entry behind.
        TFunctorPtr listener = std::move(Listeners[i]);
        // The next link of the chain is one of the listeners: forget it with it.
        if (listener != nullptr && listener.get() == Next) Next = nullptr;
    }
    // The exception is rethrown only after every listener has been let go.
    if (failure != nullptr) std::rethrow_exception(failure);
}

void TAbstractFunctor::Execute() {
    const TKeepAlive keep(this);
    Invoke();
}

// AddFunctor must come first: it walks to the chain's last link and makes Next that link's
// listener, then Chain sets the same link's Next. Chained first, the walk would reach Next and add
// it as its own listener. A null Next changes nothing.
TAction* ActionThen(TAction& First, TActionPtr Next) {
    TAction* next = Next.get();
    if (next == nullptr) return nullptr;
    First.AddFunctor(std::move(Next));
    First.Chain(next);
    return next;
}

// ---------------------------------------------------------------------------------------------
// TAnimationAction

TAnimationAction::TAnimationAction(AbstractSprite* Sprite, std::unique_ptr<AbstractAnimation> Animation)
    : Sprite(Sprite), Owned(std::move(Animation)) {
    if (Sprite != nullptr) SpriteLife = Sprite->Alive();
}

TAnimationAction::~TAnimationAction() {
    // An action that finished or never started has nothing on the sprite to take off.
    if (Started && !AnimDone) TakeOffSprite();
}

void TAnimationAction::TakeOffSprite() {
    if (Animation == nullptr || !SpriteAlive()) {
        Animation = nullptr;
        return;
    }
    // Compared, never dereferenced: someone else may have taken the animation off already.
    const auto ours = Method<void()>::Of<&TAnimationAction::AnimationFinished>(this);
    for (int32_t i = 0; i < Sprite->AnimationCount(); ++i) {
        AbstractAnimation* running = Sprite->GetAnimation(i);
        // Only an entry matching both the pointer and this action's handler is removed, so an
        // animation whose OnFinish was changed stays.
        if (running == Animation && running->OnFinish == ours) {
            Sprite->RemoveAnimation(running);
            break;
        }
    }
    Animation = nullptr;
}

void TAnimationAction::Execute() {
    const TKeepAlive keep(this);
    if (Started || Aborted) return;
    Started = true;
    // A dead sprite or a null animation finishes the action at once, so its listeners still run.
    if (!SpriteAlive() || Owned == nullptr) {
        Owned.reset();
        AnimDone = true;
        Finish();
        return;
    }
    // The handler is set before the move, because afterwards only the sprite owns the animation;
    // Animation keeps a raw pointer to find it again.
    Owned->OnFinish = Method<void()>::Of<&TAnimationAction::AnimationFinished>(this);
    Animation = Sprite->AddAnimation(std::move(Owned));
}

void TAnimationAction::AnimationFinished() {
    const TKeepAlive keep(this);
    if (AnimDone) return;
    // AnimDone is set before Finish, so a listener that cancels this action skips the take-off.
    AnimDone = true;
    Animation = nullptr;  // the sprite frees it
    Finish();
}

void TAnimationAction::Cancel() {
    const TKeepAlive keep(this);
    // Once started, the animation is on the sprite; before that it is still in Owned and is freed
    // here.
    if (!AnimDone) {
        AnimDone = true;
        if (Started)
            TakeOffSprite();
        else
            Owned.reset();
        Animation = nullptr;
    }
    Abort();
}

// ---------------------------------------------------------------------------------------------
// TMoveAction

namespace {

TRect PlacedAt(const AbstractSprite* sprite, int32_t x, int32_t y) {
    // The size is read once, at construction. Example: a 40×20 sprite at (10,5) gives
    // {10,5,50,25}. A null sprite gives an empty rect at the point.
    if (sprite == nullptr) return {x, y, x, y};
    return {x, y, x + sprite->GetWidth(), y + sprite->GetHeight()};
}

}  // namespace

// Owned reads FromRect and ToRect, which works because both are declared ahead of it.
TMoveAction::TMoveAction(AbstractSprite* NewParent, AbstractSprite* Sprite, int32_t FromX, int32_t FromY, int32_t ToX,
                         int32_t ToY, int32_t DurationMs, bool FreeSpriteWhenDone)
    : NewParent(NewParent), Sprite(Sprite), FromRect(PlacedAt(Sprite, FromX, FromY)),
      ToRect(PlacedAt(Sprite, ToX, ToY)), Owned(std::make_unique<VSimpleMoveAnimation>(FromRect, ToRect, DurationMs)),
      FreeSpriteWhenDone(FreeSpriteWhenDone) {
    if (NewParent != nullptr) ParentLife = NewParent->Alive();
    if (Sprite != nullptr) SpriteLife = Sprite->Alive();
}

TMoveAction::TMoveAction(AbstractSprite* NewParent, std::unique_ptr<AbstractSprite> Sprite, int32_t FromX,
                         int32_t FromY, int32_t ToX, int32_t ToY, int32_t DurationMs, bool FreeSpriteWhenDone)
    : TMoveAction(NewParent, Sprite.get(), FromX, FromY, ToX, ToY, DurationMs, FreeSpriteWhenDone) {
    OwnedSprite = std::move(Sprite);
}

TMoveAction::~TMoveAction() {
    if (Started && !AnimDone) TakeOffSprite();
}

void TMoveAction::TakeOffSprite() {
    if (Animation == nullptr || !SpriteAlive()) {
        Animation = nullptr;
        return;
    }
    const auto ours = Method<void()>::Of<&TMoveAction::AnimationFinished>(this);
    for (int32_t i = 0; i < Sprite->AnimationCount(); ++i) {
        AbstractAnimation* running = Sprite->GetAnimation(i);
        if (running == Animation && running->OnFinish == ours) {
            Sprite->RemoveAnimation(running);
            break;
        }
    }
    Animation = nullptr;
}

void TMoveAction::LetSpriteGo() {
    // An alive sprite that is in no list and not owned by the action is left as it is.
    if (OwnedSprite != nullptr) {
        OwnedSprite.reset();
    } else if (SpriteAlive() && Sprite->GetOwnerList() != nullptr) {
        // Never freed in place: its own animation walk or a handler may be on the stack.
        Sprite->Release();
    }
    Sprite = nullptr;
    SpriteLife.reset();
}

void TMoveAction::Execute() {
    const TKeepAlive keep(this);
    if (Started || Aborted) return;
    Started = true;
    if (!SpriteAlive()) {
        Owned.reset();
        AnimDone = true;
        Finish();
        return;
    }
    // With NewParent null or dead, the sprite stays where it is, and an owned sprite stays owned
    // by the action.
    const bool parentAlive = NewParent != nullptr && !ParentLife.expired();
    if (parentAlive) {
        if (OwnedSprite != nullptr) {
            NewParent->AddChild(std::move(OwnedSprite));
        } else if (Sprite->GetParent() != NewParent) {
            std::unique_ptr<AbstractSprite> detached = Sprite->RemoveFromParent();
            if (detached != nullptr) NewParent->AddChild(std::move(detached));
        }
    }
    Owned->OnFinish = Method<void()>::Of<&TMoveAction::AnimationFinished>(this);
    // The cast holds because AddAnimation returns the VSimpleMoveAnimation it was given.
    Animation = static_cast<VSimpleMoveAnimation*>(Sprite->AddAnimation(std::move(Owned)));
    // The action's own copy: a move handler may take the animation off (or free the sprite).
    VSimpleMoveAnimation::Place(Sprite, FromRect);
}

void TMoveAction::AnimationFinished() {
    const TKeepAlive keep(this);
    if (AnimDone) return;
    AnimDone = true;
    Animation = nullptr;
    // Finish runs before the sprite is let go, so the flight's listeners still find it alive.
    Finish();
    if (FreeSpriteWhenDone) LetSpriteGo();
    Sprite = nullptr;
    SpriteLife.reset();
}

void TMoveAction::Cancel() {
    const TKeepAlive keep(this);
    if (AnimDone) {
        // Arrived: the flight has nothing left to stop, but what is chained after it still runs.
        Abort();
        return;
    }
    AnimDone = true;
    // A cancelled flight jumps to its destination rather than stopping midway.
    if (SpriteAlive()) VSimpleMoveAnimation::Place(Sprite, ToRect);
    if (Started)
        TakeOffSprite();
    else
        Owned.reset();
    Animation = nullptr;
    // The sprite is let go whether Abort throws or not, and the exception is passed on afterwards.
    try {
        Abort();
    } catch (...) {
        LetGoAfterCancel();
        throw;
    }
    LetGoAfterCancel();
}

void TMoveAction::LetGoAfterCancel() {
    // A sprite the action still owns never reached a parent: nobody else can free it.
    if (FreeSpriteWhenDone || OwnedSprite != nullptr) LetSpriteGo();
    Sprite = nullptr;
    SpriteLife.reset();
}

}  // namespace morvek
