#pragma once

// The chance behind the picture effects; tests hand the effects a scripted one.

#include <cstdint>

#include "foundation/CommonTool.h"

namespace morvek {

class TEffectRandom {
public:
    virtual ~TEffectRandom() = default;
    // A uniform integer in 0..n-1; 0 when n <= 0.
    virtual int32_t Random(int32_t n) { return n <= 0 ? 0 : RandomInt(n); }
    // A uniform value in [0, 1), 24 bits fine.
    virtual double RandomReal() { return double(RandomInt(1 << 24)) / double(1 << 24); }
};

// The process's generator, over the client's one random source.
inline TEffectRandom& DefaultEffectRandom() {
    static TEffectRandom random;
    return random;
}

}  // namespace morvek
