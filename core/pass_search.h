// The search for the next model switch in the solve passes of a step, by
// the solver's independent blocks.
//
// After each solve the step asks every part that has models for the
// earliest fraction of the step at which one of them leaves its segment,
// and switches that one model. A pass whose solve changed only some blocks
// of the system (CMatrix::GetLastSolveBlocks) changed no value outside
// them, so a part that reads only its own nodes (CComponent::
// kStepLocalEvents) in an untouched block would make the same offer as in
// the pass before. This search asks again only the parts that read a
// block the solve changed, the part whose model switched last, the parts
// that may read anything and the parts whose last ask drew a random number
// (the next ask would draw again, and the draws must come in the order of
// a pass that asks every part); it keeps every other part's last offer.
// The parts are asked in list order, and the winner is the first part in
// list order with the smallest fraction, as when every part is asked in
// turn with the fraction the parts before it left: the switches and their
// order are those of a search over every part.
//
// Parts whose search reads nodes of several blocks join those blocks into
// one group; the offers are kept per group (and per part that belongs to
// no group) with a tournament tree over the groups, so that a pass costs
// the parts asked and the logarithm of the groups, not the whole design.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/random.h"

class CMatrix;
class CState;

class PassSearch {
public:
    // No part: the search found no model that leaves its segment.
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

    // The parts, numbered in list order: part k's search reads the nodes
    // reads[readAt[k]] to reads[readAt[k + 1] - 1], and nothing else when
    // local[k] is set (a part that is not local is asked in every pass).
    void Compile(std::vector<uint32_t> readAt, std::vector<uint16_t> reads, std::vector<uint8_t> local);
    uint32_t PartCount() const { return n_; }

    // `ask(k, earliest, fraction)` asks part k with its fraction starting at
    // 2.0 and no model. Each answers the part that wins (kNone for none):
    // its model is ModelOf.
    //
    // Every part, in list order (a pass whose solve was whole).
    template <class Ask>
    uint32_t SearchAll(Ask&& ask);
    // After a solve of only some blocks (`solver`'s last): the parts that
    // read them, `owner` (the part whose model switched last, or kNone),
    // the parts that are not local and those whose last ask drew a random
    // number, in list order.
    template <class Ask>
    uint32_t SearchChanged(const CMatrix& solver, uint32_t owner, Ask&& ask);
    CState* ModelOf(uint32_t k) const { return k < n_ ? model_[k] : nullptr; }
    // How many parts the last search asked.
    size_t LastAsked() const { return lastAsked_; }

private:
    // The groups of the solver's present blocks; answers the slots.
    uint32_t Map(const CMatrix& solver);
    // Every part in turn, each offered the fraction the parts before it
    // left, as a step that searches every part does: no part's own offer
    // is kept (a search after it asks every part again).
    template <class Ask>
    uint32_t SearchChain(Ask& ask);
    // The parts a pass after a solve of some blocks asks (asked_) and the
    // slots whose offers it may change (touched_); when they are all the
    // parts of one slot, that slot (and asked_ is left empty), else kNone.
    uint32_t PrepareChanged(const CMatrix& solver, uint32_t owner);
    // The winner once they were asked.
    uint32_t FinishChanged();
    // The winner once slot s's parts were asked, `best` the first of them
    // with the smallest fraction.
    uint32_t FinishSlot(uint32_t s, uint32_t best);
    template <class Ask>
    void AskOne(uint32_t k, Ask& ask);
    uint32_t Better(uint32_t a, uint32_t b) const {
        if (fraction_[a] < fraction_[b]) return a;
        if (fraction_[b] < fraction_[a]) return b;
        return std::min(a, b);
    }
    // The first part of slot s with the smallest fraction.
    uint32_t SlotBest(uint32_t s) const;
    void BuildTree();
    // Slot s's winner is `best`: the tree above it follows.
    void SetSlot(uint32_t s, uint32_t best);
    // The winner of every slot, kNone for none.
    uint32_t Winner() const;

