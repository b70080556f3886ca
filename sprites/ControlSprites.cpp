/*
 * These are the ready-made sprites: clip frames, image buttons, whole surfaces, a layer that
 * paints its children, progress bars, and an object freed one update late. Each setter compares
 * before it stores. A change that only alters blending calls Touch. A change that alters how a
 * frame is drawn calls Changed, which in the clip sprite also drops the cached scaled frame and in
 * the button fires OnStateChange. Where a call may free the sprite, a weak pointer taken from
 * Alive() beforehand is checked before any member is used again.
 */
#include "sprites/ControlSprites.h"

#include <algorithm>

#include "graphics/Q_Draw.h"
#include "graphics/graphicFactoryInter.h"
#include "sprites/EditingPropertyInterface.h"
#include "sprites/Rounding.h"

namespace morvek {
// ---- VBaseSpriteWithBitmapClip ---------------------------------------------------------------------

VBaseSpriteWithBitmapClip::VBaseSpriteWithBitmapClip(VBitmapClip* Clip) : Clip(Clip) {}

VBaseSpriteWithBitmapClip::~VBaseSpriteWithBitmapClip() = default;

void VBaseSpriteWithBitmapClip::SetClip(VBitmapClip* Value) {
    if (Value == Clip) return;
    Clip = Value;
    // Changed rather than Touch, so a scaled frame cached from the old clip is dropped.
    Changed();
}

int32_t VBaseSpriteWithBitmapClip::GetFrameIndex() { return -1; }

void VBaseSpriteWithBitmapClip::SetByteAlpha(uint8_t Value) {
    if (Value == ByteAlpha) return;
    ByteAlpha = Value;
    // Alpha only affects blending, so the scaled-frame cache stays valid and Touch is enough.
    Touch();
}

void VBaseSpriteWithBitmapClip::SetStretch(bool Value) {
    if (Value == Stretch) return;
    Stretch = Value;
    // This switches between stretched and natural-size drawing, so the cache is reset through
    // Changed.
    Changed();
}

void VBaseSpriteWithBitmapClip::SetStretchFilter(uint8_t Value) {
    if (Value == StretchFilter) return;
    StretchFilter = Value;
    Changed();
}

void VBaseSpriteWithBitmapClip::AutoSize() {
    // SetWidth may lead to the sprite being freed, so SetHeight runs only while it is still alive.
    const std::weak_ptr<void> alive = Alive();
    const int32_t width = Clip ? Clip->GetFrameWidth() : 0;
    const int32_t height = Clip ? Clip->GetFrameHeight() : 0;
    SetWidth(width);
    if (!alive.expired()) SetHeight(height);
}

AbstractSurface* VBaseSpriteWithBitmapClip::FrameSurface(int32_t Index) {
    // Negative indices and indices at or past FrameCount yield null, which makes Draw skip the
    // sprite.
    if (Clip == nullptr || Index < 0 || Index >= Clip->FrameCount()) return nullptr;
    return Clip->GetFrame(Index);
}

void VBaseSpriteWithBitmapClip::Changed() {
    // An index of -1 never matches a real frame, so the next draw resamples.
    CachedFrameIndex = -1;
    AbstractSprite::Changed();
}

bool VBaseSpriteWithBitmapClip::UpdateScaledFrame(int32_t Index) {
    // Resampling applies only to a filtered stretch at a size different from the frame's; for
    // example, a 64x64 frame in a 64x64 sprite is drawn directly.
    const bool applies = Index >= 0 && Stretch && StretchFilter != 0 && Clip != nullptr &&
                         (Width != Clip->GetFrameWidth() || Height != Clip->GetFrameHeight());
    if (!applies) {
        CachedFrameIndex = -1;
        // The cache surface is emptied but kept, so a later resample can reuse the object.
        if (ScaledFrame && !ScaledFrame->IsEmpty()) {
            ScaledFrame->SetWidth(0);
            ScaledFrame->SetHeight(0);
        }
        return false;
    }
    // The same frame index reuses the cached pixels; SetClip, SetStretch and SetStretchFilter
    // reset the index through Changed.
    if (Index == CachedFrameIndex) return true;
    CachedFrameIndex = Index;
    if (!ScaledFrame) ScaledFrame = GetGraphicFactory().CreateSurface();
    // A negative sprite size yields an empty cache rather than a negative surface size.
    const int32_t width = std::max(Width, 0), height = std::max(Height, 0);
    ScaledFrame->SetWidth(width);
    ScaledFrame->SetHeight(height);
    AbstractSurface* frame = FrameSurface(Index);
    // The frame's transparency goes with it, else a transparent frame would be drawn opaque.
    ScaledFrame->SetTransparent(frame != nullptr && frame->IsTransparent());
    // No blit is done when the sprite is 0 wide or high.
    if (frame != nullptr && !ScaledFrame->IsEmpty())
        StretchBlitFiltered(ViewOf(*ScaledFrame), 0, 0, StretchFilter, ViewOf(*frame), width, height);
    return true;
}

void VBaseSpriteWithBitmapClip::Draw(AbstractSurface& Surface) {
    AbstractSprite::Draw(Surface);
    const int32_t index = GetFrameIndex();
    if (index < 0 || FrameSurface(index) == nullptr) return;
    const TRect rect = GetAbsoluteRect();
    // With filter 0 the clip itself stretches the frame into the rectangle; Clip is non-null here
    // because FrameSurface found a frame.
    if (Stretch && StretchFilter == 0) {
        Clip->DrawFrameRect(Surface, index, rect, ByteAlpha);
        return;
    }
    if (UpdateScaledFrame(index))
        Surface.GetCanvas().Draw(*ScaledFrame, rect.Left, rect.Top, ByteAlpha);
    else
        Clip->DrawFrame(Surface, index, rect.Left, rect.Top, ByteAlpha);
}

// ---- VSpriteWithBitmapClip ---------------------------------------------------------------------------

VSpriteWithBitmapClip::VSpriteWithBitmapClip(VBitmapClip* Clip, int32_t FrameIndex)
    : VBaseSpriteWithBitmapClip(Clip), FrameIndex(FrameIndex) {}

void VSpriteWithBitmapClip::SetFrameIndex(int32_t Index) {
    if (Index == FrameIndex) return;
    FrameIndex = Index;
    Touch();
}

// ---- VButtonSprite ------------------------------------------------------------------------------------

VButtonSprite::VButtonSprite(VBitmapClip* Clip, int32_t FirstFrame, int32_t StateStride)
    : VBaseSpriteWithBitmapClip(Clip), StateStride(StateStride), FirstFrame(FirstFrame) {}

int32_t VButtonSprite::GetState() {
    // The order sets priority: a latched button shows pressed even when it is disabled.
    if (Latched) return 2;
    if (!Enabled || !Clickable) return 3;
    if (ButtonPressed) return 2;
    if (Hovered) return 1;
    return 0;
}

int32_t VButtonSprite::GetFrameIndex() {
    // 64 bits prevent wraparound; for example, state 3 with stride 1000000000 gives 3000000000,
    // which is above INT32_MAX, so the result is -1 and nothing is drawn.
    const int64_t index = int64_t(GetState()) * StateStride + FirstFrame;
    return index < 0 || index > INT32_MAX ? -1 : int32_t(index);
}

void VButtonSprite::SetLatched(bool Value) {
    if (Value == Latched) return;
    Latched = Value;
    Changed();
}

void VButtonSprite::SetClickable(bool Value) {
    if (Value == Clickable) return;
    Clickable = Value;
    Changed();
}

void VButtonSprite::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // Only the transition re-stamps; Changed fires OnStateChange, which may free the button, and
    // in that case the base handler is skipped.
    if (!ButtonPressed) {
        const std::weak_ptr<void> alive = Alive();
        ButtonPressed = true;
        Changed();
        if (alive.expired()) return;
    }
    VBaseSpriteWithBitmapClip::MouseDown(Button, Shift, X, Y);
}

