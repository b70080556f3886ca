/*
 * Gives the animation base its default behaviour: Run skips Step once Terminated, and Finish hands
 * Next to the sprite before OnFinish fires.
 */
#include "sprites/AbstractAnimation.h"

#include "sprites/AbstractSprite.h"

namespace morvek {

// ---------------------------------------------------------------------------------------------
// AbstractAnimation

AbstractAnimation::~AbstractAnimation() = default;

void AbstractAnimation::Finish() {
    if (Next != nullptr && Sprite != nullptr) Sprite->AddAnimation(std::move(Next));
    // Next is reset even when no sprite took it, so it is then destroyed without running.
    Next.reset();
    if (OnFinish) OnFinish();
}

bool AbstractAnimation::Step(AbstractSprite*, int32_t) { return true; }

bool AbstractAnimation::Run(AbstractSprite* RunSprite, int32_t ElapsedMs) {
    return Terminated ? true : Step(RunSprite, ElapsedMs);
}

}  // namespace morvek
