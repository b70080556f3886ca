#pragma once

#include <memory>
#include <string>

#include "net/ProcessCtrl.h"
#include "sprites/GameBase.h"
#include "sprites/Sprites.h"

namespace morvek {

class AbstractScreen;
class AbstractSprite;
class AbstractSurface;
class VBitmapClip;

// Base of the screen processes: owns the sprites, clips and surfaces of one screen (its game base)
// on the shared screen, which outlives every process.
class TGameProcess : public TProcessCtrl {
public:
    // The screen is borrowed. It gets this process's engine, repaints only what changed and runs at
    // the configured frame rate from now on (also after this process has gone).
    TGameProcess(VObject* owner, AbstractScreen* screen);
    // The game base detaches its engine from the screen while the screen still shows it.
    ~TGameProcess() override;

    // A top-level sprite of the engine; the engine owns it.
    template <typename T>
    T* AddSprite(std::unique_ptr<T>&& sprite) {
        return GameBase->GetEngine()->AddSprite(std::move(sprite));
    }
    // An unknown name raises.
    VBitmapClip* GetClip(const std::string& name) const;
    // A surface still empty is loaded now as one frame; an unknown name raises.
    AbstractSurface* GetSurface(const std::string& name) const;
    // Frees the sprites, the clips and the surfaces, then reads the description.
    void LoadUI(const std::string& fileName);
    void ClearSprites();

    VGameBase& GetGameBase() const { return *GameBase; }
    AbstractScreen* GetScreen() const { return Screen; }

protected:
    std::unique_ptr<VGameBase> GameBase;
    AbstractScreen* Screen;
};

}  // namespace morvek