void VButtonSprite::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // This mirrors MouseDown: the flag is cleared once, and the base handler runs only if the
    // button survived OnStateChange.
    if (ButtonPressed) {
        const std::weak_ptr<void> alive = Alive();
        ButtonPressed = false;
        Changed();
        if (alive.expired()) return;
    }
    VBaseSpriteWithBitmapClip::MouseUp(Button, Shift, X, Y);
}

void VButtonSprite::MouseEnter() {
    const std::weak_ptr<void> alive = Alive();
    // The sprite is re-stamped so that the frame for the new hover state is drawn; the base
    // handler runs only if OnStateChange did not free the button.
    Changed();
    if (!alive.expired()) VBaseSpriteWithBitmapClip::MouseEnter();
}

void VButtonSprite::MouseLeave() {
    const std::weak_ptr<void> alive = Alive();
    Changed();
    if (!alive.expired()) VBaseSpriteWithBitmapClip::MouseLeave();
}

void VButtonSprite::DoClick() {
    // A button that is not clickable swallows the click, so no OnClick fires.
    if (Clickable) VBaseSpriteWithBitmapClip::DoClick();
}

bool VButtonSprite::HitTest(int32_t X, int32_t Y) {
    if (!VBaseSpriteWithBitmapClip::HitTest(X, Y)) return false;
    // A threshold of 0 or less, or having no clip, means the rectangle alone decides the hit.
    if (HitAlphaThreshold <= 0 || Clip == nullptr) return true;
    AbstractSurface* frame = FrameSurface(GetFrameIndex());
    if (frame == nullptr) return false;
    // Thresholds above 255 are capped; for example, 300 becomes 255.
    return frame->IsOpaqueAt(X, Y, uint8_t(std::min(HitAlphaThreshold, 255)));
}

