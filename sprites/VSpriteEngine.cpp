/*
 * Routes mouse, keyboard, time and painting into a root sprite's tree, remembering the hovered,
 * captured, focused and hover-group sprites, handing Tab to a tab-order engine and key
 * combinations to a shortcut engine. Each sprite pointed at the engine reports its destruction to
 * ForgetSprite and its focus to SpriteFocused. Every dispatch holds a TDispatchGuard, so sprites
 * forgotten during it are listed in died_, and re-checks the handle from Alive() after each call
 * out, returning without touching members once it has expired. TGroupAlphaPool lends reusable
 * surfaces by size.
 */
#include "sprites/VSpriteEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "graphics/graphicFactoryInter.h"
#include "graphics/q_Impl.h"

namespace morvek {

// A function-local static, made on first use; each engine adds itself in its constructor and
// erases itself in its destructor.
std::vector<VSpriteEngine*>& VSpriteEngine::LiveEngines() {
    static std::vector<VSpriteEngine*> engines;
    return engines;
}

class VSpriteEngine::TDispatchGuard {
public:
    explicit TDispatchGuard(VSpriteEngine& engine) : engine_(engine), alive_(engine.life_) {
        // Only the outermost dispatch clears died_, so nested dispatches keep the sprites an outer
        // one has seen die.
        if (engine.dispatchDepth_++ == 0) engine.died_.clear();
    }
    ~TDispatchGuard() {
        // The depth is touched only while the engine is still alive.
        if (!alive_.expired()) --engine_.dispatchDepth_;
    }
    TDispatchGuard(const TDispatchGuard&) = delete;
    TDispatchGuard& operator=(const TDispatchGuard&) = delete;

private:
    VSpriteEngine& engine_;
    std::weak_ptr<char> alive_;
};

// ---------------------------------------------------------------------------------------------
// TGroupAlphaPool

TGroupAlphaPool::TGroupAlphaPool() = default;
TGroupAlphaPool::~TGroupAlphaPool() = default;

// Takes a free slot of exactly that size, else the first free slot (resized), else a new slot
// counted in Created. Free slots 10x10 and 20x20 asked for 20x20: the first is kept as fallback,
// the second matches; asked for 30x30, the first is resized.
AbstractSurface& TGroupAlphaPool::Acquire(int32_t Width, int32_t Height) {
    TSlot* chosen = nullptr;
    for (TSlot& slot : slots_) {
        if (slot.InUse) continue;
        if (slot.Surface->GetWidth() == Width && slot.Surface->GetHeight() == Height) {
            chosen = &slot;
            break;
        }
        if (chosen == nullptr) chosen = &slot;
    }
    if (chosen == nullptr) {
        slots_.push_back(TSlot{std::make_unique<VQSurface>(), false});
        ++Created;
        chosen = &slots_.back();
    }
    auto& surface = static_cast<VQSurface&>(*chosen->Surface);
    if (surface.GetWidth() != Width || surface.GetHeight() != Height) surface.Pixels->SetSize(Width, Height);
    // Reset on every loan: the last borrower may have changed transparency or alpha.
    surface.SetTransparent(false);
    surface.Alpha = 1.0f;
    chosen->InUse = true;
    return surface;
}

// A surface the pool did not lend changes nothing.
void TGroupAlphaPool::Release(AbstractSurface& Surface) {
    for (TSlot& slot : slots_)
        if (slot.Surface.get() == &Surface) slot.InUse = false;
}

// ---------------------------------------------------------------------------------------------
// VSpriteEngine

VSpriteEngine::VSpriteEngine(int16_t DefaultCursor)
    : TabFocus(std::make_unique<VTabFocusEngine>(&VSpriteEngine::CanFocusSprite, this)),
      ShortCuts(std::make_unique<VShortCutEngine>(false)), Root(std::make_unique<TRootSprite>(this)),
      CurrentCursor(DefaultCursor), DefaultCursor(DefaultCursor) {
    // The root reports destruction and focus like any other sprite.
    PointAtEngine(Root.get());
    LiveEngines().push_back(this);
}

VSpriteEngine::~VSpriteEngine() {
    // Dying sprites still reach the Tab order and the shortcuts.
    Root.reset();
    std::erase(LiveEngines(), this);
}

// The Tab order's callback; Data goes unused, and an object that is not a sprite never takes the
// focus.
bool VSpriteEngine::CanFocusSprite(void*, VObject* Sprite) {
    const auto* sprite = dynamic_cast<AbstractSprite*>(Sprite);
    return sprite != nullptr && sprite->CanFocus();
}

void VSpriteEngine::PointAtEngine(AbstractSprite* Sprite) {
    Sprite->OnDestroyNotify = TSpriteNotification::Of<&VSpriteEngine::ForgetSprite>(this);
    Sprite->OnFocusNotify = TSpriteNotification::Of<&VSpriteEngine::SpriteFocused>(this);
}

void VSpriteEngine::ForgetSprite(AbstractSprite* Sprite) {
    // Recorded only during a dispatch, where handlers check Died; every held pointer to the sprite
    // is cleared.
    if (dispatchDepth_ > 0) died_.push_back(Sprite);
    for (AbstractSprite** held : {&HoveredSprite, &CapturedSprite, &FocusedSprite, &HoverGroupSprite})
        if (*held == Sprite) *held = nullptr;
    TabFocus->RemoveSprite(Sprite);
    ShortCuts->RemoveTarget(Sprite);
}

void VSpriteEngine::ForgetTree(AbstractSprite* Sprite) {
    // Nothing fires, as when the sprite is destroyed: the flags are only put right, so that the
    // sprite, put back later, takes the focus, a press and the hover again like any other.
    const auto within = [Sprite](const AbstractSprite* held) {
        // True when held is Sprite itself or one of its descendants; a null held gives false.
        for (const AbstractSprite* s = held; s != nullptr; s = s->Parent)
            if (s == Sprite) return true;
        return false;
    };
    if (within(FocusedSprite)) {
        FocusedSprite->Focused = false;
        FocusedSprite = nullptr;
    }
    if (within(CapturedSprite)) {
        CapturedSprite->Pressed = false;
        CapturedSprite = nullptr;
    }
    for (AbstractSprite** held : {&HoveredSprite, &HoverGroupSprite})
        if (within(*held)) {
            (*held)->Hovered = false;
            *held = nullptr;
        }
}

bool VSpriteEngine::Died(const AbstractSprite* Sprite) const {
    return Sprite != nullptr && std::find(died_.begin(), died_.end(), Sprite) != died_.end();
}

// The previous sprite loses the focus first; its handler may destroy the engine or the new sprite,
// and one that died is not recorded.
void VSpriteEngine::SpriteFocused(AbstractSprite* Sprite) {
    TDispatchGuard guard(*this);
    const std::weak_ptr<void> alive = Alive();
    AbstractSprite* previous = FocusedSprite;
    if (previous != nullptr && previous != Sprite) {
        previous->KillFocus();
        if (alive.expired()) return;
    }
    if (!Died(Sprite)) FocusedSprite = Sprite;
}

void VSpriteEngine::Tick(double ElapsedMs) {
    // Scaled time gathers and only whole milliseconds go out: scale 0.5, 3 ms elapsed, 0.4 kept
    // gives 1.9, so n is 1 and 0.9 stays.
    TimeAccumulator = ElapsedMs * TimeScale + TimeAccumulator;
    const double whole = std::trunc(TimeAccumulator);
    TimeAccumulator -= whole;
    const int32_t n = whole >= double(INT32_MAX) ? INT32_MAX : whole <= 0 ? 0 : int32_t(whole);
    if (n <= 0) return;
    const std::weak_ptr<void> alive = Alive();
    // Released sprites are deleted before the update, which then reaches only live ones.
    Root->Children.DeleteReleased();
    if (alive.expired()) return;
    Root->Children.UpdateAll(n);
}

namespace {

// The earliest due time in the subtrees of the list; stops at 0.
int32_t EarliestUpdateDue(const VSpriteList& List, int32_t Earliest) {
    // A released or animating sprite needs work now, so 0 returns at once; negative due times
    // count as 0, and the children are searched too.
    for (int32_t i = 0; i < List.Count() && Earliest > 0; ++i) {
        const AbstractSprite* sprite = List.GetItem(i);
        if (sprite->GetReleased() || sprite->AnimationCount() > 0) return 0;
        Earliest = std::min(Earliest, std::max(sprite->UpdateDueMs(), 0));
        Earliest = EarliestUpdateDue(sprite->GetChildren(), Earliest);
    }
    return Earliest;
}

}  // namespace

int64_t VSpriteEngine::MsUntilDue() const {
    const int32_t due = EarliestUpdateDue(Root->Children, kUpdateNeverDue);
    if (due == kUpdateNeverDue) return -1;
    // A stopped clock never gathers the time: each frame looks, as before.
    if (due == 0 || !(TimeScale > 0)) return 0;
    // Tick hands out whole scaled milliseconds and keeps the fraction.
    const double wall = std::ceil((double(due) - TimeAccumulator) / TimeScale);
    // Due 10, 0.5 gathered, scale 2: ceil(9.5 / 2) gives 5 wall milliseconds.
    return wall <= 0 ? 0 : wall >= double(INT32_MAX) ? INT32_MAX : int64_t(wall);
}

// Paints only the part of Rect inside the surface. With the rectangle at (40, 30) the root sits at
// (-40, -30), so a sprite at screen (50, 35) lands at (10, 5) on the sub-surface; TRootAt puts the
// root back at 0,0 even when painting throws.
void VSpriteEngine::PaintRect(AbstractSurface& Surface, const TRect& Rect, const IRegionLookup* Regions) {
    const TRect rect = Rect.Intersected({0, 0, Surface.GetWidth(), Surface.GetHeight()});
    if (rect.IsEmpty()) return;
    std::unique_ptr<VQSurface> part = GetGraphicFactory().CreateSubSurface(Surface, rect);
    // The root moves so that sprites keep their screen coordinates on the sub-surface.
    struct TRootAt {
        const std::weak_ptr<void> alive;
        AbstractSprite& root;
        ~TRootAt() {
            if (alive.expired()) return;
            root.Left = 0;
            root.Top = 0;
        }
    } rootAt{Alive(), *Root};
    Root->Left = -rect.Left;
    Root->Top = -rect.Top;
    Root->Children.PaintAll(*part, Regions, rect.Left, rect.Top);
}

// The rectangle goes unused: every sprite is asked.
void VSpriteEngine::CollectRegions(AbstractSurface& Surface, const TRect&, TStampCallback StampCallback, void* Data) {
    Root->Children.CollectAll(Surface, StampCallback, Data);
}

void VSpriteEngine::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    NoteSpriteActivity();
    if (Button == mbRight && !HandleRightButton) return;
    // A second press before the release would leave the first sprite pressed for good.
    if (CapturedSprite != nullptr) return;
    TDispatchGuard guard(*this);
    const std::weak_ptr<void> alive = Alive();
    // The sprite that took the press becomes the capture, unless it died during the dispatch.
    AbstractSprite* taken = Root->Children.DispatchMouseDown(Button, Shift, X, Y);
    if (alive.expired()) return;
    CapturedSprite = Died(taken) ? nullptr : taken;
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void VSpriteEngine::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    NoteSpriteActivity();
    if (Button == mbRight && !HandleRightButton) return;
    TDispatchGuard guard(*this);
    const std::weak_ptr<void> alive = Alive();
    if (AbstractSprite* captured = CapturedSprite) {
        // The capture ends with the release even when a handler throws: else every later press
        // would be refused.
        struct TReleaseCapture {
            VSpriteEngine& engine;
            const std::weak_ptr<void>& alive;
            ~TReleaseCapture() {
                if (!alive.expired()) engine.CapturedSprite = nullptr;
            }
        } release{*this, alive};
        // The captured sprite hears the release wherever the pointer is.
        captured->DispatchMouseUp(Button, Shift, X, Y);
        if (alive.expired()) return;
    }
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void VSpriteEngine::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    NoteSpriteActivity();
    TDispatchGuard guard(*this);
    const std::weak_ptr<void> alive = Alive();
    // A sprite whose HoverGroup flag was cleared stops being the hover group.
    if (HoverGroupSprite != nullptr && !HoverGroupSprite->HoverGroup) HoverGroupSprite = nullptr;

