/*
 * Implements the sprite tree and the engine that drives it. Each AbstractSprite owns its children
 * through a VSpriteList, and a VSpriteEngine owns a hidden root sprite whose children are the
 * scene. The engine turns mouse, key and timer input into calls down the tree and keeps raw
 * pointers to the hovered, captured and focused sprites. Those pointers are cleared by destroy and
 * focus notifications that each child forwards up its parents to the root. Any handler may free a
 * sprite, a list or the engine, so loops hold a life watch or weak pointer and stop as soon as it
 * reports the owner gone.
 */
#include "sprites/Sprites.h"

#include <cxxabi.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "foundation/Convert.h"
#include "foundation/Exception.h"
#include "graphics/graphicFactoryInter.h"
#include "graphics/q_Impl.h"
#include "sprites/Rounding.h"

namespace morvek {
namespace {

// Stamps start at 1000 and only grow, and each sprite takes one at construction.
int64_t gNextSpriteStamp = 1000;

// Every engine alive on the main thread: a destroyed sprite reaches each, attached or not.
std::vector<VSpriteEngine*>& LiveEngines() {
    static std::vector<VSpriteEngine*> engines;
    return engines;
}

const std::string kPropertyLeft = "X坐标";
const std::string kPropertyTop = "Y坐标";
const std::string kPropertyWidth = "宽度";
const std::string kPropertyHeight = "高度";
const std::string kPropertyParent = "父精灵";
const std::string kPropertyVisible = "是否可见";
const std::string kPropertyEnabled = "是否响应输入";
// The sprite's own properties come after the inherited ones, in the order of this array.
const std::string* const kSpriteProperties[] = {&kPropertyLeft,   &kPropertyTop,     &kPropertyWidth,  &kPropertyHeight,
                                                &kPropertyParent, &kPropertyVisible, &kPropertyEnabled};
constexpr int kSpritePropertyCount = int(std::size(kSpriteProperties));

constexpr TARGBColor32 kFrameColor = 0xFFFFFFFF;

std::string BooleanText(bool value) { return value ? "True" : "False"; }

// Rectangles are half-open, so rectangles that only touch at an edge do not overlap.
bool Overlaps(const TRect& a, const TRect& b) {
    return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
           std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

TRect Intersect(const TRect& a, const TRect& b) {
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

// Also true of the inverted rectangle Intersect returns for disjoint inputs.
bool IsEmptyRect(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

TRect Union(const TRect& a, const TRect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

// Overlap count and union of the rectangles a subtree covers this frame (surface coordinates).
struct TCoverage {
    int Count = 0;
    TRect Union;

    // Count grows only when a new rectangle meets the union so far, so Count 1 means nothing drawn
    // overlaps anything else. For example, two disjoint rectangles give Count 1, and a third one
    // that meets their union gives 2.
    void Add(const TRect& rect) {
        if (IsEmptyRect(rect)) return;
        if (Count == 0) {
            Count = 1;
            Union = rect;
            return;
        }
        if (Overlaps(rect, Union)) ++Count;
        Union = morvek::Union(Union, rect);
    }
};

// Looks up the region recorded under each stamp in the subtree, shifts it into the surface's
// coordinates and clips it. A sprite with no recorded region adds nothing.
void GatherCoverage(AbstractSprite& sprite, const IRegionLookup& regions, const TRect& clip, int32_t offsetX,
                    int32_t offsetY, TCoverage& coverage) {
    TRect rect;
    if (regions.Lookup(sprite.GetStamp(), rect)) {
        rect = {rect.Left - offsetX, rect.Top - offsetY, rect.Right - offsetX, rect.Bottom - offsetY};
        coverage.Add(Intersect(rect, clip));
    }
    VSpriteList& children = sprite.GetChildren();
    for (int32_t i = 0; i < children.Count(); ++i)
        GatherCoverage(*children.GetItem(i), regions, clip, offsetX, offsetY, coverage);
}

}  // namespace

// Marks the top of an engine's tree, and FindEngine recognises it by its type.
class VSpriteEngine::TRootSprite final : public AbstractSprite {
public:
    explicit TRootSprite(VSpriteEngine* engine) : Engine(engine) {}
    VSpriteEngine* Engine;
};

// Counts nested dispatches. Only the outermost one clears died_, so every sprite freed during one
// input event stays listed until the next outermost dispatch starts. The destructor touches the
// engine only while its life_ still exists.
class VSpriteEngine::TDispatchGuard {
public:
    explicit TDispatchGuard(VSpriteEngine& engine) : engine_(engine), alive_(engine.life_) {
        if (engine.dispatchDepth_++ == 0) engine.died_.clear();
    }
    ~TDispatchGuard() {
        if (!alive_.expired()) --engine_.dispatchDepth_;
    }
    TDispatchGuard(const TDispatchGuard&) = delete;
    TDispatchGuard& operator=(const TDispatchGuard&) = delete;

private:
    VSpriteEngine& engine_;
    std::weak_ptr<char> alive_;
};

int64_t NextSpriteStamp() { return gNextSpriteStamp++; }

namespace {
int64_t gSpriteActivity = 0;
}  // namespace

// Both counters only grow, so their sum moves whenever either does.
int64_t SpriteActivityMark() { return gNextSpriteStamp + gSpriteActivity; }
// Called on input, on release and on a new animation, so that SpriteActivityMark moves.
void NoteSpriteActivity() { ++gSpriteActivity; }

void RestampTree(AbstractSprite* Sprite) {
    if (Sprite != nullptr) Sprite->RestampSubtree();
}

// ---------------------------------------------------------------------------------------------
// TGroupAlphaPool

TGroupAlphaPool::TGroupAlphaPool() = default;
TGroupAlphaPool::~TGroupAlphaPool() = default;

// Prefers a free slot of exactly the requested size, and otherwise takes the first free slot and
// resizes it. A slot is added, and counted in Created, only when every slot is in use. The surface
// is returned opaque with alpha 1 and stays in use until Release.
AbstractSurface& TGroupAlphaPool::Acquire(int32_t Width, int32_t Height) {
    TSlot* chosen = nullptr;
    for (TSlot& slot : slots_) {
        if (slot.InUse) continue;
        if (slot.Surface->GetWidth() == Width && slot.Surface->GetHeight() == Height) {
            chosen = &slot;
            break;
        }
        // The first free slot is kept as a fallback while the loop looks on for an exact size.
        if (chosen == nullptr) chosen = &slot;
    }
    if (chosen == nullptr) {
        slots_.push_back(TSlot{std::make_unique<VQSurface>(), false});
        ++Created;
        chosen = &slots_.back();
    }
    auto& surface = static_cast<VQSurface&>(*chosen->Surface);
    if (surface.GetWidth() != Width || surface.GetHeight() != Height) surface.Pixels->SetSize(Width, Height);
    surface.SetTransparent(false);
    surface.Alpha = 1.0f;
    chosen->InUse = true;
    return surface;
}

// Matches by address, so a surface that did not come from this pool changes nothing.
void TGroupAlphaPool::Release(AbstractSurface& Surface) {
    for (TSlot& slot : slots_)
        if (slot.Surface.get() == &Surface) slot.InUse = false;
}

// ---------------------------------------------------------------------------------------------
// VSpriteList

VSpriteList::~VSpriteList() { Clear(); }

void VSpriteList::CheckIndex(int32_t Index, int32_t Limit) const {
    // Limit is inclusive. Insertion passes Count so that the index one past the end is allowed,
    // and the other calls pass Count - 1.
    if (Index < 0 || Index > Limit) throw EListError(Index);
}

AbstractSprite* VSpriteList::GetItem(int32_t Index) const {
    CheckIndex(Index, Count() - 1);
    return items_[size_t(Index)].get();
}

int32_t VSpriteList::IndexOf(const AbstractSprite* Sprite) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == Sprite) return int32_t(i);
    return -1;
}

// Every check runs before the list takes the sprite.
void VSpriteList::InsertOwned(int32_t Index, AbstractSprite* Sprite) {
    if (Sprite == nullptr) throw Exception("Cannot add a missing sprite");
    if (Sprite->OwnerList != nullptr) throw Exception("不能把一个精灵加入两个列表");
    // A sprite under itself would make the tree a loop.
    for (const AbstractSprite* up = owner_; up != nullptr; up = up->Parent)
        if (up == Sprite) throw Exception("Cannot add a sprite under itself");
    CheckIndex(Index, Count());
    items_.insert(items_.begin() + Index, std::unique_ptr<AbstractSprite>(Sprite));
    Sprite->OwnerList = this;
    Sprite->Parent = owner_;
    // A child reports destruction and focus to its parent, which forwards them to its own parent.
    // A list without an owner leaves the sprite's notifications as they are.
    if (owner_ != nullptr) {
        Sprite->OnDestroyNotify = TSpriteNotification::Of<&AbstractSprite::ChildDestroyNotify>(owner_);
        Sprite->OnFocusNotify = TSpriteNotification::Of<&AbstractSprite::ChildFocusNotify>(owner_);
    }
    RestampTree(Sprite);
}

// Extracts the old sprite and inserts the new one in its place. If that insertion throws, the old
// sprite goes back and the exception is rethrown. On success the caller receives the old sprite.
std::unique_ptr<AbstractSprite> VSpriteList::SetItem(int32_t Index, std::unique_ptr<AbstractSprite>&& Sprite) {
    CheckIndex(Index, Count() - 1);
    if (Sprite != nullptr && Sprite->OwnerList != nullptr) throw Exception("不能把一个精灵加入两个列表");
    std::unique_ptr<AbstractSprite> old = Extract(Index);
    try {
        Insert(Index, std::move(Sprite));
    } catch (...) {
        Insert(Index, std::move(old));
        throw;
    }
    return old;
}

// The sprite is destroyed when this method returns, after it has left the list.
void VSpriteList::Delete(int32_t Index) {
    CheckIndex(Index, Count() - 1);
    std::unique_ptr<AbstractSprite> sprite = std::move(items_[size_t(Index)]);
    items_.erase(items_.begin() + Index);
    // Parent and notifications stay: its destruction still reaches the engine through them.
    sprite->OwnerList = nullptr;
}

// Unlike Delete, cuts every link to the old tree and has the engine drop its references without
// firing events. The engine is looked up first, while the chain to the root still exists.
std::unique_ptr<AbstractSprite> VSpriteList::Extract(int32_t Index) {
    CheckIndex(Index, Count() - 1);
    VSpriteEngine* engine = owner_ != nullptr ? owner_->FindEngine() : nullptr;
    std::unique_ptr<AbstractSprite> sprite = std::move(items_[size_t(Index)]);
    items_.erase(items_.begin() + Index);
    sprite->OwnerList = nullptr;
    sprite->Parent = nullptr;
    sprite->OnDestroyNotify = {};
    sprite->OnFocusNotify = {};
    if (engine != nullptr) engine->ForgetTree(sprite.get());
    return sprite;
}

void VSpriteList::Remove(AbstractSprite* Sprite) {
    const int32_t index = IndexOf(Sprite);
    if (index >= 0) Delete(index);
}

// Destroys from the back, one sprite at a time, so the list is already shorter when each
// destructor runs.
void VSpriteList::Clear() {
    while (!items_.empty()) {
        std::unique_ptr<AbstractSprite> sprite = std::move(items_.back());
        items_.pop_back();
        sprite->OwnerList = nullptr;
    }
}

// To indexes the list after From has been taken out, and both must be existing indices.
void VSpriteList::Move(int32_t From, int32_t To) {
    if (From == To) return;
    CheckIndex(From, Count() - 1);
    CheckIndex(To, Count() - 1);
    std::unique_ptr<AbstractSprite> sprite = std::move(items_[size_t(From)]);
    items_.erase(items_.begin() + From);
    AbstractSprite* raw = sprite.get();
    items_.insert(items_.begin() + To, std::move(sprite));
    RestampTree(raw);
}

// The sort is stable, so equal sprites keep their order. Only the sprites from the first changed
// position on are restamped.
void VSpriteList::Sort(const std::function<int(AbstractSprite* A, AbstractSprite* B)>& Compare) {
    std::vector<AbstractSprite*> before;
    before.reserve(items_.size());
    for (const auto& item : items_) before.push_back(item.get());
    std::stable_sort(items_.begin(), items_.end(),
                     [&](const std::unique_ptr<AbstractSprite>& a, const std::unique_ptr<AbstractSprite>& b) {
                         return Compare(a.get(), b.get()) < 0;
                     });
    size_t first = 0;
    while (first < items_.size() && items_[first].get() == before[first]) ++first;
    for (size_t i = first; i < items_.size(); ++i) RestampTree(items_[i].get());
}

void VSpriteList::PaintAll(AbstractSurface& Surface, const IRegionLookup* Regions, int32_t OffsetX, int32_t OffsetY) {
    if (items_.empty()) return;
    const TLifeWatch alive(watched_);
    // Count is read again on each pass, and the loop stops when the list itself dies, because a
    // sprite's handler may remove siblings or free the owner.
    for (int32_t i = 0; i < Count(); ++i) {
        items_[size_t(i)]->Paint(Surface, Regions, OffsetX, OffsetY);
        if (alive.Gone()) return;
    }
}

void VSpriteList::CollectAll(AbstractSurface& Surface, TStampCallback StampCallback, void* Data) {
    if (items_.empty()) return;
    const TLifeWatch alive(watched_);
    for (int32_t i = 0; i < Count(); ++i) {
        items_[size_t(i)]->Collect(Surface, StampCallback, Data);
        if (alive.Gone()) return;
    }
}

void VSpriteList::UpdateAll(int32_t ElapsedMs) {
    if (items_.empty()) return;
    const TLifeWatch alive(watched_);
    for (int32_t i = 0; i < Count(); ++i) {
        items_[size_t(i)]->UpdateTree(ElapsedMs);
        if (alive.Gone()) return;
    }
}

void VSpriteList::DeleteReleased() {
    if (items_.empty()) return;
    const TLifeWatch alive(watched_);
    // Walks from the back. After a deletion the index is capped at the new Count, so removals made
    // by handlers during the walk cannot run past the end.
    for (int32_t i = Count() - 1; i >= 0; i = std::min(i - 1, Count() - 1)) {
        AbstractSprite* sprite = items_[size_t(i)].get();
        // A released sprite goes together with its whole subtree. Otherwise its children are
        // searched.
        if (sprite->Released)
            Delete(i);
        else
            sprite->Children.DeleteReleased();
        if (alive.Gone()) return;
    }
}

AbstractSprite* VSpriteList::DispatchMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    const TLifeWatch alive(watched_);
    // Topmost first: the last child paints last, so it is offered the press first, and the first
    // sprite that takes it ends the search.
    for (int32_t i = Count() - 1; i >= 0; i = std::min(i - 1, Count() - 1)) {
        AbstractSprite* sprite = items_[size_t(i)].get();
        if (!sprite->Visible || !sprite->Enabled) continue;
        if (AbstractSprite* taken = sprite->DispatchMouseDown(Button, Shift, X, Y)) return taken;
        if (alive.Gone()) return nullptr;
    }
    return nullptr;
}

AbstractSprite* VSpriteList::DispatchMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    const TLifeWatch alive(watched_);
    for (int32_t i = Count() - 1; i >= 0; i = std::min(i - 1, Count() - 1)) {
        AbstractSprite* sprite = items_[size_t(i)].get();
        if (!sprite->Visible || !sprite->Enabled) continue;
        if (AbstractSprite* taken = sprite->DispatchMouseMove(Shift, X, Y)) return taken;
        if (alive.Gone()) return nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// AbstractSprite

AbstractSprite::AbstractSprite() : Stamp(NextSpriteStamp()) {}

// Tells the parent chain first, then every live engine, whether or not this sprite is in its tree.
// Children are destroyed only after that, so each engine has already forgotten the parent when
// they die.
AbstractSprite::~AbstractSprite() {
    if (OnDestroyNotify) OnDestroyNotify(this);
    for (VSpriteEngine* engine : LiveEngines()) engine->ForgetSprite(this);
    Children.Clear();
    // Each animation is marked Terminated before the list frees it.
    for (auto& animation : Animations) animation->Terminated = true;
    Animations.clear();
}

// Sets Pressed itself as well, so a direct call also starts a press.
void AbstractSprite::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    Pressed = true;
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void AbstractSprite::MouseEnter() {
    if (OnMouseEnter) OnMouseEnter(this);
}

void AbstractSprite::MouseLeave() {
    if (OnMouseLeave) OnMouseLeave(this);
}

void AbstractSprite::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

// GCC 12 warns (-Wdangling-pointer) that the sprite keeps the address of the local watch: it cannot
// see that the watch unlinks itself at its end, and that a watch whose sprite died has nothing to unlink.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
// A click needs the release inside the sprite and a button in ClickButtons. A handler that frees
// the sprite ends the method before either check.
void AbstractSprite::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    const TLifeWatch alive(watched_);
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    if (alive.Gone()) return;
    if (!HitTest(X, Y)) return;
    LastButton = Button;
    if (ClickButtons.Contains(Button)) Click();
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

void AbstractSprite::DoClick() {
    if (OnClick) OnClick(this);
}

// OnResize fires only when Resize did not free the sprite.
void AbstractSprite::SizeChanged() {
    const TLifeWatch alive(watched_);
    Resize();
    if (!alive.Gone() && OnResize) OnResize(this);
}

void AbstractSprite::Moved() {
    if (OnMove) OnMove(this);
}

void AbstractSprite::ConstrainSize(int32_t&, int32_t&) {}

// Tests local coordinates, with the right and bottom edges excluded.
bool AbstractSprite::HitTest(int32_t X, int32_t Y) { return X >= 0 && X < Width && Y >= 0 && Y < Height; }

void AbstractSprite::Update(int32_t) { BaseUpdateOnly = true; }

// Draws a one-pixel frame just inside the absolute rectangle. An empty rectangle draws nothing.
void AbstractSprite::Draw(AbstractSurface& Surface) {
    if (!ShowFrame) return;
    const TRect r = GetAbsoluteRect();
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    AbstractCanvas& canvas = Surface.GetCanvas();
    canvas.Line(r.Left, r.Top, r.Right - 1, r.Top, kFrameColor);
    canvas.Line(r.Left, r.Bottom - 1, r.Right - 1, r.Bottom - 1, kFrameColor);
    canvas.Line(r.Left, r.Top, r.Left, r.Bottom - 1, kFrameColor);
    canvas.Line(r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1, kFrameColor);
}

void AbstractSprite::Changed() {
    Modified = true;
    Touch();
}

void AbstractSprite::KillFocus() {
    if (!Focused) return;
    Focused = false;
    if (OnExit) OnExit(this);
}

// Offsets stop adding up at a parent with OwnChildPaint, so that parent's children keep their own
// Left and Top.
TPoint AbstractSprite::GetAbsolutePos() const {
    if (Parent == nullptr || Parent->OwnChildPaint) return {Left, Top};
    const TPoint origin = Parent->GetAbsolutePos();
    return {origin.X + Left, origin.Y + Top};
}

TRect AbstractSprite::GetAbsoluteRect() const {
    const TPoint pos = GetAbsolutePos();
    return {pos.X, pos.Y, pos.X + Width, pos.Y + Height};
}

// Unlike GetAbsoluteRect, adds every ancestor's offset, the root's included, and ignores
// OwnChildPaint. Mouse dispatch uses it to turn engine coordinates into local ones.
TRect AbstractSprite::CalcAbsoluteRect() const {
    int32_t x = 0, y = 0;
    for (const AbstractSprite* s = this; s != nullptr; s = s->Parent) {
        x += s->Left;
        y += s->Top;
    }
    return {x, y, x + Width, y + Height};
}

// ConstrainSize may change both dimensions. The early return compares the requested width, not the
// constrained one. Changed runs first, and SizeChanged runs only if the sprite survived it.
void AbstractSprite::SetWidth(int32_t Value) {
    if (Value == Width) return;
    int32_t width = Value, height = Height;
    ConstrainSize(width, height);
    Width = width;
    Height = height;
    const TLifeWatch alive(watched_);
    Changed();
    if (!alive.Gone()) SizeChanged();
}

void AbstractSprite::SetHeight(int32_t Value) {
    if (Value == Height) return;
    int32_t width = Width, height = Value;
    ConstrainSize(width, height);
    Width = width;
    Height = height;
    const TLifeWatch alive(watched_);
    Changed();
    if (!alive.Gone()) SizeChanged();
}

void AbstractSprite::Release() {
    Released = true;
    // The next tick frees it.
    NoteSpriteActivity();
}

void AbstractSprite::ClearChildren() { Children.Clear(); }

// Children get the press before their parent. X and Y stay in engine coordinates down the tree,
// and each sprite converts them to its own.
AbstractSprite* AbstractSprite::DispatchMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    const TLifeWatch alive(watched_);
    if (AbstractSprite* taken = Children.DispatchMouseDown(Button, Shift, X, Y)) return taken;
    if (alive.Gone() || IgnoreMouse) return nullptr;
    const TRect abs = CalcAbsoluteRect();
    const int32_t x = X - abs.Left, y = Y - abs.Top;
    if (!HitTest(x, y)) return nullptr;
    Pressed = true;
    try {
        SetFocus();
        // Freed by a focus handler: the press is still this sprite's, and the engine sees it died.
        if (alive.Gone()) return this;
        MouseDown(Button, Shift, x, y);
    } catch (...) {
        // The engine never captures a press whose handler failed, so no release would end it.
        if (!alive.Gone()) Pressed = false;
        throw;
    }
    return this;
}

// Pressed is cleared before the sprite hears the release.
void AbstractSprite::DispatchMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    Pressed = false;
    const TRect abs = CalcAbsoluteRect();
    MouseUp(Button, Shift, X - abs.Left, Y - abs.Top);
}

// A pressed sprite takes every move, inside it or not, without asking its children. Otherwise the
// children come first, and the sprite takes the move only inside its own area.
AbstractSprite* AbstractSprite::DispatchMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    const TRect abs = CalcAbsoluteRect();
    const int32_t x = X - abs.Left, y = Y - abs.Top;
    if (Pressed && !IgnoreMouse) {
        MouseMove(Shift, x, y);
        return this;
    }
    const TLifeWatch alive(watched_);
    if (AbstractSprite* taken = Children.DispatchMouseMove(Shift, X, Y)) return taken;
    if (alive.Gone() || IgnoreMouse || !HitTest(x, y)) return nullptr;
    MouseMove(Shift, x, y);
    return this;
}

