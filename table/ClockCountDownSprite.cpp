/*
 * Counts a value down and draws it as digit frames from a clip. Frames 0-9 are digits, and an
 * optional separator frame splits hours, minutes and seconds. Start resets the count. Update
 * lowers it by whole ticks from the time elapsed. SetCurrentValue fires the alert and zero
 * handlers, whose code may destroy the sprite, and Draw paints the value.
 */
#include "table/ClockCountDownSprite.h"

#include <algorithm>
#include <limits>

namespace morvek {

VClockCountDownSprite::VClockCountDownSprite(VBitmapClip* Clip, int32_t SeparatorOffsetY)
    : VBaseSpriteWithBitmapClip(Clip), DigitWidth(Clip ? Clip->GetFrameWidth() : 0),
      SeparatorOffsetY(SeparatorOffsetY) {}

void VClockCountDownSprite::Start(int32_t AlertAt, int32_t NewTickMs, int64_t Ms) {
    StartValue = Ms / 1000;
    SetWidth(5 * DigitWidth);
    SetHeight(Clip ? Clip->GetFrameHeight() : 0);
    ElapsedMs = 0;
    // A tick below 1 ms falls back to 1000, so Update never divides by zero.
    TickMs = NewTickMs < 1 ? 1000 : NewTickMs;
    AlertValue = AlertAt;
    const auto alive = Alive();
    SetCurrentValue(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Ms))));
    // A handler fired by SetCurrentValue may have destroyed the sprite, so no member is touched
    // after that.
    if (alive.expired()) return;
    Changed();
}

void VClockCountDownSprite::SetCurrentValue(int32_t Value) {
    if (Value < 0) Value = 0;
    // An unchanged value fires nothing, so each handler fires once each time the value is reached.
    if (Value == CurrentValue) return;
    CurrentValue = Value;
    Changed();
    const auto alive = Alive();
    if (Value == AlertValue && OnAlert) OnAlert(this);
    // OnAlert may destroy the sprite. OnZero then must not run.
    if (alive.expired()) return;
    if (Value == 0 && OnZero) OnZero(this);
}

void VClockCountDownSprite::Update(int32_t Ms) {
    if (Paused) return;
    ElapsedMs += Ms;
    if (CurrentValue == 0) return;
    // With StartValue 30, a 1000 ms tick and 12500 ms elapsed, this gives 30 − 12 = 18.
    const int64_t left = std::max<int64_t>(0, StartValue - ElapsedMs / TickMs);
    SetCurrentValue(static_cast<int32_t>(std::min<int64_t>(left, std::numeric_limits<int32_t>::max())));
}

void VClockCountDownSprite::DrawGroup(AbstractSurface& Surface, int64_t Value, int32_t LastSlot, int32_t X, int32_t Y) {
    int32_t slot = LastSlot;
    int32_t digits = 0;
    // Digits go right to left from LastSlot, with at least two: 5 draws as "05". A wider value
    // spreads further left.
    do {
        Clip->DrawFrame(Surface, static_cast<int32_t>(Value % 10), X + slot * DigitWidth, Y, ByteAlpha);
        Value /= 10;
        --slot;
        ++digits;
    } while (Value > 0 || digits < 2);
}

void VClockCountDownSprite::DrawSeparator(AbstractSurface& Surface, int32_t Slot, int32_t X, int32_t Y) {
    if (Clip->FrameCount() <= kSeparatorFrame) return;  // a digits-only clip
    Clip->DrawFrame(Surface, kSeparatorFrame, X + Slot * DigitWidth, Y + SeparatorOffsetY, ByteAlpha);
}

void VClockCountDownSprite::Draw(AbstractSurface& Surface) {
    AbstractSprite::Draw(Surface);
    // Nothing shows at zero.
    if (CurrentValue == 0 || Clip == nullptr || Clip->FrameCount() < kSeparatorFrame) return;
    const TPoint at = GetAbsolutePos();
    const int64_t value = CurrentValue;
    if (ShowHours) {
        // Slots 0-1 hold hours, 2 a separator, 3-4 minutes, 5 a separator and 6-7 seconds. 3725
        // draws as 01:02:05.
        DrawGroup(Surface, value / 3600, 1, at.X, at.Y);
        DrawSeparator(Surface, 2, at.X, at.Y);
        DrawGroup(Surface, value / 60 % 60, 4, at.X, at.Y);
        DrawSeparator(Surface, 5, at.X, at.Y);
        DrawGroup(Surface, value % 60, 7, at.X, at.Y);
    } else if (ShowMinutes) {
        // 125 draws as 02:05. Minutes above 99 take extra slots to the left.
        DrawGroup(Surface, value / 60, 1, at.X, at.Y);
        DrawSeparator(Surface, 2, at.X, at.Y);
        DrawGroup(Surface, value % 60, 4, at.X, at.Y);
    } else {
        DrawGroup(Surface, value, 1, at.X, at.Y);
    }
}

}  // namespace morvek
