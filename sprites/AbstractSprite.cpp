/*
 * Implements the base sprite: a tree node that owns its children through Children, knows its place
 * through Parent and OwnerList, and carries a stamp drawn from a global counter. Engines drive it
 * through UpdateTree (animations, then Update, then children), the Dispatch mouse methods
 * (children first, coordinates made local by summing ancestors' Left and Top) and Paint or
 * Collect. Any handler may destroy the sprite, so methods that call out hold a TLifeWatch on
 * watched_ and return at once when it reports Gone. The rest serves designer properties and the
 * child interface over AbstractDisplayPropertyObject.
 */
#include "sprites/AbstractSprite.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/Convert.h"
#include "foundation/Exception.h"
#include "sprites/Rounding.h"
#include "sprites/VSpriteEngine.h"

namespace morvek {
namespace {

// NextSpriteStamp hands these out in order; the first call returns 1000, the next 1001.
int64_t gNextSpriteStamp = 1000;

// Names of the sprite's own designer properties; the property methods below map them to Left, Top,
// Width, Height, Parent, Visible and Enabled in that order.
const std::string kPropertyLeft = "X坐标";
const std::string kPropertyTop = "Y坐标";
const std::string kPropertyWidth = "宽度";
const std::string kPropertyHeight = "高度";
const std::string kPropertyParent = "父精灵";
const std::string kPropertyVisible = "是否可见";
const std::string kPropertyEnabled = "是否响应输入";
// Array order fixes the index each name has after the inherited properties in GetPropertyName.
const std::string* const kSpriteProperties[] = {&kPropertyLeft,   &kPropertyTop,     &kPropertyWidth,  &kPropertyHeight,
                                                &kPropertyParent, &kPropertyVisible, &kPropertyEnabled};
constexpr int kSpritePropertyCount = int(std::size(kSpriteProperties));

constexpr TARGBColor32 kFrameColor = 0xFFFFFFFF;

std::string BooleanText(bool value) { return value ? "True" : "False"; }

// Overlap count and union of the rectangles a subtree covers this frame (surface coordinates).
struct TCoverage {
    // Count rises only when a new rectangle overlaps the union of those before it, so 1 means no
    // rectangle met an earlier one's bounds. Example: A (0,0,10,10) gives 1; B (20,0,30,10) is
    // disjoint, still 1, union (0,0,30,10); C (12,0,18,10) touches neither A nor B yet lies inside
    // the union, so Count becomes 2.
    int Count = 0;
    TRect Union;