void AbstractSprite::Click() { DoClick(); }

void AbstractSprite::KeyDown(uint16_t&, TShiftState) {}
void AbstractSprite::KeyUp(uint16_t&, TShiftState) {}
void AbstractSprite::KeyPress(char&) {}

std::unique_ptr<AbstractSprite> AbstractSprite::RemoveChild(AbstractSprite* Sprite) {
    const int32_t index = Children.IndexOf(Sprite);
    return index < 0 ? nullptr : Children.Extract(index);
}

void AbstractSprite::DeleteChild(AbstractSprite* Sprite) { Children.Remove(Sprite); }

// Returns null for a sprite in no list. Otherwise the caller owns the detached sprite.
std::unique_ptr<AbstractSprite> AbstractSprite::RemoveFromParent() {
    if (OwnerList == nullptr) return nullptr;
    return OwnerList->Extract(OwnerList->IndexOf(this));
}

void AbstractSprite::BringToFront() {
    // Because Move indexes the shortened list, Count - 1 puts the sprite last.
    if (OwnerList != nullptr) OwnerList->Move(OwnerList->IndexOf(this), OwnerList->Count() - 1);
}

void AbstractSprite::SendToBack() {
    if (OwnerList != nullptr) OwnerList->Move(OwnerList->IndexOf(this), 0);
}