    // While captured, only the capture and the hover group hear the move; hover, cursor and
    // OnMouseMove are left alone.
    if (AbstractSprite* captured = CapturedSprite) {
        captured->DispatchMouseMove(Shift, X, Y);
        if (alive.expired()) return;
        if (HoverGroupSprite != nullptr && HoverGroupSprite != captured)
            HoverGroupSprite->DispatchMouseMove(Shift, X, Y);
        return;
    }

    AbstractSprite* hit = Root->Children.DispatchMouseMove(Shift, X, Y);
    if (alive.expired()) return;
    // Every call out may destroy sprites, so the hit is checked again after each one.
    auto live = [&](AbstractSprite* sprite) { return Died(sprite) ? nullptr : sprite; };
    hit = live(hit);
    // The old sprite leaves first (unless it is the hover group), then a changed group leaves, the
    // new group enters, and the hit enters unless it is the group.
    if (hit != HoveredSprite) {
        TEngineKey key;
        AbstractSprite* oldGroup = HoverGroupSprite;
        if (AbstractSprite* old = HoveredSprite; old != nullptr && old != HoverGroupSprite) {
            old->SetHovered(key, false);
            if (alive.expired()) return;
        }
        hit = live(hit);
        AbstractSprite* group = nullptr;
        // The nearest HoverGroup sprite below the root wins; a disabled one gives no group and
        // ends the search.
        for (AbstractSprite* s = hit; s != nullptr && s != Root.get(); s = s->Parent)
            if (s->HoverGroup) {
                group = s->Enabled ? s : nullptr;
                break;
            }
        if (HoverGroupSprite != nullptr && HoverGroupSprite != group) {
            HoverGroupSprite->SetHovered(key, false);
            if (alive.expired()) return;
        }
        group = live(group);
        // Compared with the group from before the calls, so a group that stays does not enter
        // again.
        if (group != nullptr && group != oldGroup) {
            group->SetHovered(key, true);
            if (alive.expired()) return;
        }
        hit = live(hit);
        if (hit != nullptr && hit != group) {
            hit->SetHovered(key, true);
            if (alive.expired()) return;
        }
        HoverGroupSprite = live(group);
    } else if (hit != nullptr) {
        // The still-hovered sprite hears the move a second time, as the screens expect.
        hit->DispatchMouseMove(Shift, X, Y);
        if (alive.expired()) return;
        if (HoverGroupSprite != nullptr && HoverGroupSprite != hit) {
            HoverGroupSprite->DispatchMouseMove(Shift, X, Y);
            if (alive.expired()) return;
        }
    }
    hit = live(hit);
    HoveredSprite = hit;
    // A sprite with UseDefaultCursor, or none under the pointer, gives the engine's default
    // cursor.
    CurrentCursor = hit != nullptr && !hit->UseDefaultCursor ? hit->Cursor : DefaultCursor;
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void VSpriteEngine::MouseEnter() {
    NoteSpriteActivity();
    // Ignored during a capture; the hovered sprite loses its hover, and the pointer is cleared
    // only if no handler set another meanwhile.
    if (CapturedSprite != nullptr) return;
    TDispatchGuard guard(*this);
    const std::weak_ptr<void> alive = Alive();
    if (AbstractSprite* hovered = HoveredSprite) {
        hovered->SetHovered(TEngineKey(), false);
        if (alive.expired()) return;
        if (HoveredSprite == hovered) HoveredSprite = nullptr;
    }
    if (OnMouseEnter) OnMouseEnter(this);
}

void VSpriteEngine::MouseLeave() {
    NoteSpriteActivity();
    if (CapturedSprite != nullptr) return;
    TDispatchGuard guard(*this);
    const std::weak_ptr<void> alive = Alive();
    if (AbstractSprite* hovered = HoveredSprite) {
        hovered->SetHovered(TEngineKey(), false);
        if (alive.expired()) return;
        if (HoveredSprite == hovered) HoveredSprite = nullptr;
    }
    if (OnMouseLeave) OnMouseLeave(this);
}

// Key goes by reference: the focused sprite, then OnKeyDown, may change it before the shortcut is
// built from it; a zero shortcut triggers nothing.
void VSpriteEngine::KeyDown(uint16_t& Key, TShiftState Shift) {
    NoteSpriteActivity();
    TDispatchGuard guard(*this);
    const std::weak_ptr<void> alive = Alive();
    if (FocusedSprite != nullptr) {
        FocusedSprite->KeyDown(Key, Shift);
        if (alive.expired()) return;
    }
    if (OnKeyDown) {
        OnKeyDown(this, Key, Shift);
        if (alive.expired()) return;
    }
    const TShortCut shortCut = morvek::ShortCut(Key, Shift);
    if (shortCut != 0) ShortCuts->Trigger(shortCut);
}

void VSpriteEngine::KeyUp(uint16_t& Key, TShiftState Shift) {
    NoteSpriteActivity();
    TDispatchGuard guard(*this);
    const std::weak_ptr<void> alive = Alive();
    if (FocusedSprite != nullptr) {
        FocusedSprite->KeyUp(Key, Shift);
        if (alive.expired()) return;
    }
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void VSpriteEngine::KeyPress(char& Key) {
    NoteSpriteActivity();
    TDispatchGuard guard(*this);
    const std::weak_ptr<void> alive = Alive();
    if (FocusedSprite != nullptr) {
        FocusedSprite->KeyPress(Key);
        if (alive.expired()) return;
    }
    if (OnKeyPress) {
        OnKeyPress(this, Key);
        if (alive.expired()) return;
    }
    // A handler that changes Key from Tab keeps the focus where it is.
    if (Key != '\t') return;
    AbstractSprite* current = FocusedSprite;
    auto* next = dynamic_cast<AbstractSprite*>(TabFocus->NextSprite(current));
    // NextSprite gives null when no other sprite can take the focus, and the comparison skips
    // refocusing the current one.
    if (next != nullptr && next != current) next->SetFocus();
}

}  // namespace morvek
