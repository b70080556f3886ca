#pragma once

// A seat's turn countdown: the digits inside a frame animation that starts moving at the warning
// value, with an optional mark value that fires its own event.

#include <cstdint>

#include "sprites/LabelSprites.h"
#include "sprites/MotiveFrames.h"
#include "sprites/Sprites.h"

namespace morvek {

using TCountDownMarkEvent = Method<void(AbstractSprite* Sender, int32_t Value)>;

// A count-down that also fires OnMark when it reaches a positive mark.
class VCountDown : public VCountDownSprite {
public:
    using VCountDownSprite::VCountDownSprite;

    void SetValue(int32_t Value) override;

    int32_t Mark = 0;
    TCountDownMarkEvent OnMark;
};

class VNGCountDownSprite : public AbstractSprite {
public:
    static constexpr int32_t kFrameMs = 100;
    static constexpr TPoint kDigitsAt{30, 41};

    VNGCountDownSprite(VBitmapClip* DigitsClip, VBitmapClip* FrameClip);

    // Shows the frames, binds the count-down's events to this sprite again and starts it.
    void Start(int32_t Value, int32_t Warning, int32_t DigitCount, int32_t StepMs);
    void StartWithMark(int32_t Value, int32_t Warning, int32_t DigitCount, int32_t StepMs, int32_t Mark);
    // Pauses or resumes the digits; the frames hold on their current frame.
    void SetPaused(bool Flag);
    // The count-down stopped, the frames paused and hidden.
    void Stop();
    void SetOnWarning(TSpriteNotifyEvent Handler) { OnWarning = Handler; }
    void SetOnMark(TCountDownMarkEvent Handler) { OnMark = Handler; }

    VStrMotiveFrame* GetFrames() const { return Frames; }
    VCountDown* GetCountDown() const { return CountDown; }

    TSpriteNotifyEvent OnTimeout;
    TSpriteNotifyEvent OnWarning;
    TCountDownMarkEvent OnMark;
    TCountDownTickEvent OnTick;

private:
    void Bind();
    void CountWarning(AbstractSprite* Sender);
    void CountTimeout(AbstractSprite* Sender);
    void CountMark(AbstractSprite* Sender, int32_t Value);
    void CountTick(AbstractSprite* Sender, int32_t RemainingMs);

    VStrMotiveFrame* Frames = nullptr;
    VCountDown* CountDown = nullptr;
};

}  // namespace morvek