void VButtonSprite::Changed() {
    VBaseSpriteWithBitmapClip::Changed();
    // OnStateChange may free the button, so nothing follows it.
    if (OnStateChange) OnStateChange(this);
}

// ---- VBitmapSprite -----------------------------------------------------------------------------------

VBitmapSprite::VBitmapSprite() = default;

VBitmapSprite::VBitmapSprite(AbstractSurface* Surface) : Surface(Surface) {
    if (Surface != nullptr) {
        // The sprite takes the surface's size; without a surface it keeps the default size.
        Width = Surface->GetWidth();
        Height = Surface->GetHeight();
    }
}

VBitmapSprite::~VBitmapSprite() {
    if (OwnsSurface) delete Surface;
}

void VBitmapSprite::SetSurface(AbstractSurface* Value) {
    // The same surface again keeps its ownership: giving it up would leak an owned surface.
    if (Value == Surface) return;
    Touch();
    // Any owned surface is deleted before it is replaced.
    if (OwnsSurface) delete Surface;
    Surface = Value;
    // The new surface starts out not owned; ownership must be set with SetOwnsSurface after every
    // SetSurface.
    OwnsSurface = false;
}

void VBitmapSprite::SetByteAlpha(uint8_t Value) {
    if (Value == ByteAlpha) return;
    ByteAlpha = Value;
    Touch();
}

void VBitmapSprite::SetStretch(bool Value) {
    if (Value == Stretch) return;
    Stretch = Value;
    Changed();
}

void VBitmapSprite::SetFillColor(TARGBColor32 Value) {
    if (Value == FillColor) return;
    FillColor = Value;
    Changed();
}

void VBitmapSprite::AutoSize() {
    const std::weak_ptr<void> alive = Alive();
    const int32_t width = Surface ? Surface->GetWidth() : 0;
    const int32_t height = Surface ? Surface->GetHeight() : 0;
    SetWidth(width);
    if (!alive.expired()) SetHeight(height);
}

void VBitmapSprite::Draw(AbstractSurface& Target) {
    const TRect rect = GetAbsoluteRect();
    AbstractCanvas& canvas = Target.GetCanvas();
    if (Surface == nullptr || Surface->IsEmpty()) {
        // Without pixels the rectangle is filled with FillColor, unblended.
        canvas.FillRect(rect, FillColor, false);
        return;
    }
    if (Stretch)
        canvas.DrawRect(*Surface, {0, 0, Surface->GetWidth(), Surface->GetHeight()}, rect, ByteAlpha);
    else
        canvas.Draw(*Surface, rect.Left, rect.Top, ByteAlpha);
    AbstractSprite::Draw(Target);
}

bool VBitmapSprite::HitTest(int32_t X, int32_t Y) {
    if (!AbstractSprite::HitTest(X, Y)) return false;
    // HitAlpha 0, or having no surface, makes the rectangle alone decide.
    if (HitAlpha == 0 || Surface == nullptr) return true;
    return Surface->IsOpaqueAt(X, Y, HitAlpha);
}

// ---- VLayerSprite ------------------------------------------------------------------------------------

