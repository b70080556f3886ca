#pragma once

#include <string_view>

#include "foundation/Exception.h"
#include "sprites/BitmapClip.h"
#include "sprites/GameBase.h"

namespace morvek {

// The named picture of a screen's picture list, loaded on first use; null when the list lacks it or
// it does not load (a screen then shows an empty sprite in its place).
inline AbstractSurface* LookUpGamePicture(VGamePicRes& GameBase, std::string_view Name) {
    if (!GameBase.GetSurfaces().Exists(Name)) return nullptr;
    try {
        return GameBase.GetSurfaces().GetSurface(Name);
    } catch (const Exception&) {
        return nullptr;
    }
}

// The named clip of a screen's clip list; null when the list lacks it or it is no bitmap clip.
inline VBitmapClip* LookUpGameClip(VGamePicRes& GameBase, std::string_view Name) {
    return dynamic_cast<VBitmapClip*>(GameBase.GetClips().Find(Name));
}

}  // namespace morvek