    void Add(const TRect& rect) {
        // Empty rectangles, including ones clipped away entirely, leave both the count and the
        // union unchanged.
        if (rect.IsEmpty()) return;
        if (Count == 0) {
            Count = 1;
            Union = rect;
            return;
        }
        if (rect.Overlaps(Union)) ++Count;
        Union = Union.United(rect);
    }
};

// Finds each sprite of the subtree by its stamp in regions, moves the rectangle into surface
// coordinates by subtracting the offsets, clips it and adds it; children are visited whatever
// their visibility, and a sprite the lookup lacks adds nothing.
void GatherCoverage(AbstractSprite& sprite, const IRegionLookup& regions, const TRect& clip, int32_t offsetX,
                    int32_t offsetY, TCoverage& coverage) {
    TRect rect;
    if (regions.Lookup(sprite.GetStamp(), rect)) {
        rect = {rect.Left - offsetX, rect.Top - offsetY, rect.Right - offsetX, rect.Bottom - offsetY};
        coverage.Add(rect.Intersected(clip));
    }
    VSpriteList& children = sprite.GetChildren();
    for (int32_t i = 0; i < children.Count(); ++i)
        GatherCoverage(*children.GetItem(i), regions, clip, offsetX, offsetY, coverage);
}

}  // namespace

int64_t NextSpriteStamp() { return gNextSpriteStamp++; }

namespace {
int64_t gSpriteActivity = 0;
}  // namespace

// Both counters only grow, so their sum moves whenever either does.
int64_t SpriteActivityMark() { return gNextSpriteStamp + gSpriteActivity; }
// Release and AddAnimation call this, so a pending free or a new animation moves
// SpriteActivityMark even when no stamp was drawn.
void NoteSpriteActivity() { ++gSpriteActivity; }

void RestampTree(AbstractSprite* Sprite) {
    if (Sprite != nullptr) Sprite->RestampSubtree();
}

// ---------------------------------------------------------------------------------------------
// AbstractSprite

AbstractSprite::AbstractSprite() : Stamp(NextSpriteStamp()) {}

// Order matters: OnDestroyNotify runs while the sprite is still whole, every live engine is told
// to forget it before its children and animations go, and animations are marked Terminated before
// the list destroys them.
AbstractSprite::~AbstractSprite() {
    if (OnDestroyNotify) OnDestroyNotify(this);
    for (VSpriteEngine* engine : VSpriteEngine::LiveEngines()) engine->ForgetSprite(this);
    Children.Clear();
    for (auto& animation : Animations) animation->Terminated = true;
    Animations.clear();
}

// Pressed is set before OnMouseDown, so the handler already sees the press.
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
// X and Y are local. After OnMouseUp the watch is checked, and a click fires only when the release
// point still passes HitTest and the button is in ClickButtons; LastButton is set first so OnClick
// can read it.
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

void AbstractSprite::SizeChanged() {
    // Resize may free the sprite, in which case OnResize is not called.
    const TLifeWatch alive(watched_);
    Resize();
    if (!alive.Gone() && OnResize) OnResize(this);
}

void AbstractSprite::Moved() {
    if (OnMove) OnMove(this);
}

void AbstractSprite::ConstrainSize(int32_t&, int32_t&) {}

// Local coordinates, half-open: with Width 10, X 9 hits and X 10 misses; a zero or negative size
// never hits.
bool AbstractSprite::HitTest(int32_t X, int32_t Y) { return X >= 0 && X < Width && Y >= 0 && Y < Height; }

// The base only records that it ran, by setting BaseUpdateOnly.
void AbstractSprite::Update(int32_t) { BaseUpdateOnly = true; }

// Right and Bottom are exclusive, so the one-pixel lines run to Right − 1 and Bottom − 1: rect
// (10,10,20,15) gives lines at y 10 and 14 and at x 10 and 19.
void AbstractSprite::Draw(AbstractSurface& Surface) {
    if (!ShowFrame) return;
    const TRect r = GetAbsoluteRect();
    if (r.IsEmpty()) return;
    AbstractCanvas& canvas = Surface.GetCanvas();
    canvas.Line(r.Left, r.Top, r.Right - 1, r.Top, kFrameColor);
    canvas.Line(r.Left, r.Bottom - 1, r.Right - 1, r.Bottom - 1, kFrameColor);
    canvas.Line(r.Left, r.Top, r.Left, r.Bottom - 1, kFrameColor);
    canvas.Line(r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1, kFrameColor);
}

// Modified stays set until UpdateTree clears it after this sprite's Update.
void AbstractSprite::Changed() {
    Modified = true;
    Touch();
}

// Does nothing unless focused, so OnExit fires once per loss of focus.
void AbstractSprite::KillFocus() {
    if (!Focused) return;
    Focused = false;
    // A focused sprite may draw differently (a caret, a focus frame): the change is repainted.
    Touch();
    if (OnExit) OnExit(this);
}

// Stops at a parent that paints its own children: a child of such a parent is placed relative to
// it. Example: parent at (100,50) with OwnChildPaint and child at (5,5) gives (5,5), where
// CalcAbsoluteRect gives a left of 105.
TPoint AbstractSprite::GetAbsolutePos() const {
    if (Parent == nullptr || Parent->OwnChildPaint) return {Left, Top};
    const TPoint origin = Parent->GetAbsolutePos();
    return {origin.X + Left, origin.Y + Top};
}

TRect AbstractSprite::GetAbsoluteRect() const {
    const TPoint pos = GetAbsolutePos();
    return {pos.X, pos.Y, pos.X + Width, pos.Y + Height};
}

// Used by mouse dispatch; it ignores OwnChildPaint and adds Left and Top of this sprite and every
// ancestor up to the root.
TRect AbstractSprite::CalcAbsoluteRect() const {
    int32_t x = 0, y = 0;
    for (const AbstractSprite* s = this; s != nullptr; s = s->Parent) {
        x += s->Left;
        y += s->Top;
    }
    return {x, y, x + Width, y + Height};
}

// The unchanged check uses the requested width, before ConstrainSize may alter either dimension;
// Changed runs first, and SizeChanged only if the sprite survived it. SetHeight follows the same
// steps.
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

// X and Y are absolute. Children get the first chance and a child that takes the press is
// returned; otherwise the point is made local and tested against this sprite. Returns the sprite
// that took the press, or null; Pressed is set before SetFocus so focus handlers see the press.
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

// Pressed is cleared before the handler runs; there is no hit test here, MouseUp's own HitTest
// decides whether it is a click.
void AbstractSprite::DispatchMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    Pressed = false;
    const TRect abs = CalcAbsoluteRect();
    MouseUp(Button, Shift, X - abs.Left, Y - abs.Top);
}