void AbstractSprite::SetZOrder(int32_t Index) {
    if (OwnerList != nullptr) OwnerList->Move(OwnerList->IndexOf(this), Index);
}

void AbstractSprite::SetLeft(int32_t Value) {
    if (Value == Left) return;
    Left = Value;
    Touch();
    Moved();
}

void AbstractSprite::SetTop(int32_t Value) {
    if (Value == Top) return;
    Top = Value;
    Touch();
    Moved();
}

// SetTop runs only if the move handler called from SetLeft did not free the sprite.
void AbstractSprite::SetPosition(int32_t NewLeft, int32_t NewTop) {
    const TLifeWatch alive(watched_);
    SetLeft(NewLeft);
    if (!alive.Gone()) SetTop(NewTop);
}

void AbstractSprite::SetVisible(bool Value) {
    if (Value == Visible) return;
    Visible = Value;
    Changed();
}

void AbstractSprite::SetEnabled(bool Value) {
    if (Value == Enabled) return;
    Enabled = Value;
    Changed();
}

// Clamped to 0..1. A change restamps the whole subtree instead of calling Changed.
void AbstractSprite::SetAlpha(float Value) {
    Value = std::clamp(Value, 0.0f, 1.0f);
    if (Value == Alpha) return;
    Alpha = Value;
    RestampSubtree();
}

