#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "foundation/unitInter.h"

namespace morvek {

struct TTabFocusGroupSprite {
    int32_t Group = 0;
    std::vector<VObject*> Sprites;
};

class ITabFocusEngine {
public:
    virtual ~ITabFocusEngine() = default;
    // Takes the sprite out of the order first; then puts it at Index of its group (below 0 or past
    // the end: last) and returns the position it got.
    virtual int32_t AddSprite(VObject* Sprite, int32_t Group, int32_t Index = -1) = 0;
    // Nothing for a sprite that is not in the order; a group left empty goes.
    virtual void RemoveSprite(VObject* Sprite) = 0;
};

// Tab order: sprites in numbered groups, visited in ascending group order, wrapping around.
class VTabFocusEngine final : public VObject, public ITabFocusEngine {
public:
    // Asked for every sprite a Tab may move to; no callback means every sprite can.
    using TCanFocusFunc = bool (*)(void* Data, VObject* Sprite);

    explicit VTabFocusEngine(TCanFocusFunc CanFocus = nullptr, void* Data = nullptr)
        : CanFocus(CanFocus), CanFocusData(Data) {}

    int32_t AddSprite(VObject* Sprite, int32_t Group, int32_t Index = -1) override;
    void RemoveSprite(VObject* Sprite) override;
    // Null without groups; the first sprite of the first group (unasked) when Current is not in the
    // order; else the first sprite after Current, wrapping, that can take the focus, null when none
    // can before Current comes round again.
    VObject* NextSprite(VObject* Current) const;

    const std::vector<TTabFocusGroupSprite>& GetGroups() const { return Groups; }
    bool IsRegistered(VObject* Sprite) const { return Registered.count(Sprite) != 0; }

private:
    std::vector<TTabFocusGroupSprite> Groups;  // ascending Group, none empty
    std::unordered_set<VObject*> Registered;
    TCanFocusFunc CanFocus;
    void* CanFocusData;
};

}  // namespace morvek