    uint32_t n_ = 0;
    const Random* random_ = &ProcessRandom();
    std::vector<uint32_t> readAt_;
    std::vector<uint16_t> reads_;
    std::vector<uint8_t> local_;
    std::vector<uint32_t> anywhere_;  // the parts that are not local
    // The last offer of each part (when valid); entry n_ never wins
    // (+infinity).
    bool leavesValid_ = false;
    std::vector<double> fraction_;
    std::vector<CState*> model_;
    // Whether each part's last ask drew a random number, and those that did.
    std::vector<uint8_t> drew_;
    std::vector<uint32_t> drawers_;
    // Slots: the groups of blocks a part reads, then one slot for each
    // part that reads no block or is not local. The parts of each slot in
    // list order (from slotAt_[s]); the slot of each block (-1: no part
    // reads it) and of each part.
    bool mapped_ = false;
    uint64_t version_ = 0;
    uint32_t slots_ = 0;
    std::vector<int32_t> blockSlot_;
    std::vector<uint32_t> slotOf_;
    std::vector<uint32_t> slotAt_;
    std::vector<uint32_t> slotParts_;
    // The tournament over the slots: node i holds the winning part of its
    // subtree, the slots at leaves_ + s.
    bool treeValid_ = false;
    uint32_t leaves_ = 0;
    std::vector<uint32_t> tree_;
    // Scratch of a pass.
    uint32_t stamp_ = 0;
    // Per slot: the pass that touched it, and the pass that asked all its
    // parts; per part the pass that asked it.
    std::vector<uint32_t> slotMark_;
    std::vector<uint32_t> slotAll_;
    std::vector<uint32_t> partMark_;
    std::vector<uint32_t> asked_;
    std::vector<uint32_t> touched_;
    std::vector<uint32_t> scratch_;
    size_t lastAsked_ = 0;
};

// --- template definitions -----------------------------------------------------

template <class Ask>
inline __attribute__((always_inline)) void PassSearch::AskOne(uint32_t k, Ask& ask) {
    CState* earliest = nullptr;
    double fraction = 2.0;
    const uint32_t before = random_->State();
    ask(k, earliest, fraction);
    fraction_[k] = fraction;
    model_[k] = earliest;
    const uint8_t drew = random_->State() != before;
    if (drew == drew_[k]) return;
    drew_[k] = drew;
    if (drew) drawers_.push_back(k);
    else drawers_.erase(std::find(drawers_.begin(), drawers_.end(), k));
}

template <class Ask>
uint32_t PassSearch::SearchAll(Ask&& ask) {
    uint32_t best = n_;
    for (uint32_t k = 0; k < n_; ++k) {
        AskOne(k, ask);
        if (fraction_[k] < fraction_[best]) best = k;
    }
    treeValid_ = false;
    leavesValid_ = true;
    lastAsked_ = n_;
    return best < n_ ? best : kNone;
}

template <class Ask>
uint32_t PassSearch::SearchChain(Ask& ask) {
    uint32_t winner = kNone;
    CState* earliest = nullptr;
    double fraction = 2.0;
    for (uint32_t k = 0; k < n_; ++k) {
        const CState* before = earliest;
        ask(k, earliest, fraction);
        if (earliest != before) winner = k;
    }
    if (winner != kNone) {
        fraction_[winner] = fraction;
        model_[winner] = earliest;
    }
    leavesValid_ = false;
    lastAsked_ = n_;
    return winner;
}

template <class Ask>
uint32_t PassSearch::SearchChanged(const CMatrix& solver, uint32_t owner, Ask&& ask) {
    // One group holds every part: each pass asks them all, in turn.
    if (Map(solver) <= 1) return SearchChain(ask);
    if (!leavesValid_) return SearchAll(ask);
    if (const uint32_t s = PrepareChanged(solver, owner); s != kNone) {
        // One group, every part asked: its winner is found as they are.
        uint32_t best = n_;
        for (uint32_t p = slotAt_[s]; p < slotAt_[s + 1]; ++p) {
            const uint32_t k = slotParts_[p];
            AskOne(k, ask);
            if (fraction_[k] < fraction_[best]) best = k;
        }
        return FinishSlot(s, best);
    }
    for (const uint32_t k : asked_) AskOne(k, ask);
    return FinishChanged();
}
