#pragma once

// The button class the screens create their page, tool and menu buttons under: a four-state image
// button with nothing of its own.

#include "sprites/ControlSprites.h"

namespace morvek {

class VSoundButtonSprite : public VButtonSprite {
public:
    using VButtonSprite::VButtonSprite;
};

}  // namespace morvek
