#pragma once

#include <memory>
#include <string>

#include "foundation/Exception.h"
#include "sprites/BitmapClip.h"
#include "sprites/ControlSprites.h"
#include "sprites/GameBase.h"
#include "sprites/SurfaceList.h"

// The hall's sprites take their pictures by name; a name the loaded descriptions lack draws
// nothing rather than stopping the hall.
namespace morvek {

inline AbstractSurface* FindHallPicture(VGamePicRes& res, const std::string& name) {
    if (!res.GetSurfaces().Exists(name)) return nullptr;
    try {
        return res.GetSurfaces().GetSurface(name);
    } catch (const Exception&) {
        return nullptr;
    }
}

inline VBitmapClip* FindHallClip(VGamePicRes& res, const std::string& name) {
    return dynamic_cast<VBitmapClip*>(res.GetClips().Find(name));
}

// The picture as a sprite of its size on the owner at (x, y).
inline VBitmapSprite* AddHallPicture(AbstractSprite& owner, VGamePicRes& res, const std::string& name, int32_t x,
                                     int32_t y) {
    AbstractSurface* picture = FindHallPicture(res, name);
    VBitmapSprite* sprite =
        owner.AddChild(picture ? std::make_unique<VBitmapSprite>(picture) : std::make_unique<VBitmapSprite>());
    sprite->SetPosition(x, y);
    return sprite;
}

// A button of the clip's frames (first frame, frames per state) sized to them.
template <typename Button = VButtonSprite>
std::unique_ptr<Button> MakeHallButton(VGamePicRes& res, const std::string& clip, int32_t firstFrame = 0,
                                       int32_t stateStride = 1) {
    auto button = std::make_unique<Button>(FindHallClip(res, clip), firstFrame, stateStride);
    button->AutoSize();
    return button;
}

template <typename Button = VButtonSprite>
Button* AddHallButton(AbstractSprite& owner, VGamePicRes& res, const std::string& clip, int32_t x, int32_t y,
                      int32_t firstFrame = 0, int32_t stateStride = 1) {
    Button* button = owner.AddChild(MakeHallButton<Button>(res, clip, firstFrame, stateStride));
    button->SetPosition(x, y);
    return button;
}

}  // namespace morvek