VLayerSprite::VLayerSprite() : Layer(GetGraphicFactory().CreateSurface()) { OwnChildPaint = true; }

VLayerSprite::~VLayerSprite() = default;

void VLayerSprite::SetLayerAlpha(uint8_t Value) {
    if (Value == LayerAlpha) return;
    LayerAlpha = Value;
    Touch();
}

void VLayerSprite::Draw(AbstractSurface& Surface) {
    AbstractSprite::Draw(Surface);
    if (!Visible) return;
    // A negative size is treated as 0.
    const int32_t width = std::max(Width, 0), height = std::max(Height, 0);
    // Resized only on a change of size: a steady layer allocates nothing per frame.
    if (Layer->GetWidth() != width) Layer->SetWidth(width);
    if (Layer->GetHeight() != height) Layer->SetHeight(height);
    // The layer is opaque because its content starts as a full copy of what lies underneath.
    Layer->SetTransparent(false);
    const TRect rect = GetAbsoluteRect();
    // A target that cannot be painted (the recording view) only needs the rectangle reported.
    if (!Surface.IsView()) {
        // This copies the part of the target under the layer into it, offset by the clipping; for
        // example, with rect.Left -10 the target's column 0 lands at layer column 10.
        const TARGBColor32BufRef target = ViewOf(Surface);
        const TRect under = TRect{rect.Left, rect.Top, rect.Left + width, rect.Top + height}.Intersected(
            {0, 0, target.Width, target.Height});
        if (!under.IsEmpty() && target.Bits != nullptr)
            BlitCopy(ViewOf(*Layer), under.Left - rect.Left, under.Top - rect.Top, under.Left, under.Top, under.Right,
                     under.Bottom, target);
        // Children paint into the layer at its own origin, not into the target.
        Children.PaintAll(*Layer, nullptr, 0, 0);
    }
    // The finished layer is blended as one image at LayerAlpha.
    Surface.GetCanvas().Draw(*Layer, rect.Left, rect.Top, LayerAlpha);
}

void VLayerSprite::Update(int32_t ElapsedMs) {
    AbstractSprite::Update(ElapsedMs);
    // Touching on each update keeps the layer repainted every frame, together with UpdateDueMs 0.
    Touch();
}

// ---- VProgressBarSprite -----------------------------------------------------------------------------

VProgressBarSprite::VProgressBarSprite(AbstractSurface* Surface, uint8_t Direction, int32_t Max, int32_t Min,
                                       int32_t Position)
    : Surface(Surface), Direction(Direction) {
    // The order matters because Min and Max start at 0: with Max -5 and Min 0, SetMax lowers Min
    // to -5, then SetMin(0) raises Max to 0, so both end at 0.
    SetMax(Max);
    SetMin(Min);
    SetPosition(Position);
}

void VProgressBarSprite::SetMax(int32_t Value) {
    if (Value == Max) return;
    Max = Value;
    // This keeps Min no greater than Max, which std::clamp in SetPosition requires.
    if (Min > Value) Min = Value;
    Touch();
}

void VProgressBarSprite::SetMin(int32_t Value) {
    if (Value == Min) return;
    Min = Value;
    if (Max < Value) Max = Value;
    Touch();
}

void VProgressBarSprite::SetPosition(int32_t Value) {
    const int32_t clamped = std::clamp(Value, Min, Max);
    if (clamped == Position) return;
    Position = clamped;
    Touch();
}

void VProgressBarSprite::SetDirection(uint8_t Value) {
    if (Value == Direction) return;
    Direction = Value;
    Touch();
}

void VProgressBarSprite::SetByteAlpha(uint8_t Value) {
    if (Value == ByteAlpha) return;
    ByteAlpha = Value;
    Touch();
}

void VProgressBarSprite::SetFillColor(TARGBColor32 Value) {
    if (Value == FillColor) return;
    FillColor = Value;
    Touch();
}

void VProgressBarSprite::SetSurface(AbstractSurface* Value) {
    if (Value == Surface) return;
    Surface = Value;
    Touch();
}

void VProgressBarSprite::AutoSize() {
    const std::weak_ptr<void> alive = Alive();
    const int32_t width = Surface ? Surface->GetWidth() : 0;
    const int32_t height = Surface ? Surface->GetHeight() : 0;
    SetWidth(width);
    if (!alive.expired()) SetHeight(height);
}