// A pressed sprite receives every move, inside or outside its bounds, and its children are not
// asked; otherwise children come first and this sprite takes the move only if the point is inside
// it.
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

// Null when Sprite is not a direct child; otherwise the caller receives ownership.
std::unique_ptr<AbstractSprite> AbstractSprite::RemoveChild(AbstractSprite* Sprite) {
    const int32_t index = Children.IndexOf(Sprite);
    return index < 0 ? nullptr : Children.Extract(index);
}

void AbstractSprite::DeleteChild(AbstractSprite* Sprite) { Children.Remove(Sprite); }

// Null for a sprite in no list; otherwise ownership passes to the caller.
std::unique_ptr<AbstractSprite> AbstractSprite::RemoveFromParent() {
    if (OwnerList == nullptr) return nullptr;
    return OwnerList->Extract(OwnerList->IndexOf(this));
}

// The list order is the z-order here: BringToFront uses the last index and SendToBack index 0.
void AbstractSprite::BringToFront() {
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

// Two separate moves: OnMove can fire twice, and the second is skipped if the first move's handler
// freed the sprite.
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

// Example: 1.5 becomes 1 and −0.2 becomes 0. Every sprite under it is restamped, since Paint
// applies this alpha to the whole subtree.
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

// Already focused does nothing, so OnEnter fires once per gain; OnFocusNotify is skipped if
// OnEnter freed the sprite.
void AbstractSprite::SetFocus() {
    if (Focused || !CanFocus()) return;
    const TLifeWatch alive(watched_);
    Focused = true;
    Touch();
    if (OnEnter) OnEnter(this);
    if (alive.Gone()) return;
    if (OnFocusNotify) OnFocusNotify(this);
}

// Enter and leave handlers fire only on a real change of state.
void AbstractSprite::SetHovered(TEngineKey, bool Value) {
    if (Value == Hovered) return;
    Hovered = Value;
    if (Value)
        MouseEnter();
    else
        MouseLeave();
}

// New animations go to index 0, so one added while RunAnimations walks its copy first runs on the
// next tick. Returns the animation, which the sprite owns; null input returns null and changes
// nothing.
AbstractAnimation* AbstractSprite::AddAnimation(std::unique_ptr<AbstractAnimation> Animation) {
    if (Animation == nullptr) return nullptr;
    AbstractAnimation* raw = Animation.get();
    raw->Sprite = this;
    Animations.insert(Animations.begin(), std::move(Animation));
    NoteSpriteActivity();
    return raw;
}

// OnFinish is cleared and Finish is never called, so removal fires no handler, and Next is
// destroyed with the animation when owned leaves scope.
void AbstractSprite::RemoveAnimation(AbstractAnimation* Animation) {
    const auto found = std::find_if(Animations.begin(), Animations.end(),
                                    [&](const std::unique_ptr<AbstractAnimation>& a) { return a.get() == Animation; });
    if (found == Animations.end()) return;
    std::unique_ptr<AbstractAnimation> owned = std::move(*found);
    Animations.erase(found);
    owned->OnFinish = {};
    owned->Terminated = true;
}

// Walks a copy of the raw pointers because Run and Finish may add or remove animations. Each is
// looked up again before use, so one removed meanwhile is skipped. A finished animation leaves the
// list before Finish, so the Next it hands back lands at index 0, and it is destroyed when owned
// leaves scope.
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
        // Run or Finish may free the sprite and with it the list, so the walk stops without
        // touching members.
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

// Order: animations, then the sprite's Update, then Modified is cleared, then children; a step
// that frees the sprite ends the walk.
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

// Climbs to the root; only a root that is a VSpriteEngine::TRootSprite yields an engine, so a
// detached tree gives null.
VSpriteEngine* AbstractSprite::FindEngine() const {
    const AbstractSprite* top = this;
    while (top->Parent != nullptr) top = top->Parent;
    const auto* root = dynamic_cast<const VSpriteEngine::TRootSprite*>(top);
    return root == nullptr ? nullptr : root->Engine;
}

// Group alpha. With Alpha below 1 on a surface that is not a view, the subtree's coverage decides:
// Count 1 means no drawing overlaps an earlier one, so the surface alpha is simply multiplied;
// Count 2 or more snapshots the covered area, paints at full alpha, then draws the snapshot back
// with opacity (1 − Alpha) × 255. Count 0 leaves the alpha unchanged and takes no snapshot.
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
    if (Alpha < 1 && !Surface.IsView()) {
        const TRect whole{0, 0, Surface.GetWidth(), Surface.GetHeight()};
        TCoverage coverage;
        if (Regions != nullptr) {
            GatherCoverage(*this, *Regions, whole, OffsetX, OffsetY, coverage);
        } else {
            // Without region data the whole surface is taken as covered, and the count is 1 only
            // when there are no children.
            coverage.Count = Children.Count() + 1;
            coverage.Union = whole;
        }
        VSpriteEngine* engine = FindEngine();
        static TGroupAlphaPool detachedPool;  // sprites painted outside any engine
        TGroupAlphaPool& pool = engine != nullptr ? engine->GroupAlphaPool() : detachedPool;
        if (coverage.Count == 1) {
            Surface.Alpha = restore.alpha * Alpha;
            ++pool.Multiplied;
        } else if (coverage.Count >= 2) {
            Surface.Alpha = 1.0f;
            target = coverage.Union.Intersected(whole);
            if (!target.IsEmpty()) {
                AbstractSurface& snapshot = pool.Acquire(target.Width(), target.Height());
                restore.pool = &pool;
                restore.poolAlive = pool.Alive();
                restore.snapshot = &snapshot;
                // The copy is made with the surface's transparent flag off, and the flag is
                // restored afterwards.
                const bool transparent = Surface.IsTransparent();
                Surface.SetTransparent(false);
                snapshot.GetCanvas().Draw(Surface, -target.Left, -target.Top, 255);
                Surface.SetTransparent(transparent);
                ++pool.Snapshots;
            }
        }
    }

    // A Draw or child paint that frees the sprite ends here: TRestore still puts the alpha back
    // and releases the snapshot, but nothing is blended back.
    const TLifeWatch alive(watched_);
    Draw(Surface);
    if (alive.Gone()) return;
    if (!OwnChildPaint) Children.PaintAll(Surface, Regions, OffsetX, OffsetY);
    if (alive.Gone()) return;

    Surface.Alpha = restore.alpha;
    // Rounds half to even: Alpha 0.5 gives 127.5, drawn as 128; Alpha 0.25 gives 191.25, drawn as
    // 191.
    if (restore.snapshot != nullptr)
        Surface.GetCanvas().Draw(*restore.snapshot, target.Left, target.Top,
                                 uint8_t(std::clamp(RoundHalfEven((1.0 - double(Alpha)) * 255.0), 0, 255)));
}

