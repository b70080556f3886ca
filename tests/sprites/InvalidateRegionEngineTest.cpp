/*
 * Drives VInvalidateRegionEngine frame by frame. Each frame the test adds rectangles under integer
 * stamps, calls EndFrame, reads GetDirty, then calls ClearDirty before the next frame. The checks
 * show three things. A stamp seen for the first time dirties its rect. A stamp that is not added
 * again dirties its old rect and loses its Lookup entry. A frame identical to the last dirties
 * nothing.
 */
#include "sprites/InvalidateRegionEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace morvek {
namespace {

// Orders rects by left, top, right, bottom, so the dirty list can be compared however the engine
// orders its output.
std::vector<TRect> SortedByCorner(std::vector<TRect> rects) {
    std::sort(rects.begin(), rects.end(), [](const TRect& a, const TRect& b) {
        return std::tie(a.Left, a.Top, a.Right, a.Bottom) < std::tie(b.Left, b.Top, b.Right, b.Bottom);
    });
    return rects;
}

TEST(InvalidateRegionEngineTest, NewMovedStillAndVanishedAppearances) {
    VInvalidateRegionEngine regions;
    regions.AddRect(1000, TRect{10, 10, 30, 30});
    regions.AddRect(1001, TRect{0, 0, 5, 5});
    regions.AddRect(1002, TRect{50, 50, 60, 60});
    regions.EndFrame();
    EXPECT_EQ(regions.GetDirty().size(), 3u);  // everything is new
    TRect found;
    ASSERT_TRUE(regions.Lookup(1000, found));
    EXPECT_EQ(found, (TRect{10, 10, 30, 30}));

    // 1000 moved (a new stamp), 1001 is still, 1002 is hidden.
    regions.ClearDirty();
    regions.AddRect(1003, TRect{15, 10, 35, 30});
    regions.AddRect(1001, TRect{0, 0, 5, 5});
    regions.EndFrame();
    // In frame two, 1000 was not added again, so its old rect is dirty and Lookup fails. 1003 is
    // new. 1002 was left out, so its rect is dirty. 1001 matches and adds nothing.
    EXPECT_EQ(SortedByCorner(regions.GetDirty()),
              (std::vector<TRect>{{10, 10, 30, 30}, {15, 10, 35, 30}, {50, 50, 60, 60}}));
    EXPECT_FALSE(regions.Lookup(1000, found));

    // Nothing changed: nothing dirty.
    regions.ClearDirty();
    regions.AddRect(1003, TRect{15, 10, 35, 30});
    regions.AddRect(1001, TRect{0, 0, 5, 5});
    regions.EndFrame();
    EXPECT_TRUE(regions.GetDirty().empty());
}

TEST(InvalidateRegionEngineTest, OneStampsRectanglesGrowIntoTheirBoundsAndAChangeDirtiesBoth) {
    VInvalidateRegionEngine regions;
    regions.AddRect(7, TRect{0, 0, 4, 4});
    // The two rects under stamp 7 merge into their bounds {0,0,12,20}. When the next frame draws
    // only {0,0,4,4}, the old bounds and the new rect are both reported, old first.
    regions.AddRect(7, TRect{10, 2, 12, 20});
    regions.EndFrame();
    regions.ClearDirty();
    regions.AddRect(7, TRect{0, 0, 4, 4});  // the same stamp drew less this time
    regions.EndFrame();
    EXPECT_EQ(regions.GetDirty(), (std::vector<TRect>{{0, 0, 12, 20}, {0, 0, 4, 4}}));
}

}  // namespace
}  // namespace morvek
