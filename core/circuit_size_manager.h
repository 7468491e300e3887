// The page extent of a design and the pages of its control blocks.
//
// A design sheet has a main area (x and y up to 10000), the page the user
// sees and prints, and to its right a grid of equal pages, one for the
// contents of each control block, ten to a row. Pages of removed blocks are
// reused, last freed first.
#pragma once

#include <utility>
#include <vector>

#include "platform/geometry.h"

class CCircuit;
class CPart;

constexpr int kMainAreaLimit = 10000;
constexpr int kBlockPageWidth = 1600;
constexpr int kBlockPageHeight = 1400;
constexpr int kBlockPageGapX = 496;
constexpr int kBlockPageGapY = 96;
constexpr int kBlockPagesPerRow = 10;
constexpr int kBlockPageRows = 13;
constexpr int kBlockPageCapacity = kBlockPagesPerRow * kBlockPageRows;
constexpr CRect kDefaultPageExtent{0, 0, 1600, 1400};

// The rectangle of block page i (counted from 0).
CRect BlockPageRect(int index);
// The page of the grid that holds the point (divisions truncate toward 0).
CRect GetPageCellRect(CPoint point);
// Whether a part's (rectangle's) right and bottom edges lie in the main area.
bool IsPartInsideLimits(const CPart* part);
bool IsRectInsideLimits(const CRect& rect);
// Makes the rectangle one block page big, keeping its top-left corner.
void SetPageSize(CRect& rect);

class CCircuitSizeManager {
public:
    explicit CCircuitSizeManager(CCircuit* circuit = nullptr);
    CCircuitSizeManager(const CCircuitSizeManager&) = delete;
    CCircuitSizeManager& operator=(const CCircuitSizeManager&) = delete;

    CCircuit* GetCircuit() const { return circuit_; }

    const CRect& GetPageExtent() const { return extent_; }
    // Stores the extent, its width and height held to the main area.
    void SetExtent(const CRect& rect);
    // A new size for the extent; the top-left corner stays.
    void ResizeExtent(int width, int height);

    // The rectangle of block page 0.
    const CRect& GetFirstCellRect() const { return firstCell_; }
    // Pages that blocks can still take.
    int GetFreePageCount() const;
    // The next unused page.
    CRect AllocateCell();

    // The page of a block, given to it when it has none: the most recently
    // freed page when there is one, else a new page.
    CRect PlaceBlock(CPart* block);
    // The block gives its page back.
    void RemoveBlock(CPart* block);
    // The block's page, or the empty rectangle.
    CRect GetBlockRect(const CPart* block) const;
    // The first block, in placement order, whose page meets the rectangle.
    CPart* FindBlockIntersecting(const CRect& rect) const;
    // The block whose page shares the largest area with the rectangle (the
    // later one on a tie); null when none meets it.
    CPart* PickBlockIntersecting(const CRect& rect) const;
    // Grows the block's page by (dx, dy) at its bottom-right, held between
    // the smallest and largest page size (both one page), and answers it.
    CRect ResizeBlock(CPart* block, int dx, int dy);
    size_t GetBlockCount() const { return blocks_.size(); }
    void Clear();

private:
    CCircuit* circuit_;
    CRect extent_ = kDefaultPageExtent;
    int nextPage_ = 1;
    // Blocks in the order they took their pages, so that searches do not
    // depend on where objects happen to lie in memory.
    std::vector<std::pair<CPart*, CRect>> blocks_;
    std::vector<CRect> freed_;
    CRect firstCell_;
};
