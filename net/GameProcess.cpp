/*
 * Builds one screen process around its own game base and passes clip, surface and sprite requests
 * through to it. LoadUI empties the engine's sprites, then the clips, then the surfaces before it
 * reads a new description, so nothing still drawn points at freed data.
 */
#include "net/GameProcess.h"

#include "foundation/GamePublic.h"
#include "graphics/graphicFactoryInter.h"
#include "sprites/ScreenInter.h"
#include "sprites/Sprites.h"
#include "sprites/SurfaceList.h"

namespace morvek {

TGameProcess::TGameProcess(VObject* owner, AbstractScreen* screen) : TProcessCtrl(owner), Screen(screen) {
    GameBase = std::make_unique<VGameBase>(GetGraphicFactory(), Screen, kFormCursor);
    // A null screen is allowed: the game base is still built, but no repaint mode or frame rate is
    // set.
    if (Screen != nullptr) {
        Screen->SetForceFullRepaint(false);
        Screen->SetFps(GamePublic().FrameRate);
    }
}

TGameProcess::~TGameProcess() = default;

VBitmapClip* TGameProcess::GetClip(const std::string& name) const { return GameBase->GetClips().GetClip(name); }

AbstractSurface* TGameProcess::GetSurface(const std::string& name) const {
    return GameBase->GetSurfaces().GetSurface(name, 1, 1, true);
}

void TGameProcess::LoadUI(const std::string& fileName) {
    // Sprites draw from the clips, the clips from the surfaces: freed in that order.
    ClearSprites();
    GameBase->GetClips().Clear();
    GameBase->GetSurfaces().Clear();
    GameBase->LoadXml(fileName);
}

void TGameProcess::ClearSprites() { GameBase->GetEngine()->GetSprites().Clear(); }

}  // namespace morvek