void AbstractSprite::SetShowFrame(bool Value) {
    if (Value == ShowFrame) return;
    ShowFrame = Value;
    Changed();
}

bool AbstractSprite::CanFocus() const { return TabStop && Enabled && Visible && !Released; }

// OnEnter runs before the parent chain is told. The engine's SpriteFocused, which takes the focus
// from the previous sprite, therefore runs after this sprite already counts as focused.
void AbstractSprite::SetFocus() {
    if (Focused || !CanFocus()) return;
    const TLifeWatch alive(watched_);
    Focused = true;
    if (OnEnter) OnEnter(this);
    if (alive.Gone()) return;
    if (OnFocusNotify) OnFocusNotify(this);
}

void AbstractSprite::SetHovered(TEngineKey, bool Value) {
    // Enter or leave fires only on a real change.
    if (Value == Hovered) return;
    Hovered = Value;
    if (Value)
        MouseEnter();
    else
        MouseLeave();
}

// Inserted at the front, so the newest animation runs first on the next tick.
AbstractAnimation* AbstractSprite::AddAnimation(std::unique_ptr<AbstractAnimation> Animation) {
    if (Animation == nullptr) return nullptr;
    AbstractAnimation* raw = Animation.get();
    raw->Sprite = this;
    Animations.insert(Animations.begin(), std::move(Animation));
    NoteSpriteActivity();
    return raw;
}

