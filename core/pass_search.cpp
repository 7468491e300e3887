/*
 * Finds the part whose model leaves its segment first, re-asking just the parts a partial solve
 * may have affected. Map groups solver blocks into slots, PrepareChanged collects the parts to
 * ask, the templates in the header ask them, and FinishChanged or FinishSlot brings the tournament
 * tree up to date and reads its root. Offers are kept by part number in fraction_ and model_,
 * while the tree holds part numbers, so a changed fraction counts only once the path above its
 * slot is recomputed.
 */
#include "core/pass_search.h"

#include "core/solver/disjoint_sets.h"
#include "core/solver/matrix.h"

void PassSearch::Compile(std::vector<uint32_t> readAt, std::vector<uint16_t> reads, std::vector<uint8_t> local) {
    // The part count comes from local, so readAt needs one entry more than local: part k's range
    // ends at readAt[k + 1].
    n_ = static_cast<uint32_t>(local.size());
    readAt_ = std::move(readAt);
    reads_ = std::move(reads);
    local_ = std::move(local);
    anywhere_.clear();
    for (uint32_t k = 0; k < n_; ++k)
        if (!local_[k]) anywhere_.push_back(k);
    fraction_.assign(n_ + 1, 2.0);
    // Entry n_ stands for no part; its infinity loses every comparison with a finite offer, so
    // searches and empty tree leaves can start from it.
    fraction_[n_] = std::numeric_limits<double>::infinity();
    model_.assign(n_ + 1, nullptr);
    drew_.assign(n_, 0);
    drawers_.clear();
    drawers_.reserve(n_);
    partMark_.assign(n_, 0);
    asked_.clear();
    asked_.reserve(n_);
    stamp_ = 0;
    mapped_ = false;
    treeValid_ = false;
    leavesValid_ = false;
    lastAsked_ = 0;
}

__attribute__((noinline)) uint32_t PassSearch::Map(const CMatrix& solver) {
    // Slots depend on the block layout alone, so they stay valid until the solver's block version
    // changes.
    if (mapped_ && version_ == solver.GetBlockVersion()) return slots_;
    // The blocks each local part reads, joined into groups (a union-find
    // over the blocks, each group named by its smallest block).
    const unsigned blocks = solver.GetBlockCount();
    std::vector<uint32_t>& parent = scratch_;
    MakeSets(parent, blocks);
    auto find = [&parent](uint32_t b) { return FindSet(parent, b); };
    slotOf_.assign(n_, 0);
    for (uint32_t k = 0; k < n_; ++k) {
        int32_t first = -1;
        if (local_[k])
            for (uint32_t r = readAt_[k]; r < readAt_[k + 1]; ++r) {
                const int b = solver.GetBlockOfNode(reads_[r]);
                // A node that has no block joins nothing.
                if (b < 0) continue;
                if (first < 0) first = b;
                else JoinSets(parent, static_cast<uint32_t>(first), static_cast<uint32_t>(b));
            }
        // The part's first block for now (kNone: a slot of its own).
        slotOf_[k] = first < 0 ? kNone : static_cast<uint32_t>(first);
    }
    // A slot for each group that a part reads, in the order of the groups'
    // first blocks, then one for each part of no group.
    blockSlot_.assign(blocks, -1);
    // If part 0 reads blocks 1 and 2, part 1 reads block 2 and part 2 is not local, blocks 1 and 2
    // share slot 0, part 2 gets slot 1, and blocks 0 and 3 stay at -1.
    slots_ = 0;
    for (uint32_t k = 0; k < n_; ++k) {
        if (slotOf_[k] == kNone) continue;
        const uint32_t root = find(slotOf_[k]);
        if (blockSlot_[root] < 0) blockSlot_[root] = static_cast<int32_t>(slots_++);
        slotOf_[k] = static_cast<uint32_t>(blockSlot_[root]);
    }
    // Until here only the root of each group carries the slot; this copies it to the other
    // members.
    for (unsigned b = 0; b < blocks; ++b) blockSlot_[b] = blockSlot_[find(b)];
    for (uint32_t k = 0; k < n_; ++k)
        if (slotOf_[k] == kNone) slotOf_[k] = slots_++;
    // A counting sort by slot: parts in slots 0, 1, 0 give slotAt_ 0, 2, 3 and slotParts_ 0, 2, 1.
    // Going through k upwards keeps each slot in list order.
    slotAt_.assign(slots_ + 1, 0);
    for (uint32_t k = 0; k < n_; ++k) ++slotAt_[slotOf_[k] + 1];
    for (uint32_t s = 0; s < slots_; ++s) slotAt_[s + 1] += slotAt_[s];
    slotParts_.resize(n_);
    // This overwrites the union-find, which shares scratch_, so no find may follow.
    scratch_.assign(slotAt_.begin(), slotAt_.end() - 1);
    for (uint32_t k = 0; k < n_; ++k) slotParts_[scratch_[slotOf_[k]]++] = k;
    // Rounded up to a power of two: 5 slots take 8 leaves, and the 3 spare ones keep n_ and cannot
    // win.
    leaves_ = 1;
    while (leaves_ < slots_) leaves_ *= 2;
    tree_.assign(2 * leaves_, n_);
    slotMark_.assign(slots_, 0);
    slotAll_.assign(slots_, 0);
    std::fill(partMark_.begin(), partMark_.end(), 0);
    stamp_ = 0;
    touched_.clear();
    touched_.reserve(slots_);
    mapped_ = true;
    version_ = solver.GetBlockVersion();
    treeValid_ = false;
    return slots_;
}