// The stamp is reported before the visibility check, so hidden sprites still report theirs, but
// their children are not visited; drawing here has no alpha handling.
void AbstractSprite::Collect(AbstractSurface& Surface, TStampCallback StampCallback, void* Data) {
    if (StampCallback != nullptr) StampCallback(Data, Stamp);
    if (!Visible || Alpha <= 0) return;
    const TLifeWatch alive(watched_);
    Draw(Surface);
    if (alive.Gone() || OwnChildPaint) return;
    Children.CollectAll(Surface, StampCallback, Data);
}

void AbstractSprite::ChildDestroyNotify(AbstractSprite* Sprite) {
    if (OnDestroyNotify) OnDestroyNotify(Sprite);
}

void AbstractSprite::ChildFocusNotify(AbstractSprite* Sprite) {
    if (OnFocusNotify) OnFocusNotify(Sprite);
}

// Demangles through the Itanium C++ ABI call, falls back to the mangled name on failure, then
// drops everything up to the last "::": morvek::AbstractSprite gives AbstractSprite.
std::string AbstractSprite::ClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
    std::free(demangled);
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Design view: a translucent fill, the sprite's own Draw, an outline, and a name caption placed
// just below the rectangle.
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
    // Example: a sprite 40 wide with a caption 100 wide puts the text 30 pixels left of the
    // sprite.
    canvas.TextExtent(caption, textWidth, textHeight);
    // Centred on the sprite, as wide as it needs: a long name overhangs a narrow sprite.
    canvas.TextOut(r.Left + (r.Width() - textWidth) / 2, r.Bottom, caption, color);
}

