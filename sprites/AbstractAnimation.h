#pragma once

// The base of the per-frame work a sprite runs.

#include <cstdint>
#include <memory>

#include "foundation/Method.h"

namespace morvek {

class AbstractSprite;

// Per-frame work run by a sprite; subclasses say what a step does.
class AbstractAnimation {
public:
    AbstractAnimation() = default;
    virtual ~AbstractAnimation();
    AbstractAnimation(const AbstractAnimation&) = delete;
    AbstractAnimation& operator=(const AbstractAnimation&) = delete;

    // Next goes to the same sprite (index 0), then OnFinish fires.
    virtual void Finish();
    // True when finished; the base finishes at once.
    virtual bool Step(AbstractSprite* Sprite, int32_t ElapsedMs);
    // True when Terminated, otherwise Step.
    virtual bool Run(AbstractSprite* Sprite, int32_t ElapsedMs);

    std::unique_ptr<AbstractAnimation> Next;  // started when this one finishes
    AbstractSprite* Sprite = nullptr;         // the sprite it runs on
    bool Terminated = false;
    Method<void()> OnFinish;
};

}  // namespace morvek