uint32_t PassSearch::SlotBest(uint32_t s) const {
    uint32_t best = n_;
    // The strict comparison keeps the earlier part on a tie, as the parts of a slot are in list
    // order.
    for (uint32_t p = slotAt_[s]; p < slotAt_[s + 1]; ++p)
        if (fraction_[slotParts_[p]] < fraction_[best]) best = slotParts_[p];
    return best;
}

void PassSearch::BuildTree() {
    for (uint32_t s = 0; s < slots_; ++s) tree_[leaves_ + s] = SlotBest(s);
    for (uint32_t i = leaves_ - 1; i >= 1; --i) tree_[i] = Better(tree_[2 * i], tree_[2 * i + 1]);
    treeValid_ = true;
}

void PassSearch::SetSlot(uint32_t s, uint32_t best) {
    uint32_t i = leaves_ + s;
    tree_[i] = best;
    // With 4 leaves, slot 2 sits at node 6, so nodes 3 and 1 are recomputed.
    for (i /= 2; i >= 1; i /= 2) tree_[i] = Better(tree_[2 * i], tree_[2 * i + 1]);
}

uint32_t PassSearch::PrepareChanged(const CMatrix& solver, uint32_t owner) {
    // Raising the stamp clears all marks at once, since a mark counts only when it equals the
    // current stamp.
    if (++stamp_ == 0) {
        // The marks wrapped: none may look taken.
        std::fill(slotMark_.begin(), slotMark_.end(), 0);
        std::fill(slotAll_.begin(), slotAll_.end(), 0);
        std::fill(partMark_.begin(), partMark_.end(), 0);
        stamp_ = 1;
    }
    asked_.clear();
    touched_.clear();
    // The slots of the blocks solved again: all their parts are asked.
    for (const uint32_t b : solver.GetLastSolveBlocks()) {
        const int32_t s = b < blockSlot_.size() ? blockSlot_[b] : -1;
        if (s < 0 || slotAll_[static_cast<uint32_t>(s)] == stamp_) continue;
        slotAll_[static_cast<uint32_t>(s)] = slotMark_[static_cast<uint32_t>(s)] = stamp_;
        touched_.push_back(static_cast<uint32_t>(s));
    }
    const size_t whole = touched_.size();
    // The parts asked besides, and their slots.
    auto take = [&](uint32_t k) {
        const uint32_t s = slotOf_[k];
        // A part already asked, or covered by a slot asked whole, is skipped, so no part is asked
        // twice in a pass.
        if (partMark_[k] == stamp_ || slotAll_[s] == stamp_) return;
        partMark_[k] = stamp_;
        asked_.push_back(k);
        if (slotMark_[s] == stamp_) return;
        slotMark_[s] = stamp_;
        touched_.push_back(s);
    };
    // An owner of kNone is not below n_ and adds nothing.
    if (owner < n_) take(owner);
    for (const uint32_t k : anywhere_) take(k);
    for (const uint32_t k : drawers_) take(k);
    // One whole slot is already in list order, so its parts can be asked straight from slotParts_
    // without copying or sorting.
    if (asked_.empty() && whole == 1) {
        lastAsked_ = slotAt_[touched_[0] + 1] - slotAt_[touched_[0]];
        return touched_[0];
    }
    // Each source (a slot's parts, or one part) is in list order; more
    // than one must be merged.
    const size_t extras = asked_.size();
    for (size_t i = 0; i < whole; ++i)
        for (uint32_t p = slotAt_[touched_[i]]; p < slotAt_[touched_[i] + 1]; ++p) asked_.push_back(slotParts_[p]);
    if (whole + extras > 1) std::sort(asked_.begin(), asked_.end());
    lastAsked_ = asked_.size();
    return kNone;
}

uint32_t PassSearch::Winner() const {
    const uint32_t best = slots_ ? tree_[1] : n_;
    return best < n_ ? best : kNone;
}

uint32_t PassSearch::FinishChanged() {
    // All asked fractions must be stored by now. Slots are replayed one by one; a node shared by
    // several is recomputed with each, so its last value sees them all.
    if (!treeValid_) BuildTree();
    else
        for (const uint32_t s : touched_) SetSlot(s, SlotBest(s));
    return Winner();
}

uint32_t PassSearch::FinishSlot(uint32_t s, uint32_t best) {
    if (!treeValid_) BuildTree();
    else SetSlot(s, best);
    return Winner();
}
