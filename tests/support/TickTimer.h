#pragma once

#include "sprites/MMTimer.h"

namespace morvek::test {

// A timer that fires only when the test ticks it.
class TickTimer final : public TAbstractTimer {
public:
    void Tick() { DoTimer(); }
};

}  // namespace morvek::test
