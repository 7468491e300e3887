/*
 * Checks the geometry of block pages and the manager that hands them out. Pages of 1600 by 1400
 * lie to the right of the main area in rows of ten, and a point or an index leads to the same page
 * rectangle. The manager gives each placed block a page, takes it back on removal, and finds
 * blocks by the area they cover.
 */
#include "core/circuit_size_manager.h"

#include <gtest/gtest.h>

#include "core/part.h"

namespace {

TEST(BlockPages, GridOfPages) {
    // Pages step by 2096 across and 1496 down from x = 10496. Page 129 is column 9 of row 12:
    // 10496 + 9 * 2096 = 29360 and 12 * 1496 = 17952.
    struct Case {
        int index;
        CRect rect;
    } cases[] = {
        {0, {10496, 0, 12096, 1400}},
        {1, {12592, 0, 14192, 1400}},
        {9, {29360, 0, 30960, 1400}},
        {10, {10496, 1496, 12096, 2896}},  // page 10 starts a second row
        {129, {29360, 17952, 30960, 19352}},
    };
    for (const Case& c : cases) EXPECT_EQ(BlockPageRect(c.index), c.rect) << c.index;
}

TEST(BlockPages, PageCellOfAPoint) {
    // (12600 - 10496) / 2096 and 1500 / 1496 both give 1, so this is column 1 of row 1.
    EXPECT_EQ(GetPageCellRect({12600, 1500}), CRect(12592, 1496, 14192, 2896));
    EXPECT_EQ(GetPageCellRect({10496, 0}), CRect(10496, 0, 12096, 1400));
    // Each page cell holds the gap to its right.
    EXPECT_EQ(GetPageCellRect({12591, 1495}), CRect(10496, 0, 12096, 1400));
    EXPECT_EQ(GetPageCellRect(BlockPageRect(57).TopLeft()), BlockPageRect(57));
}

TEST(BlockPages, InsideLimits) {
    // The limit itself still counts as inside; one unit more on either axis does not.
    EXPECT_TRUE(IsRectInsideLimits({0, 0, 10000, 10000}));
    EXPECT_FALSE(IsRectInsideLimits({0, 0, 10001, 10}));
    EXPECT_FALSE(IsRectInsideLimits({0, 0, 10, 10001}));
    CPart part;
    part.bounds = BlockPageRect(0);
    EXPECT_FALSE(IsPartInsideLimits(&part));
    CRect r(5, 7, 0, 0);
    SetPageSize(r);
    EXPECT_EQ(r, CRect(5, 7, 1605, 1407));
}

TEST(SizeManager, ExtentIsHeldToTheMainArea) {
    CCircuitSizeManager m;
    EXPECT_EQ(m.GetPageExtent(), CRect(0, 0, 1600, 1400));
    m.SetExtent({0, 0, 20000, 300});
    EXPECT_EQ(m.GetPageExtent(), CRect(0, 0, 10000, 300));
    // The size is held to 10000 on each axis and the corner is kept, so the right edge may reach
    // 10100.
    m.SetExtent({100, 200, 30000, 30000});
    EXPECT_EQ(m.GetPageExtent(), CRect(100, 200, 10100, 10200));
    m.ResizeExtent(640, 480);
    EXPECT_EQ(m.GetPageExtent(), CRect(100, 200, 740, 680));
    EXPECT_EQ(m.GetFirstCellRect(), BlockPageRect(0));
}

TEST(SizeManager, BlocksTakePagesAndFreedPagesComeBackLastFirst) {
    CCircuitSizeManager m;
    CPart a, b, c, d;
    EXPECT_EQ(m.GetFreePageCount(), 129);
    EXPECT_EQ(m.PlaceBlock(&a), BlockPageRect(1));
    EXPECT_EQ(m.PlaceBlock(&b), BlockPageRect(2));
    EXPECT_EQ(m.PlaceBlock(&a), BlockPageRect(1));  // a block keeps its page
    EXPECT_EQ(m.GetFreePageCount(), 127);
    // Freed pages are reused like a stack: 1 then 2 go back, so 2 comes out first, then 1, and
    // only then the unused page 3.
    m.RemoveBlock(&a);
    m.RemoveBlock(&b);
    EXPECT_EQ(m.GetBlockRect(&a), CRect());
    EXPECT_EQ(m.GetFreePageCount(), 129);
    EXPECT_EQ(m.PlaceBlock(&c), BlockPageRect(2));  // removing A then B: C gets B's page
    EXPECT_EQ(m.PlaceBlock(&d), BlockPageRect(1));
    EXPECT_EQ(m.PlaceBlock(&a), BlockPageRect(3));
    m.RemoveBlock(&b);  // a block without a page gives nothing back
    EXPECT_EQ(m.GetFreePageCount(), 126);
}

TEST(SizeManager, FindingBlocksByArea) {
    CCircuitSizeManager m;
    CPart a, b;
    CRect ra = m.PlaceBlock(&a), rb = m.PlaceBlock(&b);
    EXPECT_EQ(m.FindBlockIntersecting({0, 0, 100, 100}), nullptr);
    EXPECT_EQ(m.PickBlockIntersecting({0, 0, 100, 100}), nullptr);
    // Both pages are covered in full here, and the block placed first is found.
    EXPECT_EQ(m.FindBlockIntersecting({ra.left, 0, rb.right, 10}), &a);
    // Across the gap between the pages: b has the larger share.
    EXPECT_EQ(m.PickBlockIntersecting({ra.right - 10, 0, rb.left + 20, 10}), &b);
    EXPECT_EQ(m.PickBlockIntersecting({ra.right - 30, 0, rb.left + 20, 10}), &a);
    // A tie goes to the later block.
    EXPECT_EQ(m.PickBlockIntersecting({ra.right - 20, 0, rb.left + 20, 10}), &b);
    // Blocks stay one page big.
    EXPECT_EQ(m.ResizeBlock(&a, 500, -300), ra);
}

}  // namespace
