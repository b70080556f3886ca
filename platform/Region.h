#pragma once

#include <vector>

#include "platform/Rect.h"

namespace morvek::platform {

// A set of pixels held as disjoint rectangles in y-bands, as the window system keeps its regions:
// rectangles of a band share Top and Bottom, are sorted by Left and never touch; two adjacent bands
// with the same spans are one. The same union always gives the same rectangles.
class Region {
public:
    Region() = default;
    explicit Region(const TRect& rect) { AddRect(rect); }

    bool IsEmpty() const { return rects_.empty(); }
    const std::vector<TRect>& Rects() const { return rects_; }
    // The bounding box; (0, 0, 0, 0) when empty.
    TRect Bounds() const;

    // Adds the pixels of rect; an empty rectangle adds nothing.
    void AddRect(const TRect& rect);
    // Adds the pixels of every rectangle with one rebuild: the region of a frame's many dirty
    // rectangles, which one AddRect each would rebuild once per rectangle.
    void AddRects(const std::vector<TRect>& rects);
    void AddRegion(const Region& other);
    // Keeps only the pixels inside rect.
    void Intersect(const TRect& rect);
    void Clear() { rects_.clear(); }
    bool Contains(int32_t x, int32_t y) const;

    bool operator==(const Region&) const = default;

private:
    // Rebuilds the banded form from any list of rectangles.
    void Normalise(std::vector<TRect> rects);

    std::vector<TRect> rects_;
};

}  // namespace morvek::platform
