/*
 * Tests TRect and Region. TRect is a rectangle with Left and Top inside it and Right and Bottom
 * outside it. Region keeps a union of rectangles as non-overlapping pieces in horizontal bands.
 * Spans that touch or overlap within a band are merged, and bands with equal spans that meet are
 * joined. So the same area always gives the same list of rectangles, and two regions compare equal
 * whatever order their rectangles were added in. The tests cover building regions with AddRect and
 * AddRects, clipping with Intersect, and the queries Contains, Bounds and IsEmpty.
 */
#include "platform/Region.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvek::platform {
namespace {

// The rectangle's own operations, which every clipping caller uses: touching is not meeting, and
// an inverted rectangle is as empty as a flat one.
TEST(RectTest, IntersectionUnionOverlapAndEmptiness) {
    // Each case gives two rectangles, their expected intersection and union, and whether they
    // overlap.
    const struct {
        TRect a, b, intersected, united;
        bool overlaps;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, {0, 0, 15, 15}, true},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, {0, 0, 20, 10}, false},  // touching
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {20, 20, 10, 10}, {0, 0, 30, 30}, false},
        {{-5, -5, 5, 5}, {0, 0, 800, 600}, {0, 0, 5, 5}, {-5, -5, 800, 600}, true},
        {{2, 2, 4, 4}, {0, 0, 10, 10}, {2, 2, 4, 4}, {0, 0, 10, 10}, true},  // inside
    };
    for (const auto& c : cases) {
        // Intersected takes the larger Left and Top and the smaller Right and Bottom without
        // clamping. So {0,0,10,10} with {20,20,30,30} gives {20,20,10,10}, an inverted rectangle
        // that still counts as empty.
        EXPECT_EQ(c.a.Intersected(c.b), c.intersected);
        EXPECT_EQ(c.b.Intersected(c.a), c.intersected);
        EXPECT_EQ(c.a.United(c.b), c.united);
        EXPECT_EQ(c.a.Overlaps(c.b), c.overlaps);
        EXPECT_EQ(c.a.Intersected(c.b).IsEmpty(), !c.overlaps);
    }
    // These are an all-zero rectangle, one with zero width, one with zero height, and an inverted
    // one. None of them contains even its own top-left corner.
    for (const TRect empty : {TRect{}, TRect{5, 5, 5, 9}, TRect{5, 5, 9, 5}, TRect{9, 9, 5, 5}}) {
        EXPECT_TRUE(empty.IsEmpty());
        EXPECT_FALSE(empty.Contains({empty.Left, empty.Top}));
    }
    const TRect r{1, 2, 4, 6};
    EXPECT_TRUE(r.Contains({1, 2}));
    EXPECT_TRUE(r.Contains({3, 5}));
    EXPECT_FALSE(r.Contains({4, 5}));  // Right and Bottom are outside
    EXPECT_FALSE(r.Contains({3, 6}));
}

TEST(RegionTest, UnionIsBandedAndTheSameWhateverTheOrder) {
    Region a;
    a.AddRect(TRect{0, 0, 10, 10});
    a.AddRect(TRect{5, 5, 15, 15});
    Region b;
    b.AddRect(TRect{5, 5, 15, 15});
    b.AddRect(TRect{0, 0, 10, 10});
    EXPECT_EQ(a, b);
    // The bands split at y = 5 and y = 10. From 0 to 5 only the first square covers 0..10. From 5
    // to 10 both squares merge into 0..15. From 10 to 15 only the second square covers 5..15.
    const std::vector<TRect> expected{{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}};
    EXPECT_EQ(a.Rects(), expected);
    EXPECT_EQ(a.Bounds(), (TRect{0, 0, 15, 15}));
}

TEST(RegionTest, TouchingAndStackedRectanglesMergeIntoOne) {
    Region side;
    side.AddRect(TRect{10, 10, 30, 30});
    side.AddRect(TRect{15, 10, 35, 30});
    // The overlapping spans 10..30 and 15..35 share the band 10..30, so they merge into one span
    // from 10 to 35.
    EXPECT_EQ(side.Rects(), (std::vector<TRect>{{10, 10, 35, 30}}));
    Region stacked;
    stacked.AddRect(TRect{0, 0, 4, 2});
    stacked.AddRect(TRect{0, 2, 4, 5});
    // The two rectangles have the same x range and meet at y = 2, so their bands join into one
    // rectangle from 0 to 5.
    EXPECT_EQ(stacked.Rects(), (std::vector<TRect>{{0, 0, 4, 5}}));
}

