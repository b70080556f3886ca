#pragma once

// The stock animations a sprite runs (moves, fades, blinking, pauses) and the two clocks they are
// built on. Every step takes its time from the milliseconds the engine hands it; nothing here reads
// a clock, so the engine's TimeScale slows or speeds every one of them alike.

#include <cstdint>
#include <memory>

#include "platform/Rect.h"
#include "sprites/Sprites.h"

namespace morvek {

// Elapsed time against a duration.
class VTimeCalculate {
public:
    explicit VTimeCalculate(int32_t DurationMs) : DurationMs(DurationMs) {}

    // ElapsedMs / DurationMs while under way, 1 once the time is up (at once for a duration of 0).
    double Progress() const;
    // Saturates at the int32 limits rather than wrapping.
    void Advance(int32_t Ms);

    int32_t DurationMs;
    int32_t ElapsedMs = 0;
};

// A rectangle sliding from one place (and size) to another over a duration.
class VRectCalculate {
public:
    VRectCalculate(const TRect& FromRect, const TRect& ToRect, int32_t DurationMs)
        : FromRect(FromRect), ToRect(ToRect), Clock(DurationMs) {}

    // ToRect exactly once the time is up; else each side rounded half to even.
    TRect GetRect() const;
    void Advance(int32_t Ms) { Clock.Advance(Ms); }
    bool IsDone() const { return Clock.Progress() >= 1; }

    TRect FromRect;
    TRect ToRect;
    VTimeCalculate Clock;
};

// Moves and resizes the sprite along a VRectCalculate; ends exactly on ToRect.
class VSimpleMoveAnimation : public AbstractAnimation {
public:
    VSimpleMoveAnimation(const TRect& FromRect, const TRect& ToRect, int32_t DurationMs)
        : Rects(FromRect, ToRect, DurationMs) {}
    // ToRect is FromRect shifted by (DX, DY).
    static std::unique_ptr<VSimpleMoveAnimation> CreateOffset(const TRect& FromRect, int32_t DX, int32_t DY,
                                                              int32_t DurationMs);

    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override;
    // The sprite on FromRect or ToRect at once.
    void SetToStart(AbstractSprite* Sprite) const { Place(Sprite, Rects.FromRect); }
    void SetToEnd(AbstractSprite* Sprite) const { Place(Sprite, Rects.ToRect); }

    // Left, top, width, height; stops when a handler frees the sprite.
    static void Place(AbstractSprite* Sprite, TRect Rect);

    VRectCalculate Rects;
};

// Toggles the sprite's visibility each time more than PeriodMs has gathered; never ends.
class VFlareAnimation : public AbstractAnimation {
public:
    explicit VFlareAnimation(int32_t PeriodMs) : PeriodMs(PeriodMs) {}
    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override;

    int32_t PeriodMs;
    int32_t AccumMs = 0;
};

// Fades the byte alpha of the sprite (and with WithChildren of its whole subtree) of every sprite
// that takes one (IByteAlpha); the others are passed over, their children still reached.
class VAlphaAnimation : public AbstractAnimation {
public:
    VAlphaAnimation(int32_t FromAlpha, int32_t ToAlpha, int32_t DurationMs, bool WithChildren)
        : FromAlpha(FromAlpha), ToAlpha(ToAlpha), Clock(DurationMs), WithChildren(WithChildren) {}
    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override;

    int32_t FromAlpha;
    int32_t ToAlpha;
    VTimeCalculate Clock;
    bool WithChildren;
};

// Waits; ends once DelayMs has gathered.
class VSleepAnimation : public AbstractAnimation {
public:
    explicit VSleepAnimation(int32_t DelayMs) : DelayMs(DelayMs) {}
    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override;

    int32_t DelayMs;
    int32_t AccumMs = 0;
};

// Blinks for TotalMs: shown for the first OnMs (inclusive) of every OnMs + OffMs, then leaves the
// sprite FinalVisible and ends. Periods that add up to nothing show FinalVisible throughout.
class VFlareExAnimation : public AbstractAnimation {
public:
    VFlareExAnimation(int32_t TotalMs, int32_t OnMs, int32_t OffMs, bool FinalVisible)
        : TotalMs(TotalMs), OnMs(OnMs), OffMs(OffMs), FinalVisible(FinalVisible) {}
    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override;

    int32_t ElapsedMs = 0;
    int32_t TotalMs;
    int32_t OnMs;
    int32_t OffMs;
    bool FinalVisible;
};

// Fades the sprite's group alpha (the whole subtree as one).
class VAlphaExAnimation : public AbstractAnimation {
public:
    VAlphaExAnimation(int32_t DurationMs, double FromAlpha, double ToAlpha)
        : FromAlpha(FromAlpha), ToAlpha(ToAlpha), Clock(DurationMs) {}
    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override;

    double FromAlpha;
    double ToAlpha;
    VTimeCalculate Clock;
};

}  // namespace morvek