bool VProgressBarSprite::BarRects(TRect& Source, TRect& Dest) const {
    // In 64 bits and double: Max - Min overflows int32 across the range.
    double p = 1.0;
    // For example, with Min -2000000000 and Max 2000000000 the span of 4000000000 fits in 64 bits.
    // When Min equals Max, p stays 1 and the bar is full.
    if (Min < Max) p = double(int64_t(Position) - Min) / double(int64_t(Max) - Min);
    // A Position left below Min by a later SetMin draws nothing; one left above Max is capped to a
    // full bar.
    if (p < 0) return false;
    p = std::min(p, 1.0);
    const int32_t wd = Width, ht = Height;
    const TPoint origin = GetAbsolutePos();
    switch (Direction) {
        case 0:
            // For example, width 200 with p 0.25 shows source columns 0 to 50 at the sprite's left
            // edge.
            Source = {0, 0, RoundHalfEven(wd * p), ht};
            Dest = {origin.X, origin.Y, origin.X + Source.Right, origin.Y + ht};
            break;
        case 1: {
            // Right to left: with width 200 and p 0.25 the start is 150, so columns 150 to 200 are
            // drawn at the same offset.
            const int32_t start = RoundHalfEven(wd * (1 - p));
            Source = {start, 0, wd, ht};
            Dest = {origin.X + start, origin.Y, origin.X + wd, origin.Y + ht};
            break;
        }
        case 2:
            Source = {0, 0, wd, RoundHalfEven(ht * p)};
            Dest = {origin.X, origin.Y, origin.X + wd, origin.Y + Source.Bottom};
            break;
        case 3: {
            const int32_t start = RoundHalfEven(ht * (1 - p));
            Source = {0, start, wd, ht};
            Dest = {origin.X, origin.Y + start, origin.X + wd, origin.Y + ht};
            break;
        }
        default: return false;
    }
    if (Surface != nullptr && !Surface->IsEmpty()) {
        // Cut to the picture, the destination alike: a source outside the image draws nothing at all.
        const TRect cut = Source.Intersected({0, 0, Surface->GetWidth(), Surface->GetHeight()});
        // Each edge of Dest moves by as much as the cut moved that edge of Source; for example, a
        // 200-wide bar over a 120-wide image at p 1 loses 80 columns on the right of both.
        Dest = {Dest.Left + (cut.Left - Source.Left), Dest.Top + (cut.Top - Source.Top),
                Dest.Right + (cut.Right - Source.Right), Dest.Bottom + (cut.Bottom - Source.Bottom)};
        Source = cut;
    }
    // Empty rectangles, such as p 0 or a zero-sized sprite, draw nothing.
    return !Source.IsEmpty() && !Dest.IsEmpty();
}

void VProgressBarSprite::Draw(AbstractSurface& Target) {
    TRect source, dest;
    if (BarRects(source, dest)) {
        // Without an image, the destination is filled with FillColor, unblended.
        if (Surface == nullptr || Surface->IsEmpty())
            Target.GetCanvas().FillRect(dest, FillColor, false);
        else
            Target.GetCanvas().DrawRect(*Surface, source, dest, ByteAlpha);
    }
    AbstractSprite::Draw(Target);
}

// ---- AutoFreeObjectSprite ---------------------------------------------------------------------------

AutoFreeObjectSprite::AutoFreeObjectSprite(std::unique_ptr<VObject> Owned) : Owned(std::move(Owned)) {
    // Invisible and disabled, so the sprite is neither drawn nor receives input.
    Visible = false;
    Enabled = false;
}

AutoFreeObjectSprite::~AutoFreeObjectSprite() = default;

void AutoFreeObjectSprite::Update(int32_t ElapsedMs) {
    AbstractSprite::Update(ElapsedMs);
    // An update with no elapsed time does not release the sprite; only the first update with time
    // passed does.
    if (ElapsedMs > 0) Release();
}

// ---- Registration --------------------------------------------------------------------------------

void RegisterControlSprites() {
    static bool registered = false;
    // Repeated calls register nothing more.
    if (registered) return;
    registered = true;
    SpriteReg().RegisterSprite<VBitmapSprite>("bmpPage", "Bitmap.ico");
}

}  // namespace morvek
