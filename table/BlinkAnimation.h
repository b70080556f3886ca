#pragma once

#include <cstdint>

#include "sprites/Sprites.h"

namespace morvek {

// Toggles the sprite's visibility each time the period has gathered, the remainder kept.
class TBlinkAnimation : public AbstractAnimation {
public:
    explicit TBlinkAnimation(int32_t PeriodMs) : period_(PeriodMs > 0 ? PeriodMs : 1) {}
    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override {
        elapsed_ += ElapsedMs > 0 ? ElapsedMs : 0;
        while (elapsed_ >= period_) {
            elapsed_ -= period_;
            Sprite->SetVisible(!Sprite->GetVisible());
        }
        return false;
    }

private:
    int32_t period_;
    int32_t elapsed_ = 0;
};

}  // namespace morvek
