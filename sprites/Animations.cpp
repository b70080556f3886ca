/*
 * The animations advance only on the milliseconds handed to Step and write their result straight
 * onto the sprite. Moves and resizes run through VRectCalculate, fades through VTimeCalculate, and
 * blinking and waiting through their own counters. Step returns true once an animation has
 * finished, except VFlareAnimation, which always returns false. Every clock and counter adds with
 * SaturatedAdd, so a very long run stops at the int32 limit instead of wrapping negative.
 */
#include "sprites/Animations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "sprites/ControlSprites.h"
#include "sprites/Rounding.h"

namespace morvek {
namespace {

// The sum is taken in 64 bits, where two int32 values cannot overflow, and then clamped, so
// INT32_MAX plus 1 gives INT32_MAX.
int32_t SaturatedAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + b;
    return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A NaN progress counts as finished, so a fade ends instead of stalling.
double Clamped01(double value) { return std::isnan(value) ? 1.0 : std::clamp(value, 0.0, 1.0); }

// Clamping before rounding keeps the double inside int32 for the cast. For example, 10 to 20 at
// progress 0.25 gives 12.5, which rounds half to even to 12.
int32_t Lerp(int32_t from, int32_t to, double progress) {
    const double value = double(from) + (double(to) - double(from)) * progress;
    return RoundHalfEven(
        std::clamp<double>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Sprites without IByteAlpha are passed over. The value is clamped first, so 300 becomes 255 and
// -5 becomes 0.
void GiveByteAlpha(AbstractSprite* sprite, int32_t alpha) {
    if (auto* target = dynamic_cast<IByteAlpha*>(sprite)) target->SetByteAlpha(uint8_t(std::clamp(alpha, 0, 255)));
}

}  // namespace

double VTimeCalculate::Progress() const {
    if (DurationMs != 0 && ElapsedMs < DurationMs) return double(ElapsedMs) / double(DurationMs);
    return 1.0;
}

void VTimeCalculate::Advance(int32_t Ms) { ElapsedMs = SaturatedAdd(ElapsedMs, Ms); }

TRect VRectCalculate::GetRect() const {
    const double p = Clock.Progress();
    if (p >= 1) return ToRect;
    return {Lerp(FromRect.Left, ToRect.Left, p), Lerp(FromRect.Top, ToRect.Top, p),
            Lerp(FromRect.Right, ToRect.Right, p), Lerp(FromRect.Bottom, ToRect.Bottom, p)};
}

std::unique_ptr<VSimpleMoveAnimation> VSimpleMoveAnimation::CreateOffset(const TRect& FromRect, int32_t DX, int32_t DY,
                                                                         int32_t DurationMs) {
    const TRect to{FromRect.Left + DX, FromRect.Top + DY, FromRect.Right + DX, FromRect.Bottom + DY};
    return std::make_unique<VSimpleMoveAnimation>(FromRect, to, DurationMs);
}

void VSimpleMoveAnimation::Place(AbstractSprite* Sprite, TRect Rect) {
    if (Sprite == nullptr) return;
    // A move or resize handler may free the sprite: nothing more is set on it then.
    const std::weak_ptr<void> alive = Sprite->Alive();
    Sprite->SetLeft(Rect.Left);
    if (alive.expired()) return;
    Sprite->SetTop(Rect.Top);
    if (alive.expired()) return;
    Sprite->SetWidth(Rect.Right - Rect.Left);
    if (alive.expired()) return;
    Sprite->SetHeight(Rect.Bottom - Rect.Top);
}

bool VSimpleMoveAnimation::Step(AbstractSprite* Sprite, int32_t ElapsedMs) {
    Rects.Advance(ElapsedMs);
    const TRect rect = Rects.GetRect();
    const bool done = Rects.IsDone();
    // Last: a handler freeing the sprite frees this animation with it.
    Place(Sprite, rect);
    return done;
}

bool VFlareAnimation::Step(AbstractSprite* Sprite, int32_t ElapsedMs) {
    AccumMs = SaturatedAdd(AccumMs, ElapsedMs);
    // More than PeriodMs is needed, and any excess is dropped. With PeriodMs 100 and steps of 60,
    // the counter reads 60, then 120, toggles and restarts at 0, so the sprite toggles every
    // second step.
    if (AccumMs > PeriodMs) {
        AccumMs = 0;
        if (Sprite != nullptr) Sprite->SetVisible(!Sprite->GetVisible());
    }
    return false;
}

bool VAlphaAnimation::Step(AbstractSprite* Sprite, int32_t ElapsedMs) {
    Clock.Advance(ElapsedMs);
    const double p = Clamped01(Clock.Progress());
    const int32_t alpha = Lerp(FromAlpha, ToAlpha, p);
    if (Sprite != nullptr) {
        GiveByteAlpha(Sprite, alpha);
        if (WithChildren) {
            // Walked with a stack of our own: trees built in code can be deep.
            std::vector<AbstractSprite*> pending;
            // Children are pushed last first so that the first child is popped first, giving the
            // same pre-order as a recursive walk. A child without IByteAlpha still has its own
            // children pushed.
            for (int32_t i = Sprite->GetChildren().Count() - 1; i >= 0; --i)
                pending.push_back(Sprite->GetChildren()[i]);
            while (!pending.empty()) {
                AbstractSprite* child = pending.back();
                pending.pop_back();
                GiveByteAlpha(child, alpha);
                for (int32_t i = child->GetChildren().Count() - 1; i >= 0; --i)
                    pending.push_back(child->GetChildren()[i]);
            }
        }
    }
    return p >= 1;
}

bool VSleepAnimation::Step(AbstractSprite*, int32_t ElapsedMs) {
    AccumMs = SaturatedAdd(AccumMs, ElapsedMs);
    // A DelayMs of 0 or below ends on the first step.
    return AccumMs >= DelayMs;
}

bool VFlareExAnimation::Step(AbstractSprite* Sprite, int32_t Ms) {
    ElapsedMs = SaturatedAdd(ElapsedMs, Ms);
    const int64_t period = int64_t(OnMs) + OffMs;
    bool visible = FinalVisible;
    const bool running = ElapsedMs < TotalMs;
    // The sprite shows while the position in the period is at most OnMs. With OnMs 100 and OffMs
    // 200, 350 ms is 50 into the period and shown, while 250 ms is hidden.
    if (running && period > 0) visible = (ElapsedMs % period) <= OnMs;
    if (Sprite != nullptr) Sprite->SetVisible(visible);
    return !running;
}

bool VAlphaExAnimation::Step(AbstractSprite* Sprite, int32_t ElapsedMs) {
    Clock.Advance(ElapsedMs);
    const double p = Clamped01(Clock.Progress());
    const double alpha = FromAlpha + (ToAlpha - FromAlpha) * p;
    // A non-finite alpha, which comes from infinite or NaN end values, is never written to the
    // sprite, yet the animation still ends at progress 1.
    if (Sprite != nullptr && std::isfinite(alpha)) Sprite->SetAlpha(float(alpha));
    return p >= 1;
}

}  // namespace morvek
