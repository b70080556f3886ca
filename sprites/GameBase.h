#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/graphicFactoryInter.h"
#include "sprites/SurfaceList.h"

namespace morvek {

class AbstractScreen;
class IShortCutEngine;
class VSpriteEngine;

// One screen's pictures and clips (a lazy surface list, so a description may name many pictures
// cheaply) and its sprite engine.
class VGamePicRes {
public:
    // A null engine: one of its own, owned, with the default cursor.
    VGamePicRes(AbstractGraphicFactory& factory, int16_t defaultCursor, VSpriteEngine* engine = nullptr);
    // An own engine's top-level sprites go first, then the clips, the surfaces and the engine.
    virtual ~VGamePicRes();
    VGamePicRes(const VGamePicRes&) = delete;
    VGamePicRes& operator=(const VGamePicRes&) = delete;

    // Reads a description into the lists (and the engine); a failed load adds nothing.
    void LoadXml(const std::string& fileName);

    VSpriteEngine* GetEngine() const { return Engine; }
    bool GetOwnsEngine() const { return OwnsEngine; }
    VSurfaceList& GetSurfaces() { return *Surfaces; }
    VBitmapClipList& GetClips() { return *Clips; }
    AbstractGraphicFactory& GetFactory() const { return Factory; }

protected:
    bool OwnsEngine = false;
    VSpriteEngine* Engine = nullptr;
    std::unique_ptr<VSurfaceList> Surfaces;
    std::unique_ptr<VBitmapClipList> Clips;
    AbstractGraphicFactory& Factory;
};

// A screen process's resources, with its own engine attached to the screen from creation to
// destruction.
class VGameBase : public VGamePicRes {
public:
    VGameBase(AbstractGraphicFactory& factory, AbstractScreen* screen, int16_t defaultCursor);
    // Detaches the engine only while the screen still shows it: a newer game base may have
    // attached its own meanwhile.
    ~VGameBase() override;

    AbstractScreen* GetScreen() const { return Screen; }
    IShortCutEngine* GetShortCutEngine() const;
    // The object as the interface, or null.
    template <typename Interface>
    Interface* QueryInterface() {
        return dynamic_cast<Interface*>(this);
    }

private:
    AbstractScreen* Screen;
};

}  // namespace morvek