TEST(RegionTest, EmptyRectanglesAddNothingAndIntersectClips) {
    Region region;
    region.AddRect(TRect{5, 5, 5, 9});
    // The first rectangle has zero width and the second is inverted, so neither adds any area.
    region.AddRect(TRect{5, 9, 7, 3});
    EXPECT_TRUE(region.IsEmpty());
    EXPECT_EQ(region.Bounds(), TRect{});
    region.AddRect(TRect{-5, -5, 10, 10});
    region.AddRect(TRect{20, 0, 30, 10});
    region.Intersect(TRect{0, 0, 25, 8});
    // Clipping turns {-5,-5,10,10} into {0,0,10,8} and {20,0,30,10} into {20,0,25,8}. Both lie in
    // the band from 0 to 8, so they are listed left to right.
    EXPECT_EQ(region.Rects(), (std::vector<TRect>{{0, 0, 10, 8}, {20, 0, 25, 8}}));
    EXPECT_TRUE(region.Contains(24, 7));
    // x = 15 falls in the gap between the two pieces.
    EXPECT_FALSE(region.Contains(15, 1));
    region.Intersect(TRect{100, 100, 200, 200});
    EXPECT_TRUE(region.IsEmpty());
}

TEST(RegionTest, DisjointRectanglesOnDistinctRowsStayOneEach) {
    Region region;
    // Rectangle i spans x from 7i to 7i+2 and y from 5i to 5i+2, so the rows never meet. Each one
    // stays its own band, and the last one sets the bounds to 20*7+2 = 142 and 20*5+2 = 102.
    for (int i = 0; i < 21; ++i) region.AddRect(TRect{i * 7, i * 5, i * 7 + 2, i * 5 + 2});
    EXPECT_EQ(region.Rects().size(), 21u);
    EXPECT_EQ(region.Bounds(), (TRect{0, 0, 142, 102}));
}

// A frame's dirty rectangles added at once make the region that adding them one by one makes:
// overlapping, touching, stacked, empty and disjoint ones, onto an empty region and a filled one.
TEST(RegionTest, RectanglesAddedAtOnceMakeTheRegionAddedOneByOneMakes) {
    // The cases are: none, only empty ones, overlapping with one touching, stacked with one
    // crossing them all, and disjoint in several bands.
    const std::vector<std::vector<TRect>> cases = {
        {},
        {{5, 5, 5, 9}, {5, 9, 7, 3}},
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {15, 5, 20, 15}},
        {{0, 0, 4, 2}, {0, 2, 4, 5}, {0, 5, 4, 9}, {2, 1, 3, 8}},
        {{-5, -5, 10, 10}, {20, 0, 30, 10}, {0, 40, 600, 41}, {3, 3, 4, 4}, {100, 0, 101, 600}},
    };
    // Each case is added to an empty region and to one that already holds a strip, so the merging
    // into existing bands is checked as well.
    for (const TRect start : {TRect{}, TRect{8, 8, 50, 12}}) {
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(i);
            Region oneByOne{start};
            for (const TRect& rect : cases[i]) oneByOne.AddRect(rect);
            Region atOnce{start};
            atOnce.AddRects(cases[i]);
            EXPECT_EQ(atOnce, oneByOne);
        }
    }
    std::vector<TRect> grid;
    // The 9-by-9 squares step 7 across and 5 down, so each overlaps the next and the union breaks
    // into many bands with changing spans.
    for (int i = 0; i < 21; ++i) grid.push_back(TRect{i * 7, i * 5, i * 7 + 9, i * 5 + 9});
    Region oneByOne;
    for (const TRect& rect : grid) oneByOne.AddRect(rect);
    Region atOnce;
    atOnce.AddRects(grid);
    EXPECT_EQ(atOnce, oneByOne);
}

}  // namespace
}  // namespace morvek::platform
