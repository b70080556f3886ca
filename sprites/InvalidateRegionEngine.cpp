/*
 * Tracks, per stamp, the rectangle a sprite covers in the frame being built and in the frame ended
 * last. AddRect fills the current frame. EndFrame compares the two frames into Dirty and rotates
 * them. Lookup reads only the ended frame.
 */
#include "sprites/InvalidateRegionEngine.h"

#include <algorithm>

namespace morvek {

void VInvalidateRegionEngine::AddRect(int64_t Stamp, const TRect& Rect) {
    const auto [found, added] = Current.try_emplace(Stamp, Rect);
    if (added) return;
    TRect& stored = found->second;
    // Keeps the bounding box: {0,0,10,10} merged with {5,5,20,20} gives {0,0,20,20}.
    stored = TRect{std::min(stored.Left, Rect.Left), std::min(stored.Top, Rect.Top), std::max(stored.Right, Rect.Right),
                   std::max(stored.Bottom, Rect.Bottom)};
}

void VInvalidateRegionEngine::EndFrame() {
    for (const auto& [stamp, rect] : Current) {
        const auto previous = Previous.find(stamp);
        if (previous == Previous.end()) {
            Dirty.push_back(rect);
            continue;
        }
        if (!(previous->second == rect)) {
            Dirty.push_back(previous->second);
            Dirty.push_back(rect);
        }
        // Matched stamps are removed, so after the loop Previous holds only the stamps that
        // vanished.
        Previous.erase(previous);
    }
    for (const auto& [stamp, rect] : Previous) Dirty.push_back(rect);
    // Previous is emptied before the swap so that Current starts the next frame empty.
    Previous.clear();
    std::swap(Current, Previous);
}

bool VInvalidateRegionEngine::Lookup(int64_t Stamp, TRect& Rect) const {
    const auto found = Previous.find(Stamp);
    if (found == Previous.end()) return false;
    Rect = found->second;
    return true;
}

}  // namespace morvek