// Inherited properties take the first indexes and the sprite's own follow them.
int AbstractSprite::GetPropertyCount() const {
    return AbstractPropertyObject::GetPropertyCount() + kSpritePropertyCount;
}

// Example: with 3 inherited properties, index 3 gives kPropertyLeft and index 9 kPropertyEnabled;
// any other index goes to the base.
std::string AbstractSprite::GetPropertyName(int index) const {
    const int inherited = AbstractPropertyObject::GetPropertyCount();
    if (index >= inherited && index < inherited + kSpritePropertyCount) return *kSpriteProperties[index - inherited];
    return AbstractPropertyObject::GetPropertyName(index);
}

// Parent is the only sprite property reported as a reference, and GetPropertyClass types it as
// AbstractSprite.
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

// Negative widths and heights become 0. Parent accepts only an empty value, which detaches the
// sprite, or the current parent's name, which changes nothing; any other name throws
// EConvertError.
void AbstractSprite::SetPropertyValue(const std::string& property, const std::string& value) {
    if (property == kPropertyLeft) return SetLeft(StrToInt(value));
    if (property == kPropertyTop) return SetTop(StrToInt(value));
    if (property == kPropertyWidth) return SetWidth(std::max(StrToInt(value), 0));
    if (property == kPropertyHeight) return SetHeight(std::max(StrToInt(value), 0));
    if (property == kPropertyVisible) return SetVisible(StrToBool(value));
    if (property == kPropertyEnabled) return SetEnabled(StrToBool(value));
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

// Conversions run only to see whether they throw, and any std::exception counts as invalid. The
// name must be non-empty, and Parent accepts the same values SetPropertyValue does.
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

// Refuses a non-sprite or a sprite already in a list, in which case Child still owns it; on
// success ownership moves from Child into Children.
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

std::unique_ptr<AbstractDisplayPropertyObject> AbstractSprite::DetachChildIntf(AbstractDisplayPropertyObject* Child) {
    return RemoveChild(dynamic_cast<AbstractSprite*>(Child));
}

void AbstractSprite::SetChildZOrder(AbstractDisplayPropertyObject* Child, int32_t Index) {
    const int32_t from = Children.IndexOf(dynamic_cast<AbstractSprite*>(Child));
    if (from >= 0) Children.Move(from, Index);
}

}  // namespace morvek