// Without OnFinish and with Terminated set, a removed animation is freed without finishing, and
// its Next is never queued.
void AbstractSprite::RemoveAnimation(AbstractAnimation* Animation) {
    const auto found = std::find_if(Animations.begin(), Animations.end(),
                                    [&](const std::unique_ptr<AbstractAnimation>& a) { return a.get() == Animation; });
    if (found == Animations.end()) return;
    std::unique_ptr<AbstractAnimation> owned = std::move(*found);
    Animations.erase(found);
    owned->OnFinish = {};
    owned->Terminated = true;
}

// Walks a copy of raw pointers because running or finishing an animation may add or remove others.
// Each animation is looked up again before use. A finished one leaves the list before Finish,
// which may queue its Next at the front. That new animation is not in the copy and first runs next
// tick.
void AbstractSprite::RunAnimations(int32_t ElapsedMs) {
    if (Animations.empty()) return;
    const std::vector<AbstractAnimation*> walk = [&] {
        std::vector<AbstractAnimation*> copy;
        copy.reserve(Animations.size());
        for (const auto& a : Animations) copy.push_back(a.get());
        return copy;
    }();
    const TLifeWatch alive(watched_);
    auto position = [&](AbstractAnimation* animation) {
        return std::find_if(Animations.begin(), Animations.end(),
                            [&](const std::unique_ptr<AbstractAnimation>& a) { return a.get() == animation; });
    };
    for (AbstractAnimation* animation : walk) {
        // Removed by an earlier one's finish: the others still run.
        if (position(animation) == Animations.end()) continue;
        const bool finished = animation->Run(this, ElapsedMs);
        if (alive.Gone()) return;
        if (!finished) continue;
        const auto found = position(animation);
        if (found == Animations.end()) continue;
        std::unique_ptr<AbstractAnimation> owned = std::move(*found);
        Animations.erase(found);
        owned->Finish();
        if (alive.Gone()) return;
    }
}

// For each sprite the order is animations, then Update, then clearing Modified, then the children.
void AbstractSprite::UpdateTree(int32_t ElapsedMs) {
    const TLifeWatch alive(watched_);
    RunAnimations(ElapsedMs);
    if (alive.Gone()) return;
    Update(ElapsedMs);
    if (alive.Gone()) return;
    Modified = false;
    Children.UpdateAll(ElapsedMs);
}

void AbstractSprite::RestampSubtree() {
    Touch();
    for (int32_t i = 0; i < Children.Count(); ++i) Children.GetItem(i)->RestampSubtree();
}

// Climbs to the topmost parent. Only a tree topped by an engine's root sprite has an engine.
VSpriteEngine* AbstractSprite::FindEngine() const {
    const AbstractSprite* top = this;
    while (top->Parent != nullptr) top = top->Parent;
    const auto* root = dynamic_cast<const VSpriteEngine::TRootSprite*>(top);
    return root == nullptr ? nullptr : root->Engine;
}

