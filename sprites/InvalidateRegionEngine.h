#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/Rect.h"
#include "sprites/Sprites.h"

namespace morvek {

// Per sprite change stamp, the screen rectangle the sprite covered in this frame and in the last;
// their difference is what the frame must repaint.
class VInvalidateRegionEngine : public IRegionLookup {
public:
    // Grows the rectangle recorded under stamp in this frame (the first one is stored as it is).
    void AddRect(int64_t Stamp, const TRect& Rect);
    // Dirty := new and changed appearances (both rectangles) and vanished ones; this frame becomes
    // the one Lookup reads.
    void EndFrame();
    // The rectangle of stamp in the frame ended last.
    bool Lookup(int64_t Stamp, TRect& Rect) const override;

    const std::vector<TRect>& GetDirty() const { return Dirty; }
    void ClearDirty() { Dirty.clear(); }

private:
    std::unordered_map<int64_t, TRect> Current;
    std::unordered_map<int64_t, TRect> Previous;
    std::vector<TRect> Dirty;
};

}  // namespace morvek
