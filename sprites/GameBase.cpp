/*
 * Builds a screen's picture resources: a surface list and a clip list on the given factory, and a
 * sprite engine that is either passed in or made and owned here. LoadXml fills them from a
 * description file. VGameBase also hands the engine to a screen for as long as it lives.
 */
#include "sprites/GameBase.h"

#include "sprites/ScreenInter.h"
#include "sprites/Sprites.h"
#include "sprites/xmlCreateFactory.h"

namespace morvek {

VGamePicRes::VGamePicRes(AbstractGraphicFactory& factory, int16_t defaultCursor, VSpriteEngine* engine)
    : Factory(factory) {
    // Only an engine made here is marked as owned. The destructor deletes only an owned engine, so
    // a passed engine stays with its caller.
    if (!engine) {
        engine = new VSpriteEngine(defaultCursor);
        OwnsEngine = true;
    }
    Engine = engine;
    Surfaces = std::make_unique<VSurfaceList>(Factory, true);
    Clips = std::make_unique<VBitmapClipList>(Factory);
}

VGamePicRes::~VGamePicRes() {
    // Sprites draw from the clips and surfaces, so they go first.
    if (OwnsEngine) Engine->GetSprites().Clear();
    Clips.reset();
    Surfaces.reset();
    if (OwnsEngine) delete Engine;
}

void VGamePicRes::LoadXml(const std::string& fileName) {
    // The XML factory writes into the lists held here, and it is given the engine as well.
    VXmlFactory factory(*Surfaces, Engine, *Clips);
    factory.LoadFile(fileName);
}

VGameBase::VGameBase(AbstractGraphicFactory& factory, AbstractScreen* screen, int16_t defaultCursor)
    : VGamePicRes(factory, defaultCursor, nullptr), Screen(screen) {
    if (Screen) Screen->SetSpriteEngine(Engine);
}

VGameBase::~VGameBase() {
    if (Screen && Screen->GetSpriteEngine() == Engine) Screen->SetSpriteEngine(nullptr);
}

IShortCutEngine* VGameBase::GetShortCutEngine() const { return Engine->GetShortCutEngine(); }

}  // namespace morvek