void AbstractSprite::Paint(AbstractSurface& Surface, const IRegionLookup* Regions, int32_t OffsetX, int32_t OffsetY) {
    if (!Visible || Alpha <= 0) return;

    // Puts the surface's alpha back and the snapshot (if one was taken) back into the pool, also
    // when a Draw throws; the blend back happens only after a painting that finished.
    struct TRestore {
        AbstractSurface& surface;
        float alpha;
        TGroupAlphaPool* pool = nullptr;
        std::weak_ptr<void> poolAlive;  // a handler may have freed the engine and its pool
        AbstractSurface* snapshot = nullptr;
        ~TRestore() {
            surface.Alpha = alpha;
            if (snapshot != nullptr && !poolAlive.expired()) pool->Release(*snapshot);
        }
    } restore{Surface, Surface.Alpha, nullptr, {}, nullptr};

    TRect target;
    // With a single drawn rectangle the surface alpha is just multiplied. With overlapping parts,
    // the area is copied into a snapshot first, the group paints opaque, and the snapshot is
    // blended back at 1 - Alpha, so the group's own overlaps do not show through each other. On a
    // view the sprite paints at the surface's own alpha.
    if (Alpha < 1 && !Surface.IsView()) {
        const TRect whole{0, 0, Surface.GetWidth(), Surface.GetHeight()};
        TCoverage coverage;
        if (Regions != nullptr) {
            GatherCoverage(*this, *Regions, whole, OffsetX, OffsetY, coverage);
        } else {
            // Without regions every child counts as overlapping, so any sprite with children takes
            // the snapshot path over the whole surface.
            coverage.Count = Children.Count() + 1;
            coverage.Union = whole;
        }
        VSpriteEngine* engine = FindEngine();
        static TGroupAlphaPool detachedPool;  // sprites painted outside any engine
        TGroupAlphaPool& pool = engine != nullptr ? engine->GroupAlphaPool() : detachedPool;
        // A Count of 0, meaning no recorded region is visible, leaves the surface alpha as it is.
        if (coverage.Count == 1) {
            Surface.Alpha = restore.alpha * Alpha;
            ++pool.Multiplied;
        } else if (coverage.Count >= 2) {
            Surface.Alpha = 1.0f;
            target = Intersect(coverage.Union, whole);
            if (!IsEmptyRect(target)) {
                AbstractSurface& snapshot = pool.Acquire(target.Width(), target.Height());
                restore.pool = &pool;
                restore.poolAlive = pool.Alive();
                restore.snapshot = &snapshot;
                const bool transparent = Surface.IsTransparent();
                // The copy is made with the surface's transparency switched off, and the setting
                // is restored afterwards.
                Surface.SetTransparent(false);
                snapshot.GetCanvas().Draw(Surface, -target.Left, -target.Top, 255);
                Surface.SetTransparent(transparent);
                ++pool.Snapshots;
            }
        }
    }

    const TLifeWatch alive(watched_);
    Draw(Surface);
    if (alive.Gone()) return;
    if (!OwnChildPaint) Children.PaintAll(Surface, Regions, OffsetX, OffsetY);
    if (alive.Gone()) return;

    Surface.Alpha = restore.alpha;
    // For example, Alpha 0.25 blends the snapshot back at round(0.75 * 255) = 191.
    if (restore.snapshot != nullptr)
        Surface.GetCanvas().Draw(*restore.snapshot, target.Left, target.Top,
                                 uint8_t(std::clamp(RoundHalfEven((1.0 - double(Alpha)) * 255.0), 0, 255)));
}

// Reports the stamp of every sprite it reaches, invisible ones included. It does not descend below
// invisible, fully transparent or self-painting sprites, and it draws without group alpha.
void AbstractSprite::Collect(AbstractSurface& Surface, TStampCallback StampCallback, void* Data) {
    if (StampCallback != nullptr) StampCallback(Data, Stamp);
    if (!Visible || Alpha <= 0) return;
    const TLifeWatch alive(watched_);
    Draw(Surface);
    if (alive.Gone() || OwnChildPaint) return;
    Children.CollectAll(Surface, StampCallback, Data);
}

// Passes a descendant's notification on to this sprite's own parent, so it reaches the engine at
// the root.
void AbstractSprite::ChildDestroyNotify(AbstractSprite* Sprite) {
    if (OnDestroyNotify) OnDestroyNotify(Sprite);
}

void AbstractSprite::ChildFocusNotify(AbstractSprite* Sprite) {
    if (OnFocusNotify) OnFocusNotify(Sprite);
}

// Demangles the dynamic type's name and drops the namespaces. If demangling fails, the mangled
// name is used as it is.
std::string AbstractSprite::ClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
    std::free(demangled);
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Tints the sprite's rectangle, draws the sprite, outlines it in the same colour and writes name
// and class just below it.
void AbstractSprite::PaintDesign(AbstractSurface& Surface) {
    const TARGBColor32 color = MakeColor32(70, 20, 250, 75);
    const TRect r = GetAbsoluteRect();
    AbstractCanvas& canvas = Surface.GetCanvas();
    canvas.BlendRect(r, color);
    Draw(Surface);
    if (r.Right > r.Left && r.Bottom > r.Top) {
        canvas.Line(r.Left, r.Top, r.Right - 1, r.Top, color);
        canvas.Line(r.Left, r.Bottom - 1, r.Right - 1, r.Bottom - 1, color);
        canvas.Line(r.Left, r.Top, r.Left, r.Bottom - 1, color);
        canvas.Line(r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1, color);
    }
    const std::string caption = GetName() + ": " + ClassName();
    int32_t textWidth = 0, textHeight = 0;
    canvas.TextExtent(caption, textWidth, textHeight);
    // Centred on the sprite, as wide as it needs: a long name overhangs a narrow sprite.
    canvas.TextOut(r.Left + (r.Width() - textWidth) / 2, r.Bottom, caption, color);
}

int AbstractSprite::GetPropertyCount() const {
    return AbstractPropertyObject::GetPropertyCount() + kSpritePropertyCount;
}

std::string AbstractSprite::GetPropertyName(int index) const {
    const int inherited = AbstractPropertyObject::GetPropertyCount();
    // Indices past the inherited ones map into kSpriteProperties, and any other index goes to the
    // base.
    if (index >= inherited && index < inherited + kSpritePropertyCount) return *kSpriteProperties[index - inherited];
    return AbstractPropertyObject::GetPropertyName(index);
}

uint8_t AbstractSprite::GetPropertyKind(const std::string& property) const {
    if (property == kPropertyParent) return kPropertyKindReference;
    return AbstractPropertyObject::GetPropertyKind(property);
}

const std::type_info& AbstractSprite::GetPropertyClass(const std::string& property) const {
    if (property == kPropertyParent) return typeid(AbstractSprite);
    return AbstractPropertyObject::GetPropertyClass(property);
}

std::string AbstractSprite::GetPropertyValue(const std::string& property) const {
    if (property == kPropertyLeft) return std::to_string(Left);
    if (property == kPropertyTop) return std::to_string(Top);
    if (property == kPropertyWidth) return std::to_string(Width);
    if (property == kPropertyHeight) return std::to_string(Height);
    if (property == kPropertyParent) return Parent != nullptr ? Parent->GetName() : std::string();
    if (property == kPropertyVisible) return BooleanText(Visible);
    if (property == kPropertyEnabled) return BooleanText(Enabled);
    return AbstractPropertyObject::GetPropertyValue(property);
}

