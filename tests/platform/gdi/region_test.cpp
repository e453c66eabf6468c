/*
 * Tests region arithmetic against hand-worked rectangles and against a brute-force model. Pixels
 * turns a region into a bitmap through Contains, so a random union, intersection or difference can
 * be compared with plain boolean operations on bits. ExpectCanonical looks at the rectangle list
 * instead, because two lists can cover the same pixels and still be cut up differently.
 */
#include "platform/gdi/region_internal.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using gdi::Region;

// Every pixel of a small area, as a bitmap, so results can be checked against plain sets.
using PixelSet = std::vector<bool>;
// Random coordinates run from 0 to AREA inclusive and right edges are exclusive, so pixels 0 to 23
// cover all that the random rectangles can reach.
constexpr int AREA = 24;

PixelSet Pixels(const Region& r)
{
    PixelSet set(AREA * AREA);
    for (int y = 0; y < AREA; y++) {
        for (int x = 0; x < AREA; x++) {
            set[y * AREA + x] = r.Contains(x, y);
        }
    }
    return set;
}

// The rectangles of a region must be disjoint, non-empty and sorted in bands.
void ExpectCanonical(const Region& r)
{
    const auto& rects = r.Rects();
    for (size_t i = 0; i < rects.size(); i++) {
        const RECT& a = rects[i];
        EXPECT_LT(a.left, a.right);
        EXPECT_LT(a.top, a.bottom);
        if (i + 1 < rects.size()) {
            const RECT& b = rects[i + 1];
            // The strict a.right < b.left demands a gap: touching neighbours such as 0..5 and 5..9
            // in one band must already be one rectangle. Bands themselves may touch, hence >=
            // below.
            const bool sameBand = a.top == b.top && a.bottom == b.bottom && a.right < b.left;
            const bool nextBand = b.top >= a.bottom;
            EXPECT_TRUE(sameBand || nextBand) << "rect " << i;
        }
    }
}

TEST(Region, EmptyAndInvertedRectsGiveEmptyRegion)
{
    EXPECT_TRUE(Region(5, 5, 5, 9).Empty());
    EXPECT_TRUE(Region(9, 5, 5, 9).Empty());
    EXPECT_TRUE(Region().Empty());
    const RECT zero = Region().Bounds();
    EXPECT_EQ(zero.left, 0);
    EXPECT_EQ(zero.right, 0);
}

TEST(Region, UnionOfTwoOverlappingRectsCoversBothExactly)
{
    Region r(0, 0, 10, 10);
    r.Union(RECT{5, 5, 15, 15});
    ExpectCanonical(r);
    // Three bands: rows 0-5 span 0..10, rows 5-10 span 0..15, rows 10-15 span 5..15.
    EXPECT_EQ(r.Rects().size(), 3u);
    EXPECT_TRUE(r.Contains(14, 14));
    EXPECT_TRUE(r.Contains(0, 0));
    EXPECT_FALSE(r.Contains(12, 2));
    EXPECT_FALSE(r.Contains(15, 15));  // right and bottom edges are outside
    const RECT b = r.Bounds();
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.right, 15);
    EXPECT_EQ(b.bottom, 15);
}

TEST(Region, AdjacentRectsMergeIntoOne)
{
    Region r(0, 0, 10, 5);
    r.Union(RECT{0, 5, 10, 9});
    EXPECT_TRUE(r.IsRect());
    r.Union(RECT{10, 0, 20, 9});
    EXPECT_TRUE(r.IsRect());
    EXPECT_TRUE(r == Region(0, 0, 20, 9));
}

TEST(Region, SubtractPunchesAHole)
{
    Region r(0, 0, 10, 10);
    r.Subtract(RECT{3, 3, 6, 6});
    ExpectCanonical(r);
    // One full-width band above the hole, two pieces (0..3 and 6..10) beside it, one band below.
    EXPECT_EQ(r.Rects().size(), 4u);
    EXPECT_FALSE(r.Contains(4, 4));
    EXPECT_TRUE(r.Contains(2, 4));
    EXPECT_TRUE(r.Contains(6, 4));
    r.Union(RECT{3, 3, 6, 6});
    EXPECT_TRUE(r == Region(0, 0, 10, 10));
}

TEST(Region, IntersectAndOffset)
{
    Region r(0, 0, 10, 10);
    r.Intersect(RECT{5, -5, 20, 5});
    EXPECT_TRUE(r == Region(5, 0, 10, 5));
    r.Offset(-5, 3);
    EXPECT_TRUE(r == Region(0, 3, 5, 8));
    r.Intersect(RECT{100, 100, 200, 200});
    EXPECT_TRUE(r.Empty());
}

TEST(Region, IntersectsTellsWhetherARectTouchesTheRegion)
{
    Region r(0, 0, 10, 10);
    r.Subtract(RECT{2, 2, 8, 8});
    // The rectangle lies wholly in the hole but inside the bounds, so an answer taken from Bounds
    // alone would fail here.
    EXPECT_FALSE(r.Intersects(RECT{3, 3, 7, 7}));
    EXPECT_TRUE(r.Intersects(RECT{7, 7, 9, 9}));
    EXPECT_FALSE(r.Intersects(RECT{10, 0, 12, 5}));
    EXPECT_FALSE(r.Intersects(RECT{5, 5, 5, 9}));
}

// Random combinations checked pixel by pixel against the same operations on sets.
TEST(Region, RandomCombinationsMatchPixelSets)
{
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> coord(0, AREA);
    auto randomRect = [&] {
        int a = coord(rng), b = coord(rng), c = coord(rng), d = coord(rng);
        // Sorting each pair keeps the rectangle from being inverted; equal draws give an empty
        // one, so the unions meet empty input too.
        return RECT{std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
    };
    for (int round = 0; round < 300; round++) {
        Region a, b;
        for (int i = 0; i < 4; i++) {
            a.Union(randomRect());
        }
        for (int i = 0; i < 4; i++) {
            b.Union(randomRect());
        }
        const PixelSet pa = Pixels(a), pb = Pixels(b);
        const Region u = Region::Union(a, b), n = Region::Intersect(a, b), d = Region::Subtract(a, b);
        ExpectCanonical(u);
        ExpectCanonical(n);
        ExpectCanonical(d);
        const PixelSet pu = Pixels(u), pn = Pixels(n), pd = Pixels(d);
        for (int i = 0; i < AREA * AREA; i++) {
            ASSERT_EQ(pu[i], pa[i] || pb[i]) << "union, round " << round;
            ASSERT_EQ(pn[i], pa[i] && pb[i]) << "intersection, round " << round;
            ASSERT_EQ(pd[i], pa[i] && !pb[i]) << "difference, round " << round;
        }
        // The canonical form makes equal sets equal regions.
        EXPECT_TRUE(Region::Union(d, n) == a);
    }
}

}  // namespace
