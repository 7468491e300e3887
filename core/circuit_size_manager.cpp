/*
 * Works out page rectangles on a fixed grid by integer arithmetic and records which block holds
 * which page. PlaceBlock takes a page from the freed list or, when that is empty, from a counter
 * that only rises; RemoveBlock moves the page back to that list. The lookups scan the same block
 * list in placement order, comparing pointers without dereferencing them. The page extent is kept
 * apart from this and changes only through SetExtent.
 */
#include "core/circuit_size_manager.h"

#include <algorithm>
#include <cstdint>

#include "core/part.h"

CRect BlockPageRect(int index) {
    // Columns repeat every 2096 units and rows every 1496, so index 12 is column 2 of row 1, with
    // its corner at (14688, 1496).
    int left = kMainAreaLimit + kBlockPageGapX + (index % kBlockPagesPerRow) * (kBlockPageWidth + kBlockPageGapX);
    int top = (index / kBlockPagesPerRow) * (kBlockPageHeight + kBlockPageGapY);
    return CRect(left, top, left + kBlockPageWidth, top + kBlockPageHeight);
}

CRect GetPageCellRect(CPoint p) {
    // A point in the gap right of or below a page counts as that page, since the divisor includes
    // the gap.
    int column = (p.x - kBlockPageGapX - kMainAreaLimit) / (kBlockPageWidth + kBlockPageGapX);
    int row = p.y / (kBlockPageHeight + kBlockPageGapY);
    int left = kMainAreaLimit + kBlockPageGapX + (kBlockPageWidth + kBlockPageGapX) * column;
    int top = (kBlockPageHeight + kBlockPageGapY) * row;
    return CRect(left, top, left + kBlockPageWidth, top + kBlockPageHeight);
}

bool IsRectInsideLimits(const CRect& r) { return r.right <= kMainAreaLimit && r.bottom <= kMainAreaLimit; }

bool IsPartInsideLimits(const CPart* part) { return part && IsRectInsideLimits(part->bounds); }

void SetPageSize(CRect& r) {
    r.right = r.left + kBlockPageWidth;
    r.bottom = r.top + kBlockPageHeight;
}

CCircuitSizeManager::CCircuitSizeManager(CCircuit* circuit) : circuit_(circuit), firstCell_(BlockPageRect(0)) {}

void CCircuitSizeManager::SetExtent(const CRect& rect) {
    if (rect == extent_) return;
    // A damaged file may hold the page's corners the wrong way round; the
    // page is the area between them, and its size must fit a file again.
    CRect r = rect;
    // Must come before the size limits, which compare widths and heights that could otherwise be
    // negative.
    r.NormalizeRect();
    if (r.Width() > kMainAreaLimit) r.right = r.left + kMainAreaLimit;
    if (r.Height() > kMainAreaLimit) r.bottom = r.top + kMainAreaLimit;
    // The oldest files' smallest page may reach past what a file holds from
    // a corner near the end: the page keeps its size and moves back in.
    if (r.right > INT16_MAX) r.OffsetRect(INT16_MAX - r.right, 0);
    // Moving both edges keeps the height: top 30000 and bottom 40000 become 22767 and 32767.
    if (r.bottom > INT16_MAX) r.OffsetRect(0, INT16_MAX - r.bottom);
    extent_ = r;
}

void CCircuitSizeManager::ResizeExtent(int width, int height) {
    SetExtent(CRect(extent_.left, extent_.top, extent_.left + width, extent_.top + height));
}

int CCircuitSizeManager::GetFreePageCount() const {
    // The counter starts at 1, so page 0 is not counted and a new manager reports 129.
    return kBlockPageCapacity + static_cast<int>(freed_.size()) - nextPage_;
}

CRect CCircuitSizeManager::AllocateCell() { return BlockPageRect(nextPage_++); }

CRect CCircuitSizeManager::PlaceBlock(CPart* block) {
    // Placing a block again returns the page it has and uses up no other.
    for (const auto& [b, r] : blocks_)
        if (b == block) return r;
    CRect r;
    if (!freed_.empty()) {
        r = freed_.back();
        freed_.pop_back();
        SetPageSize(r);
    } else {
        r = AllocateCell();
    }
    blocks_.emplace_back(block, r);
    return r;
}

void CCircuitSizeManager::RemoveBlock(CPart* block) {
    auto it = std::find_if(blocks_.begin(), blocks_.end(), [block](const auto& e) { return e.first == block; });
    if (it == blocks_.end()) return;
    // The page is copied out before the erase, which invalidates the iterator; erasing keeps the
    // remaining blocks in placement order.
    freed_.push_back(it->second);
    blocks_.erase(it);
}

CRect CCircuitSizeManager::GetBlockRect(const CPart* block) const {
    for (const auto& [b, r] : blocks_)
        if (b == block) return r;
    return CRect();
}

CPart* CCircuitSizeManager::FindBlockIntersecting(const CRect& rect) const {
    for (const auto& [b, r] : blocks_)
        if (r.Intersects(rect)) return b;
    return nullptr;
}

CPart* CCircuitSizeManager::PickBlockIntersecting(const CRect& rect) const {
    CPart* best = nullptr;
    int64_t bestArea = 0;
    for (const auto& [b, r] : blocks_) {
        CRect i;
        if (!i.IntersectRect(r, rect)) continue;
        // Widened before multiplying so that large overlaps cannot overflow an int.
        int64_t area = static_cast<int64_t>(i.Width()) * i.Height();
        if (!best || area >= bestArea) {
            best = b;
            bestArea = area;
        }
    }
    return best;
}

CRect CCircuitSizeManager::ResizeBlock(CPart* block, int dx, int dy) {
    for (auto& [b, r] : blocks_) {
        if (b != block) continue;
        // Both bounds are equal, so a dx of 300 still gives 1600.
        int width = std::clamp(r.Width() + dx, kBlockPageWidth, kBlockPageWidth);
        int height = std::clamp(r.Height() + dy, kBlockPageHeight, kBlockPageHeight);
        r.right = r.left + width;
        r.bottom = r.top + height;
        return r;
    }
    return CRect();
}

void CCircuitSizeManager::Clear() {
    blocks_.clear();
    freed_.clear();
}