void AbstractSprite::SetPropertyValue(const std::string& property, const std::string& value) {
    if (property == kPropertyLeft) return SetLeft(StrToInt(value));
    if (property == kPropertyTop) return SetTop(StrToInt(value));
    // A negative size given as text becomes 0.
    if (property == kPropertyWidth) return SetWidth(std::max(StrToInt(value), 0));
    if (property == kPropertyHeight) return SetHeight(std::max(StrToInt(value), 0));
    if (property == kPropertyVisible) return SetVisible(StrToBool(value));
    if (property == kPropertyEnabled) return SetEnabled(StrToBool(value));
    // The parent can only be cleared or kept. An empty value detaches the sprite, the current
    // parent's name changes nothing, and anything else throws.
    if (property == kPropertyParent) {
        if (value.empty()) {
            // The detached sprite belongs to the caller from now on.
            RemoveFromParent().release();
            return;
        }
        if (Parent != nullptr && value == Parent->GetName()) return;
        throw EConvertError("'" + value + "' is not a parent this sprite can be given");
    }
    AbstractPropertyObject::SetPropertyValue(property, value);
}

// A conversion that fails throws, and the exception turns into false. A name must not be empty.
bool AbstractSprite::CheckPropertyValue(const std::string& property, const std::string& value) const {
    try {
        if (property == kNamePropertyName) return !value.empty();
        if (property == kPropertyLeft || property == kPropertyTop || property == kPropertyWidth ||
            property == kPropertyHeight) {
            StrToInt(value);
            return true;
        }
        if (property == kPropertyVisible || property == kPropertyEnabled) {
            StrToBool(value);
            return true;
        }
        if (property == kPropertyParent) return value.empty() || (Parent != nullptr && value == Parent->GetName());
        return AbstractPropertyObject::CheckPropertyValue(property, value);
    } catch (const std::exception&) {
        return false;
    }
}

// Takes ownership only of a sprite that is in no list. When it returns false the caller still owns
// Child.
bool AbstractSprite::AddChildIntf(std::unique_ptr<AbstractDisplayPropertyObject>&& Child) {
    auto* sprite = dynamic_cast<AbstractSprite*>(Child.get());
    if (sprite == nullptr || sprite->OwnerList != nullptr) return false;
    std::unique_ptr<AbstractSprite> owned(sprite);
    Child.release();
    Children.Add(std::move(owned));
    return true;
}

void AbstractSprite::DeleteChildIntf(AbstractDisplayPropertyObject* Child) {
    Children.Remove(dynamic_cast<AbstractSprite*>(Child));
}

// Returns null for an object that is not a child sprite.
std::unique_ptr<AbstractDisplayPropertyObject> AbstractSprite::DetachChildIntf(AbstractDisplayPropertyObject* Child) {
    return RemoveChild(dynamic_cast<AbstractSprite*>(Child));
}

void AbstractSprite::SetChildZOrder(AbstractDisplayPropertyObject* Child, int32_t Index) {
    const int32_t from = Children.IndexOf(dynamic_cast<AbstractSprite*>(Child));
    if (from >= 0) Children.Move(from, Index);
}

// ---------------------------------------------------------------------------------------------
// AbstractAnimation

AbstractAnimation::~AbstractAnimation() = default;

// Next is queued on the sprite before OnFinish runs, so the handler already sees it. Without a
// sprite, Next is dropped.
void AbstractAnimation::Finish() {
    if (Next != nullptr && Sprite != nullptr) Sprite->AddAnimation(std::move(Next));
    Next.reset();
    if (OnFinish) OnFinish();
}

bool AbstractAnimation::Step(AbstractSprite*, int32_t) { return true; }

// A terminated animation reports itself finished at once, without stepping.
bool AbstractAnimation::Run(AbstractSprite* RunSprite, int32_t ElapsedMs) {
    return Terminated ? true : Step(RunSprite, ElapsedMs);
}

// ---------------------------------------------------------------------------------------------
// VSpriteEngine

VSpriteEngine::VSpriteEngine(int16_t DefaultCursor)
    : TabFocus(std::make_unique<VTabFocusEngine>(&VSpriteEngine::CanFocusSprite, this)),
      ShortCuts(std::make_unique<VShortCutEngine>(false)), Root(std::make_unique<TRootSprite>(this)),
      CurrentCursor(DefaultCursor), DefaultCursor(DefaultCursor) {
    // The root's notifications point at the engine, so destruction and focus reports from anywhere
    // in the tree end in ForgetSprite and SpriteFocused.
    PointAtEngine(Root.get());
    LiveEngines().push_back(this);
}

VSpriteEngine::~VSpriteEngine() {
    // Dying sprites still reach the Tab order and the shortcuts.
    Root.reset();
    std::erase(LiveEngines(), this);
}

bool VSpriteEngine::CanFocusSprite(void*, VObject* Sprite) {
    const auto* sprite = dynamic_cast<AbstractSprite*>(Sprite);
    return sprite != nullptr && sprite->CanFocus();
}

void VSpriteEngine::PointAtEngine(AbstractSprite* Sprite) {
    Sprite->OnDestroyNotify = TSpriteNotification::Of<&VSpriteEngine::ForgetSprite>(this);
    Sprite->OnFocusNotify = TSpriteNotification::Of<&VSpriteEngine::SpriteFocused>(this);
}

