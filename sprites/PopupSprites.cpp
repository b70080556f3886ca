/*
 * Builds the actions that play pop-up pictures. A VPopupSprite records each item's bounds when it
 * is added as that item's target. Its show, show-hide and hide actions move every item between the
 * origin point and that target, then chain a pause on the pop-up itself whose listeners switch
 * visibility and, with AutoFree, release it. Deferred calls go through OnLiving, so they do
 * nothing once their sprite is freed. VShowHideSprite chains alpha animations on itself around its
 * one child.
 */
#include "sprites/PopupSprites.h"

#include <algorithm>

#include "sprites/Animations.h"
#include "sprites/ControlSprites.h"
#include "sprites/Rounding.h"

namespace morvek {
namespace {

// A deferred call on a sprite that does nothing once the sprite is gone.
template <typename Call>
TFunctorPtr OnLiving(AbstractSprite* Sprite, Call call) {
    // The liveness handle is taken when the functor is made, not when it runs, so a sprite freed
    // in between is skipped.
    return MakeAction<TPointersParamsFunctor>([alive = Sprite->Alive(), Sprite, call] {
        if (!alive.expired()) call(Sprite);
    });
}

}  // namespace

// ---- VPopupSprite ------------------------------------------------------------------------------

VPopupSprite::VPopupSprite(AbstractSurface* Background, int32_t OriginX, int32_t OriginY, int32_t ShowMs,
                           int32_t HoldMs, int32_t HideMs, bool AutoFree)
    : ShowMs(ShowMs), HoldMs(HoldMs), HideMs(HideMs), OriginX(OriginX), OriginY(OriginY), AutoFree(AutoFree) {
    AddSurfaceItem(Background, 0, 0);
    // A null background leaves the pop-up 0 x 0.
    SetWidth(Background != nullptr ? Background->GetWidth() : 0);
    SetHeight(Background != nullptr ? Background->GetHeight() : 0);
    SetVisible(false);
}

VPopupSprite::~VPopupSprite() = default;

AbstractSprite* VPopupSprite::AddSurfaceItem(AbstractSurface* Surface, int32_t X, int32_t Y) {
    auto item = std::make_unique<VBitmapSprite>(Surface);
    item->AutoSize();
    // The item grows out of the origin and shrinks back: its picture scales with its rectangle.
    item->SetStretch(true);
    return AddItem(std::move(item), X, Y);
}

AbstractSprite* VPopupSprite::AddItem(std::unique_ptr<AbstractSprite> Sprite, int32_t X, int32_t Y) {
    if (Sprite == nullptr) return nullptr;
    Sprite->SetLeft(X);
    Sprite->SetTop(Y);
    // Read after the move and before AddChild: this rectangle is where the item flies to and back
    // from.
    const TRect target = Sprite->GetBoundsRect();
    AbstractSprite* item = AddChild(std::move(Sprite));
    Items.push_back(item);
    Targets.push_back(target);
    return item;
}

TActionPtr VPopupSprite::Move(int32_t Item, const TRect& From, const TRect& To, int32_t DurationMs) {
    // Item must be below ItemCount.
    return MakeAction<TAnimationAction>(Items[size_t(Item)],
                                        std::make_unique<VSimpleMoveAnimation>(From, To, DurationMs));
}

TActionPtr VPopupSprite::Pause(int64_t DurationMs) {
    // The duration is 64-bit because TotalMs sums three int32 values; Clamp32 turns an overflowing
    // sum into INT32_MAX.
    return MakeAction<TAnimationAction>(this, std::make_unique<VSleepAnimation>(Clamp32(DurationMs)));
}

TFunctorPtr VPopupSprite::Show(bool Visible) {
    return OnLiving(this, [Visible](AbstractSprite* s) { s->SetVisible(Visible); });
}

TFunctorPtr VPopupSprite::ReleaseLater() {
    return OnLiving(this, [](AbstractSprite* s) { static_cast<VPopupSprite*>(s)->ReleaseSelf(); });
}

TActionPtr VPopupSprite::CreateShowAction() {
    TActionPtr base = MakeAction<TAbstractAction>();
    // With no items, the action is empty: nothing is shown, and the pop-up is not released even
    // with AutoFree.
    if (Items.empty()) return base;
    for (int32_t i = 0; i < ItemCount(); ++i) base->AddFunctor(Move(i, Origin(), Targets[size_t(i)], ShowMs));
    base->AddListener(Show(true));
    ActionThen(*base, Pause(ShowMs));
    return base;
}

TActionPtr VPopupSprite::CreateShowHideAction() {
    TActionPtr base = MakeAction<TAbstractAction>();
    if (Items.empty()) return base;
    for (int32_t i = 0; i < ItemCount(); ++i) {
        // Each item gets its own chain of fly out, hold and fly back, all with the same show, hold
        // and hide times.
        TActionPtr chain = Move(i, Origin(), Targets[size_t(i)], ShowMs);
        ActionThen(*chain, Pause(HoldMs));
        ActionThen(*chain, Move(i, Targets[size_t(i)], Origin(), HideMs));
        base->AddFunctor(std::move(chain));
    }
    base->AddListener(Show(true));
    // For example, show 200, hold 500 and hide 300 give a 1000 ms pause, the length of every
    // item's chain, so the hide and release come after all items are back.
    ActionThen(*base, Pause(TotalMs()));
    // These reach the end of the chain: they run when the whole pause ends.
    base->AddListener(Show(false));
    if (AutoFree) base->AddListener(ReleaseLater());
    return base;
}

TActionPtr VPopupSprite::CreateHideAction() {
    TActionPtr base = MakeAction<TAbstractAction>();
    if (Items.empty()) return base;
    for (int32_t i = 0; i < ItemCount(); ++i) base->AddFunctor(Move(i, Targets[size_t(i)], Origin(), HideMs));
    base->AddListener(Show(true));
    ActionThen(*base, Pause(HideMs));
    base->AddListener(Show(false));
    if (AutoFree) base->AddListener(ReleaseLater());
    return base;
}

// ---- VShowHideSprite ---------------------------------------------------------------------------

VShowHideSprite::VShowHideSprite(std::unique_ptr<AbstractSprite> Content) {
    SetAlpha(0.0f);
    if (Content != nullptr) {
        SetWidth(Content->GetWidth());
        SetHeight(Content->GetHeight());
        AddChild(std::move(Content));
    }
    SetVisible(false);
}

VShowHideSprite::~VShowHideSprite() = default;

TActionPtr VShowHideSprite::CreateShowHideAction(int32_t FadeInMs, int32_t HoldMs, int32_t FadeOutMs) {
    TActionPtr first = MakeAction<TAnimationAction>(this, std::make_unique<VSleepAnimation>(1));
    // Shown when the 1 ms pause ends, still at Alpha 0: nothing is drawn before the fade-in.
    first->AddListener(OnLiving(this, [](AbstractSprite* s) { s->SetVisible(true); }));
    ActionThen(*first, MakeAction<TAnimationAction>(this, std::make_unique<VAlphaExAnimation>(FadeInMs, 0.0, 1.0)));
    // A 1.0 to 1.0 animation changes nothing on screen; it keeps the content fully shown for
    // HoldMs before the fade-out starts.
    ActionThen(*first, MakeAction<TAnimationAction>(this, std::make_unique<VAlphaExAnimation>(HoldMs, 1.0, 1.0)));
    ActionThen(*first, MakeAction<TAnimationAction>(this, std::make_unique<VAlphaExAnimation>(FadeOutMs, 1.0, 0.0)));
    // Added after the chain, so it runs when the fade-out ends.
    first->AddListener(OnLiving(this, [](AbstractSprite* s) { s->SetVisible(false); }));
    return first;
}

}  // namespace morvek
