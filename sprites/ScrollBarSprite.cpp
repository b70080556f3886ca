/*
 * Lays out a scroll bar built from four child button sprites and turns clicks and thumb drags on
 * them into a position within Min..Max. Build creates the children and wires their mouse events to
 * the private handlers. Only then does it clear building_, so Layout does nothing until every
 * child pointer is set. Layout clamps Position, puts the arrows at both ends, places the thumb in
 * proportion within the track and enables the parts from where Position sits. Each handler works
 * out a new position in 64 bits and passes it to Scrolled, which lays out again and fires OnScroll
 * last.
 */
#include "sprites/ScrollBarSprite.h"

#include <algorithm>

#include "sprites/Rounding.h"

namespace morvek {
namespace {

// Returns -1, 0 or 1, so a track click exactly on the thumb's centre moves the position by
// nothing.
int32_t Sign(int64_t value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

// Positions are int32 but their sums are not: every step is worked out in 64 bits and clamped back.
}  // namespace

// Sets only the range: the children do not exist yet, so building_ keeps Layout from touching them
// until Build ends.
VScrollBarSprite::VScrollBarSprite(uint8_t Orientation, int32_t Position, int32_t Min, int32_t Max)
    : Position(Position), Min(Min), Max(Max), Orientation(Orientation) {}

VScrollBarSprite::VScrollBarSprite(VBitmapClip* TrackClip, VBitmapClip* DecClip, VBitmapClip* IncClip,
                                   VBitmapClip* ThumbClip, uint8_t Orientation, int32_t Position, int32_t Min,
                                   int32_t Max)
    : VScrollBarSprite(Orientation, Position, Min, Max) {
    // Each part has its own clip starting at frame 0. Here the buttons step one frame per state,
    // as the track does.
    Build(TrackClip, 0, 1, DecClip, 0, IncClip, 0, ThumbClip, 0, 1);
}

// The three buttons read different first frames of the one ButtonsClip and step StateStride frames
// between states. The track keeps frame 0 and stride 1 of its own clip.
std::unique_ptr<VScrollBarSprite> VScrollBarSprite::CreateShared(VBitmapClip* TrackClip, VBitmapClip* ButtonsClip,
                                                                 int32_t DecFirstFrame, int32_t IncFirstFrame,
                                                                 int32_t ThumbFirstFrame, int32_t StateStride,
                                                                 uint8_t Orientation, int32_t Position, int32_t Min,
                                                                 int32_t Max) {
    std::unique_ptr<VScrollBarSprite> bar(new VScrollBarSprite(Orientation, Position, Min, Max));
    bar->Build(TrackClip, 0, 1, ButtonsClip, DecFirstFrame, ButtonsClip, IncFirstFrame, ButtonsClip, ThumbFirstFrame,
               StateStride);
    return bar;
}

VScrollBarSprite::~VScrollBarSprite() = default;

// Children are added as dec, inc, thumb, track, and the track is then moved to index 0. It paints
// first, and the thumb, now last, is the first part tried by a press.
void VScrollBarSprite::Build(VBitmapClip* TrackClip, int32_t TrackFirst, int32_t TrackStride, VBitmapClip* DecClip,
                             int32_t DecFirst, VBitmapClip* IncClip, int32_t IncFirst, VBitmapClip* ThumbClip,
                             int32_t ThumbFirst, int32_t Stride) {
    DecButton = AddChild(std::make_unique<VButtonSprite>(DecClip, DecFirst, Stride));
    IncButton = AddChild(std::make_unique<VButtonSprite>(IncClip, IncFirst, Stride));
    Thumb = AddChild(std::make_unique<VButtonSprite>(ThumbClip, ThumbFirst, Stride));
    Track = AddChild(std::make_unique<VButtonSprite>(TrackClip, TrackFirst, TrackStride));
    // The track is hit anywhere in its rectangle, whatever its picture, and lies under the others.
    Track->SetHitAlphaThreshold(-1);
    Track->SendToBack();
    // The arrows and the track act on release, while the thumb needs press, move and release to
    // follow a drag.
    DecButton->OnMouseUp = TSpriteMouseEvent::Of<&VScrollBarSprite::DecUp>(this);
    IncButton->OnMouseUp = TSpriteMouseEvent::Of<&VScrollBarSprite::IncUp>(this);
    Track->OnMouseUp = TSpriteMouseEvent::Of<&VScrollBarSprite::TrackUp>(this);
    Thumb->OnMouseDown = TSpriteMouseEvent::Of<&VScrollBarSprite::ThumbDown>(this);
    Thumb->OnMouseMove = TSpriteMouseMoveEvent::Of<&VScrollBarSprite::ThumbMove>(this);
    Thumb->OnMouseUp = TSpriteMouseEvent::Of<&VScrollBarSprite::ThumbUp>(this);
    // Cleared only once all four pointers are set, because Layout dereferences every one of them.
    building_ = false;
    Layout();
}

void VScrollBarSprite::SetRange(int32_t NewPosition, int32_t NewMin, int32_t NewMax) {
    if (NewPosition == Position && NewMin == Min && NewMax == Max) return;
    Position = NewPosition;
    Min = NewMin;
    Max = NewMax;
    Layout();
}

// Unlike SetRange and SetMax, it lays out even when the value is unchanged.
void VScrollBarSprite::SetPosition(int32_t NewPosition) {
    Position = NewPosition;
    Layout();
}

void VScrollBarSprite::SetMax(int32_t NewMax) {
    if (NewMax == Max) return;
    Max = NewMax;
    Layout();
}

void VScrollBarSprite::SetFullTrack(bool Value) {
    if (Value == FullTrack) return;
    FullTrack = Value;
    Layout();
}

void VScrollBarSprite::Resize() {
    AbstractSprite::Resize();
    Layout();
}

// For example, take a horizontal bar 200 wide, with arrows 20 wide and a thumb 30 wide:
// TrackLength is 160 and free is 130. With Min 0, Max 100 and Position 50, the thumb's left is 20
// + 130 * 50 / 100 = 85.
void VScrollBarSprite::Layout() {
    if (building_) return;
    // A range turned upside down (Max below Min) pins the position at Min instead of failing.
    Position = std::max(Min, std::min(Position, Max));
    DecButton->AutoSize();
    IncButton->AutoSize();
    Thumb->AutoSize();
    Track->AutoSize();
    DecButton->AbstractSprite::SetPosition(0, 0);
    const int64_t range = int64_t(Max) - Min;
    const int64_t offset = int64_t(Position) - Min;
    if (!Vertical()) {
        Track->SetTop(0);
        IncButton->SetTop(0);
        Thumb->SetTop(0);
        IncButton->SetLeft(Width - IncButton->GetWidth());
        TrackLength = Clamp32(int64_t(Width) - DecButton->GetWidth() - IncButton->GetWidth());
        // During a drag, ThumbMove places the thumb from the cursor, so Layout leaves it where the
        // drag put it.
        if (!Dragging) {
            const int64_t free = int64_t(TrackLength) - Thumb->GetWidth();
            // A range of 0 puts the thumb against the dec arrow and avoids the division.
            Thumb->SetLeft(Clamp32(DecButton->GetWidth() + (range == 0 ? 0 : free * offset / range)));
        }
        // With FullTrack the track spans the whole bar under the arrows. Otherwise it fills only
        // the gap between them.
        Track->SetLeft(FullTrack ? 0 : DecButton->GetWidth());
        Track->SetWidth(FullTrack ? Width : TrackLength);
    } else {
        Track->SetLeft(0);
        IncButton->SetLeft(0);
        Thumb->SetLeft(0);
        IncButton->SetTop(Height - IncButton->GetHeight());
        TrackLength = Clamp32(int64_t(Height) - DecButton->GetHeight() - IncButton->GetHeight());
        if (!Dragging) {
            const int64_t free = int64_t(TrackLength) - Thumb->GetHeight();
            Thumb->SetTop(Clamp32(DecButton->GetHeight() + (range == 0 ? 0 : free * offset / range)));
        }
        Track->SetTop(FullTrack ? 0 : DecButton->GetHeight());
        Track->SetHeight(FullTrack ? Height : TrackLength);
    }
    // At Min the dec arrow is disabled and at Max the inc arrow is. Both are disabled when Min
    // equals Max or Max is below Min, which also disables the track and hides the thumb.
    DecButton->SetEnabled(Min < Position);
    IncButton->SetEnabled(Position < Max);
    Track->SetEnabled(DecButton->GetEnabled() || IncButton->GetEnabled());
    Thumb->SetVisible(Track->GetEnabled());
}

// NewPosition comes in 64 bits so that Position plus or minus a step cannot wrap. Clamp32 brings
// it back into int32, and Layout then clamps it into Min..Max.
void VScrollBarSprite::Scrolled(AbstractSprite* Part, int64_t NewPosition, int32_t Direction) {
    SetPosition(Clamp32(NewPosition));
    // OnScroll fires and LastDirection is set even when the clamp left Position unchanged.
    LastDirection = Direction;
    // Last: the handler may free the bar.
    if (OnScroll) OnScroll(Part);
}

void VScrollBarSprite::DecUp(AbstractSprite* Sender, TMouseButton, TShiftState, int32_t, int32_t) {
    Scrolled(Sender, int64_t(Position) - LineStep, -1);
}

void VScrollBarSprite::IncUp(AbstractSprite* Sender, TMouseButton, TShiftState, int32_t, int32_t) {
    Scrolled(Sender, int64_t(Position) + LineStep, 1);
}

// X and Y are relative to the track, so adding the track's offset gives bar coordinates. For
// example, on a vertical bar with track top 20, a click at Y 100 gives point 120. A thumb with top
// 60 and height 30 has its centre at 75, so the direction is 1 and Position grows by PageStep.
void VScrollBarSprite::TrackUp(AbstractSprite* Sender, TMouseButton, TShiftState, int32_t X, int32_t Y) {
    // The point in the bar's coordinates against the thumb's centre.
    const int64_t point = Vertical() ? int64_t(Y) + Track->GetTop() : int64_t(X) + Track->GetLeft();
    const int64_t centre = Vertical() ? int64_t(Thumb->GetTop()) + Thumb->GetHeight() / 2
                                      : int64_t(Thumb->GetLeft()) + Thumb->GetWidth() / 2;
    const int32_t direction = Sign(point - centre);
    Scrolled(Sender, int64_t(Position) + int64_t(direction) * PageStep, direction);
}

void VScrollBarSprite::ThumbDown(AbstractSprite*, TMouseButton, TShiftState, int32_t X, int32_t Y) {
    // Only differences of the cursor count, so the engine's screen coordinates serve.
    const TRect abs = Thumb->CalcAbsoluteRect();
    Dragging = true;
    DragCursor = {Clamp32(int64_t(X) + abs.Left), Clamp32(int64_t(Y) + abs.Top)};
    DragThumb = {Thumb->GetLeft(), Thumb->GetTop()};
}

void VScrollBarSprite::ThumbMove(AbstractSprite* Sender, TShiftState, int32_t X, int32_t Y) {
    if (!Dragging) return;
    const TRect abs = Thumb->CalcAbsoluteRect();
    const int64_t thumbSize = Vertical() ? Thumb->GetHeight() : Thumb->GetWidth();
    const int64_t free = int64_t(TrackLength) - thumbSize;
    // A thumb that fills its track has nowhere to go.
    if (free <= 0) return;
    const int64_t decSize = Vertical() ? DecButton->GetHeight() : DecButton->GetWidth();
    const int64_t incSize = Vertical() ? IncButton->GetHeight() : IncButton->GetWidth();
    const int64_t barSize = Vertical() ? Height : Width;
    const int64_t cursor = Vertical() ? int64_t(Y) + abs.Top : int64_t(X) + abs.Left;
    const int64_t start = Vertical() ? DragThumb.Y : DragThumb.X;
    const int64_t origin = Vertical() ? DragCursor.Y : DragCursor.X;
    const int64_t coordinate = std::clamp(start + (cursor - origin), decSize, barSize - incSize - thumbSize);
    if (Vertical())
        Thumb->SetTop(Clamp32(coordinate));
    else
        Thumb->SetLeft(Clamp32(coordinate));
    // For example, with decSize 20, free 130, Min 0, Max 100 and the thumb at 85: value = 0 + 65 *
    // 100 / 130 = 50.
    const int64_t value = Min + (coordinate - decSize) * (int64_t(Max) - Min) / free;
    // A value equal to Position reports direction -1.
    Scrolled(Sender, value, value > Position ? 1 : -1);
}

// Only ends the drag. The thumb is placed from Position again at the next Layout.
void VScrollBarSprite::ThumbUp(AbstractSprite*, TMouseButton, TShiftState, int32_t, int32_t) { Dragging = false; }

}  // namespace morvek