// A sprite destroyed in this tree arrives twice, once through the notification chain and once
// through LiveEngines, and every step here tolerates the repeat. During a dispatch the address is
// also kept in died_, so callers can tell that a returned pointer is dangling.
void VSpriteEngine::ForgetSprite(AbstractSprite* Sprite) {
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

// The previous sprite loses focus first. If its exit handler freed the engine nothing more
// happens, and a sprite that died meanwhile is not stored.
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

// Scaled time builds up in TimeAccumulator, only whole milliseconds go out, and the fraction is
// kept. For example, TimeScale 0.5 and ticks of 3 ms hand out 1, 2, 1. Released sprites are
// deleted before the update.
void VSpriteEngine::Tick(double ElapsedMs) {
    TimeAccumulator = ElapsedMs * TimeScale + TimeAccumulator;
    const double whole = std::trunc(TimeAccumulator);
    TimeAccumulator -= whole;
    // Capped at INT32_MAX, and a tick that yields no whole millisecond updates nothing.
    const int32_t n = whole >= double(INT32_MAX) ? INT32_MAX : whole <= 0 ? 0 : int32_t(whole);
    if (n <= 0) return;
    const std::weak_ptr<void> alive = Alive();
    Root->Children.DeleteReleased();
    if (alive.expired()) return;
    Root->Children.UpdateAll(n);
}

namespace {

// The earliest due time in the subtrees of the list; stops at 0.
int32_t EarliestUpdateDue(const VSpriteList& List, int32_t Earliest) {
    // A released or animated sprite needs the next frame, so the search returns 0. Otherwise the
    // smallest UpdateDueMs in the subtree wins, with negative values counted as 0.
    for (int32_t i = 0; i < List.Count() && Earliest > 0; ++i) {
        const AbstractSprite* sprite = List.GetItem(i);
        if (sprite->GetReleased() || sprite->AnimationCount() > 0) return 0;
        Earliest = std::min(Earliest, std::max(sprite->UpdateDueMs(), 0));
        Earliest = EarliestUpdateDue(sprite->GetChildren(), Earliest);
    }
    return Earliest;
}

}  // namespace

// Returns -1 when nothing is ever due.
int64_t VSpriteEngine::MsUntilDue() const {
    const int32_t due = EarliestUpdateDue(Root->Children, kUpdateNeverDue);
    if (due == kUpdateNeverDue) return -1;
    // A stopped clock never gathers the time: each frame looks, as before.
    if (due == 0 || !(TimeScale > 0)) return 0;
    // Tick hands out whole scaled milliseconds and keeps the fraction.
    const double wall = std::ceil((double(due) - TimeAccumulator) / TimeScale);
    // For example, due 10, accumulator 0.4 and TimeScale 2 give ceil(9.6 / 2) = 5 ms.
    return wall <= 0 ? 0 : wall >= double(INT32_MAX) ? INT32_MAX : int64_t(wall);
}

// Paints only the part of the scene inside Rect, clipped to the surface, onto a sub-surface, with
// the rectangle's corner as the regions' offset.
void VSpriteEngine::PaintRect(AbstractSurface& Surface, const TRect& Rect, const IRegionLookup* Regions) {
    const TRect rect = Intersect(Rect, {0, 0, Surface.GetWidth(), Surface.GetHeight()});
    if (IsEmptyRect(rect)) return;
    std::unique_ptr<VQSurface> part = GetGraphicFactory().CreateSubSurface(Surface, rect);
    // The root moves so that sprites keep their screen coordinates on the sub-surface.
    struct TRootAt {
        const std::weak_ptr<void> alive;
        AbstractSprite& root;
        // Puts the root back at the origin afterwards, also when painting throws, unless the
        // engine died.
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

// The rectangle is not used, so every sprite is collected.
void VSpriteEngine::CollectRegions(AbstractSurface& Surface, const TRect&, TStampCallback StampCallback, void* Data) {
    Root->Children.CollectAll(Surface, StampCallback, Data);
}

// The sprite that took the press becomes the capture and receives the later moves and the release,
// unless it died during its own handlers.
void VSpriteEngine::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    NoteSpriteActivity();
    if (Button == mbRight && !HandleRightButton) return;
    // A second press before the release would leave the first sprite pressed for good.
    if (CapturedSprite != nullptr) return;
    TDispatchGuard guard(*this);
    const std::weak_ptr<void> alive = Alive();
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
        captured->DispatchMouseUp(Button, Shift, X, Y);
        if (alive.expired()) return;
    }
    // The engine's own handler hears the release whether or not a sprite had the press.
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

// While a press is captured, only the captured sprite and the hover group hear moves, and no hover
// state changes.
void VSpriteEngine::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    NoteSpriteActivity();
    TDispatchGuard guard(*this);
    const std::weak_ptr<void> alive = Alive();
    // A group sprite that is no longer a hover group is dropped.
    if (HoverGroupSprite != nullptr && !HoverGroupSprite->HoverGroup) HoverGroupSprite = nullptr;

    if (AbstractSprite* captured = CapturedSprite) {
        captured->DispatchMouseMove(Shift, X, Y);
        if (alive.expired()) return;
        if (HoverGroupSprite != nullptr && HoverGroupSprite != captured)
            HoverGroupSprite->DispatchMouseMove(Shift, X, Y);
        return;
    }

    AbstractSprite* hit = Root->Children.DispatchMouseMove(Shift, X, Y);
    if (alive.expired()) return;
    auto live = [&](AbstractSprite* sprite) { return Died(sprite) ? nullptr : sprite; };
    hit = live(hit);
    // On a change, the old sprite leaves first, then the group is updated, then the new sprite
    // enters. Each step checks with live() again, because a handler may have freed the sprites in
    // hand. The nearest hover-group ancestor stays hovered while the pointer moves among its
    // descendants.
    if (hit != HoveredSprite) {
        TEngineKey key;
        AbstractSprite* oldGroup = HoverGroupSprite;
        if (AbstractSprite* old = HoveredSprite; old != nullptr && old != HoverGroupSprite) {
            old->SetHovered(key, false);
            if (alive.expired()) return;
        }
        hit = live(hit);
        AbstractSprite* group = nullptr;
        // A disabled hover-group ancestor ends the search with no group.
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
    // The cursor comes from the hovered sprite unless that sprite asks for the default.
    CurrentCursor = hit != nullptr && !hit->UseDefaultCursor ? hit->Cursor : DefaultCursor;
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

// Entering the engine's area ends any hover unless a press is captured.
void VSpriteEngine::MouseEnter() {
    NoteSpriteActivity();
    if (CapturedSprite != nullptr) return;
    TDispatchGuard guard(*this);
    const std::weak_ptr<void> alive = Alive();
    if (AbstractSprite* hovered = HoveredSprite) {
        hovered->SetHovered(TEngineKey(), false);
        if (alive.expired()) return;
        // A handler may have hovered another sprite meanwhile, and that one is kept.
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

// The focused sprite, then the engine's handler, then the shortcuts each run only if the engine
// survived the previous step. Each sees Key as the earlier steps left it.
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
    // A handler that changed Key away from Tab prevents the focus move. Otherwise focus goes to
    // the next sprite the Tab order allows.
    if (Key != '\t') return;
    AbstractSprite* current = FocusedSprite;
    auto* next = dynamic_cast<AbstractSprite*>(TabFocus->NextSprite(current));
    if (next != nullptr && next != current) next->SetFocus();
}

}  // namespace morvek
