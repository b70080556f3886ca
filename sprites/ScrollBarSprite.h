#pragma once

// A scroll bar made of four image buttons: the track (at the back), the two arrows and the thumb.
// The arrows step by LineStep, a click on the track by PageStep towards the click, and dragging the
// thumb sets the position in proportion. OnScroll names the part that caused the change.

#include <cstdint>

#include "sprites/BitmapClip.h"
#include "sprites/ControlSprites.h"
#include "sprites/Sprites.h"

namespace morvek {

inline constexpr uint8_t kScrollHorizontal = 0;
inline constexpr uint8_t kScrollVertical = 1;

class VScrollBarSprite : public AbstractSprite {
public:
    // Each button on its own clip (first frame 0, one frame per state).
    VScrollBarSprite(VBitmapClip* TrackClip, VBitmapClip* DecClip, VBitmapClip* IncClip, VBitmapClip* ThumbClip,
                     uint8_t Orientation, int32_t Position, int32_t Min, int32_t Max);
    // The arrows and the thumb cut from one clip.
    static std::unique_ptr<VScrollBarSprite> CreateShared(VBitmapClip* TrackClip, VBitmapClip* ButtonsClip,
                                                          int32_t DecFirstFrame, int32_t IncFirstFrame,
                                                          int32_t ThumbFirstFrame, int32_t StateStride,
                                                          uint8_t Orientation, int32_t Position, int32_t Min,
                                                          int32_t Max);
    ~VScrollBarSprite() override;

    // Lays out again unless all three are unchanged.
    void SetRange(int32_t Position, int32_t Min, int32_t Max);
    // Clamped to Min..Max at the layout.
    void SetPosition(int32_t Position);
    using AbstractSprite::SetPosition;  // (Left, Top)
    void SetMax(int32_t Max);
    void SetPageStep(int32_t Value) { PageStep = Value; }
    void SetLineStep(int32_t Value) { LineStep = Value; }
    // The track over the whole bar instead of between the arrows.
    void SetFullTrack(bool Value);

    int32_t GetPosition() const { return Position; }
    int32_t GetMin() const { return Min; }
    int32_t GetMax() const { return Max; }
    int32_t GetPageStep() const { return PageStep; }
    int32_t GetLineStep() const { return LineStep; }
    int32_t GetTrackLength() const { return TrackLength; }
    int32_t GetLastDirection() const { return LastDirection; }
    uint8_t GetOrientation() const { return Orientation; }
    bool GetFullTrack() const { return FullTrack; }
    bool GetDragging() const { return Dragging; }
    VButtonSprite& GetTrack() { return *Track; }
    VButtonSprite& GetDecButton() { return *DecButton; }
    VButtonSprite& GetIncButton() { return *IncButton; }
    VButtonSprite& GetThumb() { return *Thumb; }

    void Resize() override;
    void Layout();

    // Fired last: the handler may free the bar.
    TSpriteNotifyEvent OnScroll;

private:
    VScrollBarSprite(uint8_t Orientation, int32_t Position, int32_t Min, int32_t Max);
    void Build(VBitmapClip* TrackClip, int32_t TrackFirst, int32_t TrackStride, VBitmapClip* DecClip, int32_t DecFirst,
               VBitmapClip* IncClip, int32_t IncFirst, VBitmapClip* ThumbClip, int32_t ThumbFirst, int32_t Stride);
    bool Vertical() const { return Orientation == kScrollVertical; }
    void Scrolled(AbstractSprite* Part, int64_t NewPosition, int32_t Direction);

    void DecUp(AbstractSprite* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void IncUp(AbstractSprite* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void TrackUp(AbstractSprite* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void ThumbDown(AbstractSprite* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void ThumbMove(AbstractSprite* Sender, TShiftState Shift, int32_t X, int32_t Y);
    void ThumbUp(AbstractSprite* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);

    int32_t TrackLength = 0;
    VButtonSprite* Track = nullptr;
    VButtonSprite* DecButton = nullptr;
    VButtonSprite* IncButton = nullptr;
    VButtonSprite* Thumb = nullptr;
    int32_t PageStep = 1;
    int32_t Position;
    int32_t Min;
    int32_t Max;
    int32_t LineStep = 1;
    uint8_t Orientation;
    bool FullTrack = false;
    int32_t LastDirection = 0;
    TPoint DragCursor{0, 0};
    TPoint DragThumb{0, 0};
    bool Dragging = false;
    bool building_ = true;
};

}  // namespace morvek
