#pragma once

#include <cstdint>

#include "foundation/Method.h"
#include "sprites/BitmapClip.h"
#include "sprites/ControlSprites.h"

namespace morvek {

// A clock counting whole seconds down, drawn from a clip whose frames 0..9 are the digits and frame
// 10 the separator. Nothing is drawn while the value is 0.
class VClockCountDownSprite : public VBaseSpriteWithBitmapClip {
public:
    enum : int32_t { kSeparatorFrame = 10 };

    VClockCountDownSprite(VBitmapClip* Clip, int32_t SeparatorOffsetY);

    // Counts from Ms div 1000 seconds in steps of TickMs (below 1: 1000). The value is set to the
    // low 32 bits of Ms first, so a clock started at 0 never counts and any other start counts from
    // the first update on.
    void Start(int32_t AlertAt, int32_t TickMs, int64_t Ms);
    // Negative values are 0; an unchanged value does nothing; else redrawn, OnAlert at the alert
    // value, OnZero at 0. Handlers may free the sprite.
    void SetCurrentValue(int32_t Value);
    int32_t GetCurrentValue() const { return CurrentValue; }
    int64_t GetStartValue() const { return StartValue; }
    int32_t GetTickMs() const { return TickMs; }
    int32_t GetDigitWidth() const { return DigitWidth; }

    void Update(int32_t ElapsedMs) override;
    int32_t UpdateDueMs() const override { return Paused || CurrentValue == 0 ? kUpdateNeverDue : 0; }
    void Draw(AbstractSurface& Surface) override;

    TSpriteNotifyEvent OnZero;
    TSpriteNotifyEvent OnAlert;
    bool ShowHours = false;
    bool ShowMinutes = false;
    bool Paused = false;

protected:
    // The digits of Value, at least two, the last one in slot LastSlot and the others to its left.
    void DrawGroup(AbstractSurface& Surface, int64_t Value, int32_t LastSlot, int32_t X, int32_t Y);
    void DrawSeparator(AbstractSurface& Surface, int32_t Slot, int32_t X, int32_t Y);

    int64_t ElapsedMs = 0;
    int64_t StartValue = 0;  // seconds
    int32_t CurrentValue = 0;
    int32_t AlertValue = 0;
    int32_t DigitWidth;
    int32_t SeparatorOffsetY;
    int32_t TickMs = 1000;
};

}  // namespace morvek
