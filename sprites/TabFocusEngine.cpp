/*
 * Keeps the tab order as a vector of groups sorted by ascending group number, each holding its
 * sprites in order, beside a set of the registered sprites. Removing an unknown sprite therefore
 * costs one set look-up. AddSprite always removes the sprite first, so it sits in at most one
 * place, and RemoveSprite drops a group it empties, so no group is ever empty. NextSprite walks
 * the groups as one ring, asking the focus callback about each candidate.
 */
#include "sprites/TabFocusEngine.h"

#include <algorithm>

namespace morvek {

int32_t VTabFocusEngine::AddSprite(VObject* Sprite, int32_t Group, int32_t Index) {
    // Adding a sprite already in the order moves it rather than listing it twice.
    RemoveSprite(Sprite);
    Registered.insert(Sprite);
    auto group = Groups.begin();
    while (group != Groups.end() && group->Group < Group) ++group;
    // A missing group is inserted before the first larger number: with groups 1 and 3, adding to 2
    // stops at 3 and inserts there, keeping the order ascending.
    if (group == Groups.end() || group->Group != Group) group = Groups.insert(group, TTabFocusGroupSprite{Group, {}});
    std::vector<VObject*>& sprites = group->Sprites;
    if (Index < 0 || size_t(Index) > sprites.size()) Index = int32_t(sprites.size());
    sprites.insert(sprites.begin() + Index, Sprite);
    return Index;
}

void VTabFocusEngine::RemoveSprite(VObject* Sprite) {
    if (Groups.empty() || Registered.erase(Sprite) == 0) return;
    for (auto group = Groups.begin(); group != Groups.end(); ++group) {
        auto found = std::find(group->Sprites.begin(), group->Sprites.end(), Sprite);
        if (found == group->Sprites.end()) continue;
        group->Sprites.erase(found);
        // Returning at once matters: the erase invalidates the loop's iterator, and a sprite is in
        // one group only.
        if (group->Sprites.empty()) Groups.erase(group);
        return;
    }
}

VObject* VTabFocusEngine::NextSprite(VObject* Current) const {
    if (Groups.empty()) return nullptr;
    size_t group = 0, index = 0;
    bool found = false;
    // The break skips ++group, so group is left at the group that holds Current.
    for (; group < Groups.size() && !found; ++group) {
        const auto& sprites = Groups[group].Sprites;
        const auto at = std::find(sprites.begin(), sprites.end(), Current);
        if (at != sprites.end()) {
            index = size_t(at - sprites.begin());
            found = true;
            break;
        }
    }
    if (!found) return Groups.front().Sprites.front();
    // One full pass from the sprite after Current back round to Current.
    while (true) {
        // Past a group's end the walk moves to the next group, wrapping: with groups [a, b] and
        // [c], Current b gives index 2, so group 1, index 0, which is c.
        if (++index >= Groups[group].Sprites.size()) {
            index = 0;
            group = (group + 1) % Groups.size();
        }
        VObject* candidate = Groups[group].Sprites[index];
        // Current is in the order, so the walk always meets it again and the loop ends.
        if (candidate == Current) return nullptr;
        if (!CanFocus || CanFocus(CanFocusData, candidate)) return candidate;
    }
}

}  // namespace morvek
