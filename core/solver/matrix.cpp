#include "core/solver/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>

#include "core/solver/disjoint_sets.h"
#include "platform/services.h"
#include "platform/string_table.h"

IMPLEMENT_DYNAMIC(CMatrix, CObject)

namespace {

// Row numbers for the loops over rows: a run counting up from `from` to
// before `to`, the same run counting down, and a list of rows read
// backwards. (Plain iterators: the standard library's range views do not
// build with every compiler the project is built with.)
struct RowsUp {
    unsigned from, to;
    struct Iter {
        unsigned k;
        unsigned operator*() const { return k; }
        Iter& operator++() {
            ++k;
            return *this;
        }
        bool operator!=(const Iter& o) const { return k != o.k; }
    };
    Iter begin() const { return {from}; }
    Iter end() const { return {to}; }
    bool empty() const { return from >= to; }
    unsigned front() const { return from; }
    unsigned back() const { return to - 1; }
};

struct RowsDown {
    unsigned from, to;
    struct Iter {
        unsigned k;
        unsigned operator*() const { return k - 1; }
        Iter& operator++() {
            --k;
            return *this;
        }
        bool operator!=(const Iter& o) const { return k != o.k; }
    };
    Iter begin() const { return {to}; }
    Iter end() const { return {from}; }
};

struct RowsBackwards {
    std::span<const uint32_t> rows;
    auto begin() const { return rows.rbegin(); }
    auto end() const { return rows.rend(); }
};

// Set when the out-of-memory message has been shown; cleared by every
// successful allocation, so the user sees the message once per episode.
bool g_memoryMessageShown = false;

constexpr double kTolerance = 1e-6;
constexpr double kZeroPivot = 1e-18;
constexpr double kUnbounded = 1e30;
// A rank-one update is refused when its pivot 1 + v^T z is smaller than
// this against the larger of its terms (the update would cancel away the
// digits the solution needs), and a change is taken as rank one when no
// entry departs from the outer product by more than this against the
// largest change.
constexpr double kRankOnePivot = 1e-5;
constexpr double kRankOneResidual = 1e-12;

bool Within(double a, double b) { return std::fabs(a - b) < kTolerance; }

}  // namespace

namespace {
CMatrix::Order g_defaultOrder = CMatrix::Order::kFillReducing;
}  // namespace

CMatrix::CMatrix() : m_orderSetting(g_defaultOrder) {}

void CMatrix::SetDefaultEliminationOrder(Order order) { g_defaultOrder = order; }

void CMatrix::SetEliminationOrder(Order order) {
    m_orderSetting = order;
    ForgetFactors();
}

void CMatrix::ForgetFactors() {
    m_kept = false;
    m_factorValid = false;
    m_substValid = false;
    m_positionsValid = false;
    m_wholeSolveDue = true;
    DropUpdates();
}

void CMatrix::SetBlockSolves(bool on) {
    if (on == m_blockSolves) return;
    m_blockSolves = on;
    m_wholeSolveDue = true;
    ForgetDirtyBlocks();
}

void CMatrix::ForgetDirtyBlocks() {
    for (const uint32_t b : m_dirtyBlocks) m_blockMarked[b] = 0;
    m_dirtyBlocks.clear();
}

int CMatrix::GetBlockOfNode(unsigned node) const {
    if (!m_blocksValid || m_factorSize != m_untied || node >= m_nodeCount) return -1;
    const unsigned n = m_depth[node] ? m_root[node] : node;
    const int32_t a = n ? m_index[n] : -1;
    if (a < 0 || static_cast<unsigned>(a) >= m_factorSize) return -1;
    return static_cast<int>(m_blockOfRow[m_perm[static_cast<size_t>(a)]]);
}
CMatrix::~CMatrix() = default;

// --- allocation --------------------------------------------------------------

void CMatrix::AllocationFailed() {
    Free();
    if (!g_memoryMessageShown) {
        g_memoryMessageShown = true;
        Ui().MessageBox(LoadStringResource(kInsufficientMemoryMessage), MessageStyle::Ok, MessageAnswer::Ok);
    }
}

bool CMatrix::Allocate(unsigned n) {
    if (n == 0) n = 1;  // the reference node always exists
    if (n - 1 > kMaxNodes) {
        AllocationFailed();
        return false;
    }
    if (n != m_nodeCount) {
        Free();
        const size_t unknowns = n - 1;
        try {
            m_parent.resize(n);
            m_depth.resize(n);
            m_offset.resize(n);
            m_ratio.resize(n);
            m_root.resize(n);
            m_index.resize(n);
            m_rhs.resize(n);
            m_solution.resize(n);
            m_scan.resize(n);
            m_order.resize(n);
            m_bucket.resize(n + 2);
            m_adjStart.resize(n + 1);
            m_nodeOf.resize(unknowns);
            m_b.resize(unknowns);
            m_lastB.resize(unknowns);
            m_fwd.resize(unknowns);
            m_fwdW.resize(unknowns);
            m_x.resize(unknowns);
            m_rowLo.resize(unknowns);
            m_rowHi.resize(unknowns);
            m_rowStart.resize(unknowns + 1);
            m_stampPos.reserve(16 * unknowns);
            m_stampVal.reserve(16 * unknowns);
            m_srcRow.reserve(4 * unknowns);
            m_srcVal.reserve(4 * unknowns);
            m_passChanges.reserve(kMaxPassChanges);
            m_updates.reserve(kMaxRankOneUpdates);
        } catch (const std::bad_alloc&) {
            AllocationFailed();
            return false;
        }
        m_nodeCount = n;
    }
    // A forest that may be kept keeps its node arrays until BuildLinkForest
    // knows whether it is kept (collecting the links reads none of them).
    if (!m_forestKept) ResetNodeArrays();
    std::fill(m_solution.begin(), m_solution.end(), 0.0);
    m_links.clear();
    m_taken = 0;
    m_linkMismatch = false;
    m_untied = 0;
    // The last pass's stamps go aside (CarryStamps may take them back);
    // swapping keeps both lists' memory, so a settled step allocates
    // nothing.
    m_stampPos.swap(m_carryPos);
    m_stampVal.swap(m_carryVal);
    m_srcRow.swap(m_carrySrcRow);
    m_srcVal.swap(m_carrySrcVal);
    m_carryKept = m_kept;
    m_stampPos.clear();
    m_stampVal.clear();
    m_srcRow.clear();
    m_srcVal.clear();
    m_kept = false;
    m_bValid = false;
    m_srcLayoutValid = false;
    // The node values were emptied: the first solve writes every one.
    m_wholeSolveDue = true;
    ForgetDirtyBlocks();
    m_mode = kCollectLinks;
    g_memoryMessageShown = false;
    return true;
}

void CMatrix::Free() {
    auto release = [](auto& v) { std::remove_reference_t<decltype(v)>().swap(v); };
    release(m_links);
    release(m_linkCalls);
    release(m_parent);
    release(m_depth);
    release(m_offset);
    release(m_ratio);
    release(m_root);
    release(m_index);
    release(m_rhs);
    release(m_solution);
    release(m_adjStart);
    release(m_adj);
    release(m_posInA);
    release(m_posInB);
    release(m_scan);
    release(m_order);
    release(m_bucket);
    release(m_nodeOf);
    release(m_stampPos);
    release(m_stampVal);
    release(m_srcRow);
    release(m_srcVal);
    release(m_carryPos);
    release(m_carryVal);
    release(m_carrySrcRow);
    release(m_carrySrcVal);
    release(m_lastNodeOf);
    release(m_forestLinks);
    m_forestKept = false;
    m_orderValid = false;
    m_maxDepth = 0;
    m_carryKept = false;
    m_numberingSame = false;
    release(m_b);
    release(m_factorPos);
    release(m_factorVal);
    release(m_stampRow);
    release(m_stampSlot);
    release(m_rowLo);
    release(m_rowHi);
    release(m_rowStart);
    release(m_lu);
    release(m_norm);
    release(m_lastB);
    release(m_fwd);
    release(m_fwdW);
    release(m_x);
    release(m_zhat);
    release(m_y);
    release(m_uRhs);
    release(m_zFwd);
    release(m_zW);
    release(m_factorWork);
    release(m_forwardWork);
    release(m_blockOfRow);
    release(m_blockRowStart);
    release(m_blockRows);
    release(m_blockMarked);
    release(m_dirtyBlocks);
    release(m_solvedBlocks);
    release(m_blockTiedStart);
    release(m_blockTied);
    release(m_scratch);
    m_blocksValid = false;
    m_blockTiedValid = false;
    m_positionsValid = false;
    release(m_slotMark);
    m_blockCount = 0;
    m_wholeSolveDue = true;
    m_lastSolveWhole = true;
    ++m_blockVersion;
    DropUpdates();
    m_passChanges.clear();
    m_passOverflow = false;
    m_factorValid = false;
    m_substValid = false;
    m_factorSize = 0;
    m_nodeCount = 0;
    m_untied = 0;
    m_taken = 0;
    m_linkMismatch = false;
    m_mode = kLinkCurrents;
}

void CMatrix::ResetNodeArrays() {
    std::fill(m_parent.begin(), m_parent.end(), -1);
    std::fill(m_depth.begin(), m_depth.end(), 0);
    std::fill(m_offset.begin(), m_offset.end(), 0.0);
    std::fill(m_ratio.begin(), m_ratio.end(), 1.0);
    for (size_t k = 0; k < m_root.size(); ++k) m_root[k] = static_cast<uint16_t>(k);
    std::fill(m_index.begin(), m_index.end(), -1);
}

// --- ideal links -------------------------------------------------------------

void CMatrix::AddIdealLink(double ratio, double offset, TerminalRef tA, TerminalRef tB) {
    if (m_mode == kStampSystem) ++m_tiedStamps;
    unsigned A = tA.node;
    unsigned B = tB.node;
    if (A >= m_nodeCount || B >= m_nodeCount) return;  // not a node of this design: ignored in every pass
    double* accA = tA.accumulator;
    double* accB = tB.accumulator;
    bool dropA = false;
    double unbounded = 0.0;
    if (A == B) {
        // A source shorted by its own connection reports an unbounded current.
        if (offset != 0.0) unbounded = offset > 0.0 ? kUnbounded : -kUnbounded;
        const bool held = !(Within(ratio, 1.0) || A == 0);
        if (!held) {
            if (unbounded == 0.0) return;
            if (m_mode == kLinkCurrents) AddUnbounded(unbounded, accA, accB);
            else if (m_mode == kBranchCurrents) m_linkCalls.push_back({0, 0, false, false, unbounded, accA, accB});
            return;
        }
        // A node tied to itself by a ratio other than 1 can only be 0: hold
        // it there by a link from the reference.
        ratio = 1.0;
        offset = 0.0;
        A = 0;
        dropA = true;
    }
    if (m_mode == kCollectLinks) {
        CIdeal l;
        l.nodeA = l.stampedA = static_cast<uint16_t>(A);
        l.nodeB = l.stampedB = static_cast<uint16_t>(B);
        l.ratio = ratio;
        l.offset = offset;
        m_links.push_back(l);
    } else if (m_mode == kBranchCurrents) {
        // Kept for the link currents, which need every branch current first.
        m_linkCalls.push_back({static_cast<uint16_t>(A), static_cast<uint16_t>(B), true, dropA, unbounded, accA, accB});
    } else if (m_mode == kLinkCurrents) {
        AddUnbounded(unbounded, accA, accB);
        TakeLinkCurrent(A, B, dropA ? nullptr : accA, accB);
    }
}

void CMatrix::AddUnbounded(double current, double* accA, double* accB) {
    if (current == 0.0) return;
    if (accA) *accA += current;
    if (accB) *accB -= current;
}

void CMatrix::TakeLinkCurrent(unsigned A, unsigned B, double* accA, double* accB) {
    // Components stamp in the same order in every pass, so each call meets
    // the link the same call made when links were collected. A call that
    // does not is a broken step, never a read past the list.
    if (m_linkMismatch) return;
    if (m_taken >= m_links.size() || m_links[m_taken].stampedA != A || m_links[m_taken].stampedB != B) {
        m_linkMismatch = true;
        return;
    }
    const CIdeal& l = m_links[m_taken++];
    // An end that grounding moved to the reference hands its share to the
    // reference, not to the terminal the link no longer touches.
    if (accA && l.nodeA == l.stampedA) *accA += l.current;
    if (accB && l.nodeB == l.stampedB) *accB += -l.current / l.ratio;
}

void CMatrix::AddShort(TerminalRef t1, TerminalRef t2) { AddIdealLink(1.0, 0.0, t1, t2); }

void CMatrix::AddIdealSource(double value, TerminalRef t1, TerminalRef t2) { AddIdealLink(1.0, value, t2, t1); }

void CMatrix::AddRatioLink(double ratio, TerminalRef t1, TerminalRef t2) { AddIdealLink(ratio, 0.0, t1, t2); }

bool CMatrix::EndLinkCurrents() {
    const bool ok = !m_linkMismatch && m_taken == m_links.size();
    m_links.clear();
    m_taken = 0;
    m_linkMismatch = false;
    return ok;
}

// --- the link forest ---------------------------------------------------------

void CMatrix::BuildAdjacency() {
    const unsigned n = m_nodeCount;
    const size_t count = m_links.size();
    std::fill(m_adjStart.begin(), m_adjStart.end(), 0u);
    for (const CIdeal& l : m_links) {
        ++m_adjStart[l.nodeA + 1];
        ++m_adjStart[l.nodeB + 1];
    }
    for (unsigned k = 0; k < n; ++k) m_adjStart[k + 1] += m_adjStart[k];
    m_adj.resize(2 * count);
    m_posInA.resize(count);
    m_posInB.resize(count);
    std::copy(m_adjStart.begin(), m_adjStart.begin() + n, m_scan.begin());
    for (size_t i = 0; i < count; ++i) {
        const CIdeal& l = m_links[i];
        m_posInA[i] = m_scan[l.nodeA];
        m_adj[m_scan[l.nodeA]++] = static_cast<uint32_t>(i);
        m_posInB[i] = m_scan[l.nodeB];
        m_adj[m_scan[l.nodeB]++] = static_cast<uint32_t>(i);
    }
}

void CMatrix::BuildLinkForest() {
    const unsigned n = m_nodeCount;
    if (KeepLinkForest()) {
        // The unknowns are those the forest numbered when it was built.
        m_untied = static_cast<unsigned>(m_lastNodeOf.size());
        m_numberingSame = true;
        m_mode = kStampSystem;
        return;
    }
    ++m_forestBuilds;
    m_orderValid = false;
    // The ties may differ: the blocks of tied nodes follow their new roots.
    ++m_blockVersion;
    m_blockTiedValid = false;
    m_wholeSolveDue = true;
    bool groundedAny = false;
    // Grounding a loop rewires at least one link that was not already of
    // ratio 1, so rebuilds are bounded by the link count; the limit only
    // guards against that reasoning failing on non-finite ratios.
    const size_t maxRebuilds = m_links.size() + 1;
    for (size_t rebuild = 0;; ++rebuild) {
        const bool allowGround = rebuild <= maxRebuilds;
        ResetNodeArrays();
        BuildAdjacency();
        bool grounded = false;
        for (unsigned s = 0; s < n && !grounded; ++s) {
            if (m_adjStart[s + 1] > m_adjStart[s] && m_depth[s] == 0 && m_root[s] == s) {
                grounded = !WalkTree(s, allowGround);
            }
        }
        if (!grounded) break;
        groundedAny = true;
    }
    // Number the unknowns: the untied nodes besides the reference.
    unsigned u = 0;
    for (unsigned k = 1; k < n; ++k) {
        if (m_depth[k] == 0) {
            m_nodeOf[u] = k;
            m_index[k] = static_cast<int32_t>(u++);
        }
    }
    m_numberingSame =
        u == m_lastNodeOf.size() && std::equal(m_nodeOf.begin(), m_nodeOf.begin() + u, m_lastNodeOf.begin());
    if (!m_numberingSame) m_lastNodeOf.assign(m_nodeOf.begin(), m_nodeOf.begin() + u);
    m_untied = u;
    m_mode = kStampSystem;
    m_forestKept = false;
    if (!groundedAny) NoteLinkForest();
}

void CMatrix::NoteLinkForest() {
    // Every link is a tree link when the forest has as many tree links as
    // links: no link closed a loop, so no offset or ratio took part in
    // shaping the forest, and the same ends give the same forest.
    size_t treeLinks = 0;
    for (unsigned k = 1; k < m_nodeCount; ++k)
        if (m_parent[k] >= 0) ++treeLinks;
    if (treeLinks != m_links.size()) return;
    m_forestLinks.resize(m_links.size());
    for (size_t i = 0; i < m_links.size(); ++i) m_forestLinks[i] = {m_links[i].stampedA, m_links[i].stampedB};
    OrderByDepth();
    m_forestKept = true;
}

bool CMatrix::KeepLinkForest() {
    if (!m_forestKept || m_override || m_links.size() != m_forestLinks.size()) return false;
    for (size_t i = 0; i < m_links.size(); ++i)
        if (m_links[i].stampedA != m_forestLinks[i].a || m_links[i].stampedB != m_forestLinks[i].b) return false;
    // Each tied node from its parent, as the walk down the tree takes it.
    const uint32_t tied = m_maxDepth ? m_bucket[m_maxDepth + 1] : 0;
    for (uint32_t i = 0; i < tied; ++i) {
        const unsigned m = m_order[i];
        const CIdeal& l = m_links[static_cast<size_t>(m_parent[m])];
        const unsigned k = OtherEnd(l, m);
        if (m == l.nodeB) {
            m_offset[m] = l.offset + m_offset[k] * l.ratio;
            m_ratio[m] = m_ratio[k] * l.ratio;
        } else {
            m_offset[m] = (m_offset[k] - l.offset) / l.ratio;
            m_ratio[m] = m_ratio[k] / l.ratio;
        }
    }
    return true;
}

bool CMatrix::CarryStamps() {
    if (!m_carryKept || m_override || !m_factorValid || m_factorSize != m_untied || !m_numberingSame ||
        m_mode != kStampSystem || !m_stampPos.empty() || !m_srcRow.empty() || m_carryPos.size() != m_factorPos.size())
        return false;
    m_stampPos.swap(m_carryPos);
    m_stampVal.swap(m_carryVal);
    m_srcRow.swap(m_carrySrcRow);
    m_srcVal.swap(m_carrySrcVal);
    m_carryKept = false;
    m_bValid = false;
    m_srcLayoutValid = false;
    // The factorisation was made from exactly these stamps: the kept path
    // of Solve notes what the restamps change.
    m_kept = true;
    m_keptPatternChanged = false;
    m_passChanges.clear();
    m_passOverflow = false;
    return true;
}

bool CMatrix::WalkTree(unsigned start, bool allowGround) {
restart:
    m_scan[start] = m_adjStart[start];
    unsigned k = start;
    for (;;) {
        uint32_t L;
        const uint32_t end = m_adjStart[k + 1];
        if (m_parent[k] < 0) {
            if (m_scan[k] == end) return true;  // the root's list is done: the tree is complete
            L = m_adj[m_scan[k]++];
        } else {
            // Scan after the entry link, wrap round, and go up on meeting it.
            if (m_scan[k] == end) m_scan[k] = m_adjStart[k];
            L = m_adj[m_scan[k]];
            if (static_cast<int32_t>(L) == m_parent[k]) {
                k = OtherEnd(m_links[L], k);
                continue;
            }
            ++m_scan[k];
        }
        const CIdeal& l = m_links[L];
        const unsigned m = OtherEnd(l, k);
        double offset;
        double ratio;
        if (m == l.nodeB) {
            offset = LinkOffset(l) + m_offset[k] * l.ratio;
            ratio = m_ratio[k] * l.ratio;
        } else {
            offset = (m_offset[k] - LinkOffset(l)) / l.ratio;
            ratio = m_ratio[k] / l.ratio;
        }
        const uint32_t posInM = (m == l.nodeA) ? m_posInA[L] : m_posInB[L];
        if (m != start && m_depth[m] == 0) {
            m_depth[m] = static_cast<uint16_t>(m_depth[k] + 1);
            m_parent[m] = static_cast<int32_t>(L);
            m_offset[m] = offset;
            m_ratio[m] = ratio;
            m_root[m] = static_cast<uint16_t>(start);
            m_scan[m] = posInM + 1;
            k = m;
            continue;
        }
        if (m_depth[m] > m_depth[k]) {
            // Down a tree link again (after a loop was marked): propagate anew.
            if (m_parent[m] == static_cast<int32_t>(L)) {
                m_offset[m] = offset;
                m_ratio[m] = ratio;
                m_scan[m] = posInM + 1;
                k = m;
            }
            continue;
        }
        // The link closes a loop.
        if (!Within(ratio, m_ratio[m])) {
            if (allowGround) {
                GroundLoop(L, k, m);
                return false;
            }
            continue;
        }
        const int level = Within(offset, m_offset[m]) ? 1 : 2;
        if (MarkLoop(level, L, k, m, offset)) goto restart;
    }
}

bool CMatrix::MarkLoop(int level, size_t link, unsigned k, unsigned m, double offset) {
    CIdeal& closing = m_links[link];
    if (closing.mark >= level) return false;
    // A loop whose offsets conflict carries an unbounded circulating current.
    double v = offset > m_offset[m] ? kUnbounded : -kUnbounded;
    auto carry = [&](CIdeal& l, unsigned testNode) {
        l.mark = std::max(l.mark, level);
        if (level != 2) return;
        if (testNode == l.nodeA) {
            l.current -= v;
            v /= l.ratio;
        } else {
            v *= l.ratio;
            l.current += v;
        }
    };
    carry(closing, m);
    for (unsigned c = k; c != m;) {
        const int32_t p = m_parent[c];
        if (p < 0) break;
        CIdeal& l = m_links[p];
        carry(l, c);
        c = OtherEnd(l, c);
    }
    return true;
}

void CMatrix::GroundLoop(size_t link, unsigned k, unsigned m) {
    auto ground = [](CIdeal& l, unsigned end) {
        if (l.nodeA != 0 && l.nodeB != 0) {
            if (l.nodeA == end)
                l.nodeA = 0;
            else
                l.nodeB = 0;
        }
        l.ratio = 1.0;
        l.offset = 0.0;
        l.current = 0.0;
    };
    ground(m_links[link], m);
    for (unsigned c = k; c != m;) {
        const int32_t p = m_parent[c];
        if (p < 0) break;
        CIdeal& l = m_links[p];
        const unsigned next = OtherEnd(l, c);
        ground(l, c);
        c = next;
    }
    // The forest is rebuilt from scratch, so every loop mark goes, and with
    // them the circulating currents they put on the links (kept, they would
    // be added a second time, or cancel, when the loop is marked again).
    for (CIdeal& l : m_links) {
        l.mark = 0;
        l.current = 0.0;
    }
}

void CMatrix::OrderByDepth() {
    const unsigned n = m_nodeCount;
    // Tied nodes by depth, each depth in increasing node order.
    unsigned maxDepth = 0;
    for (unsigned k = 1; k < n; ++k) maxDepth = std::max<unsigned>(maxDepth, m_depth[k]);
    m_maxDepth = maxDepth;
    m_orderValid = true;
    if (maxDepth == 0) return;
    std::vector<uint32_t>& start = m_bucket;
    std::fill(start.begin(), start.begin() + maxDepth + 2, 0u);
    for (unsigned k = 1; k < n; ++k)
        if (m_depth[k]) ++start[m_depth[k] + 1];
    for (unsigned d = 0; d <= maxDepth; ++d) start[d + 1] += start[d];
    // Depth d's nodes go to [start[d], start[d + 1]), in node order.
    for (unsigned k = 1; k < n; ++k)
        if (m_depth[k]) m_order[start[m_depth[k]]++] = k;
    // The fill moved each start to the next depth's; shift back.
    for (unsigned d = maxDepth + 1; d > 0; --d) start[d] = start[d - 1];
    start[0] = 0;
}

void CMatrix::DistributeLinkCurrents() {
    if (!m_orderValid) OrderByDepth();
    const unsigned maxDepth = m_maxDepth;
    if (maxDepth > 0) {
        const std::vector<uint32_t>& start = m_bucket;
        for (unsigned d = maxDepth; d >= 1; --d) {
            const uint32_t end = start[d + 1];
            for (uint32_t i = start[d]; i < end; ++i) {
                const unsigned j = m_order[i];
                unsigned count = 0;
                for (uint32_t p = m_adjStart[j]; p < m_adjStart[j + 1]; ++p)
                    if (m_depth[OtherEnd(m_links[m_adj[p]], j)] < d) ++count;
                if (count == 0) continue;
                const double s = m_rhs[j] / count;
                for (uint32_t p = m_adjStart[j]; p < m_adjStart[j + 1]; ++p) {
                    CIdeal& l = m_links[m_adj[p]];
                    if (m_depth[OtherEnd(l, j)] >= d) continue;
                    if (j == l.nodeA) {
                        l.current -= s;
                        m_rhs[l.nodeB] += s / l.ratio;
                    } else {
                        const double t = l.ratio * s;
                        l.current += t;
                        m_rhs[l.nodeA] += t;
                    }
                }
            }
        }
    }
    std::fill(m_rhs.begin(), m_rhs.end(), 0.0);
}

// --- passes ------------------------------------------------------------------

void CMatrix::Clear() {
    m_stampPos.clear();
    m_stampVal.clear();
    m_srcRow.clear();
    m_srcVal.clear();
    m_kept = false;
    m_bValid = false;
    m_srcLayoutValid = false;
    std::fill(m_rhs.begin(), m_rhs.end(), 0.0);
}

void CMatrix::BeginBranchCurrents() {
    // The stamps of the last pass stay (the branch-current pass adds none),
    // so that the next step may carry them.
    std::fill(m_rhs.begin(), m_rhs.end(), 0.0);
    m_linkCalls.clear();
    m_mode = kBranchCurrents;
}

bool CMatrix::FinishCurrents() {
    BeginLinkCurrents();
    // The link calls of the branch-current pass, in their order, as a
    // link-current pass over the same stamps would make them.
    for (const LinkCall& call : m_linkCalls) {
        AddUnbounded(call.unbounded, call.accA, call.accB);
        if (call.link) TakeLinkCurrent(call.a, call.b, call.dropA ? nullptr : call.accA, call.accB);
    }
    m_linkCalls.clear();
    return EndLinkCurrents();
}

void CMatrix::BeginLinkCurrents() {
    DistributeLinkCurrents();
    m_taken = 0;
    m_linkMismatch = false;
    m_mode = kLinkCurrents;
}

// --- stamps ------------------------------------------------------------------

inline void CMatrix::PushEntry(int row, int col, double value) {
    // Adding an exact zero never changes an entry (entries start at +0 and
    // a sum is -0 only when both terms are), so zero stamps are dropped.
    if (row < 0 || col < 0 || value == 0.0) return;
    m_stampPos.push_back(static_cast<uint32_t>(row) * m_untied + static_cast<uint32_t>(col));
    m_stampVal.push_back(value);
}

void CMatrix::Stamp(double G, double I, unsigned a, unsigned b, unsigned c, unsigned d, TerminalRef accA,
                    TerminalRef accB) {
    const unsigned n = m_nodeCount;
    if (a >= n || b >= n || c >= n || d >= n) return;  // not nodes of this design
    if (m_mode == kStampSystem) {
        if (m_depth[a] | m_depth[b] | m_depth[c] | m_depth[d]) ++m_tiedStamps;
        double ca = G;
        double cb = -G;
        double source = I;
        if (m_depth[a]) {
            ca = G * m_ratio[a];
            source += G * m_offset[a];
            a = m_root[a];
        }
        if (m_depth[b]) {
            cb = -G * m_ratio[b];
            source -= G * m_offset[b];
            b = m_root[b];
        }
        double fc = 1.0;
        double fd = -1.0;
        if (m_depth[c]) {
            fc = m_ratio[c];
            c = m_root[c];
        }
        if (m_depth[d]) {
            fd = -m_ratio[d];
            d = m_root[d];
        }
        const int ia = m_index[a], ib = m_index[b], ic = m_index[c], id = m_index[d];
        PushEntry(ic, ia, fc * ca);
        PushEntry(id, ia, fd * ca);
        PushEntry(ic, ib, fc * cb);
        PushEntry(id, ib, fd * cb);
        // Solve sums the contributions in stamp order. Zeros are kept (they
        // change no sum), so that a part stamps as many of them whatever
        // its state.
        if (ic >= 0) {
            m_srcRow.push_back(ic);
            m_srcVal.push_back(fc * source);
        }
        if (id >= 0) {
            m_srcRow.push_back(id);
            m_srcVal.push_back(fd * source);
        }
    } else if (m_mode == kBranchCurrents) {
        BranchCurrent(G, I, a, b, c, d, accA.accumulator, accB.accumulator);
    }
}

void CMatrix::AddConductance(double G, TerminalRef t1, TerminalRef t2) {
    Stamp(G, 0.0, t1.node, t2.node, t1.node, t2.node, t1, t2);
}

void CMatrix::AddConductanceNodes(double G, unsigned p, unsigned q) { Stamp(G, 0.0, p, q, p, q, nullptr, nullptr); }

void CMatrix::AddBranch(double G, double I, TerminalRef t1, TerminalRef t2, TerminalRef t3, TerminalRef t4) {
    Stamp(G, I, t1.node, t2.node, t3.node, t4.node, t3, t4);
}

void CMatrix::AddBranchSensingNodes(double G, double I, unsigned p, unsigned q, TerminalRef t3, TerminalRef t4) {
    Stamp(G, I, p, q, t3.node, t4.node, t3, t4);
}

void CMatrix::AddBranchIntoNodes(double G, double I, TerminalRef t1, TerminalRef t2, unsigned p, unsigned q) {
    Stamp(G, I, t1.node, t2.node, p, q, nullptr, nullptr);
}

// --- solving -----------------------------------------------------------------

void CMatrix::SetSolveOverride(SolveOverride solve, void* context) {
    m_override = solve;
    m_overrideContext = context;
    m_wholeSolveDue = true;
    m_kept = false;
    m_bValid = false;
    m_factorValid = false;
    m_substValid = false;
}

namespace {
bool SameBits(double a, double b) {
    uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}
}  // namespace

void CMatrix::NoteChange(uint32_t stamp) {
    for (const StampChange& c : m_passChanges)
        if (c.stamp == stamp) return;  // the value it had at the last solve is noted
    if (m_passChanges.size() == kMaxPassChanges) {
        m_passOverflow = true;
        return;
    }
    m_passChanges.push_back({stamp, m_factorVal[stamp]});
}

void CMatrix::SetRankOneUpdates(RankOne mode) {
    m_rankOne = mode;
    // The next solve factorises anew (and counts the envelope's work for
    // the automatic setting).
    ForgetFactors();
}

void CMatrix::DropUpdates() {
    m_updates.clear();
    m_yValid = false;
    m_updateFirstRow = UINT32_MAX;
}

bool CMatrix::ReplaceRange(const StampRange& kept, const StampRange& fresh) {
    const size_t entries = m_stampPos.size() - fresh.entry;
    const size_t sources = m_srcRow.size() - fresh.source;
    const bool same = entries == kept.entryEnd - kept.entry && sources == kept.sourceEnd - kept.source;
    if (same && m_kept) {
        // The factorisation was made from exactly the kept stamps: note the
        // entries that change.
        for (size_t k = 0; k < entries; ++k) {
            const size_t at = kept.entry + k;
            if (m_stampPos[fresh.entry + k] != m_factorPos[at]) {
                m_keptPatternChanged = true;
            } else if (!SameBits(m_stampVal[fresh.entry + k], m_factorVal[at])) {
                if (m_rankOne != RankOne::Off && !m_passOverflow) NoteChange(static_cast<uint32_t>(at));
                m_factorVal[at] = m_stampVal[fresh.entry + k];
                m_keptFirstRow = std::min(m_keptFirstRow, m_stampRow[at]);
                m_rowChanged[m_stampRow[at]] = 1;
                if (m_blocksValid) NoteBlock(m_stampRow[at]);
            }
        }
    }
    if (same && m_bValid) {
        // The right-hand side's rows whose contributions change.
        for (size_t k = 0; k < sources; ++k) {
            const size_t at = kept.source + k;
            const int32_t row = m_srcRow[fresh.source + k];
            if (row != m_srcRow[at] || static_cast<size_t>(row) >= m_perm.size()) {
                m_bValid = false;
                m_srcLayoutValid = false;
                break;
            }
            if (SameBits(m_srcVal[fresh.source + k], m_srcVal[at])) continue;
            const uint32_t r = m_perm[static_cast<size_t>(row)];
            if (!m_bRowMarked[r]) {
                m_bRowMarked[r] = 1;
                m_bRows.push_back(r);
                if (m_blocksValid) NoteBlock(r);
            }
        }
    } else if (!same) {
        m_bValid = false;
        m_srcLayoutValid = false;
    }
    if (same) {
        std::copy_n(m_stampPos.begin() + fresh.entry, entries, m_stampPos.begin() + kept.entry);
        std::copy_n(m_stampVal.begin() + fresh.entry, entries, m_stampVal.begin() + kept.entry);
        std::copy_n(m_srcRow.begin() + fresh.source, sources, m_srcRow.begin() + kept.source);
        std::copy_n(m_srcVal.begin() + fresh.source, sources, m_srcVal.begin() + kept.source);
    }
    m_stampPos.resize(fresh.entry);
    m_stampVal.resize(fresh.entry);
    m_srcRow.resize(fresh.source);
    m_srcVal.resize(fresh.source);
    return same;
}

void CMatrix::Solve() {
    if (m_blockSolves && SolveBlocks()) return;
    const unsigned u = m_untied;
    if (u > 0) {
        if (m_override) {
            const size_t sources = m_srcRow.size();
            std::fill(m_b.begin(), m_b.begin() + u, 0.0);
            for (size_t s = 0; s < sources; ++s) m_b[m_srcRow[s]] += m_srcVal[s];
            const SystemView view{u, m_stampPos.data(), m_stampVal.data(), m_stampPos.size(), m_b.data()};
            m_override(m_overrideContext, view, m_x.data());
            for (unsigned a = 0; a < u; ++a) m_solution[m_nodeOf[a]] = m_x[a];
        } else {
            // The first row whose factors must be computed again (u: none).
            unsigned first = 0;
            bool noted = false;
            if (m_kept && m_factorValid && m_factorSize == u) {
                // The stamps were kept from the last solve: the changes
                // were noted as they were stamped.
                if (m_keptPatternChanged) {
                    AnalysePattern();
                } else {
                    first = m_keptFirstRow;
                    noted = true;
                }
            } else if (!m_factorValid || m_factorSize != u || m_stampPos != m_factorPos) {
                AnalysePattern();
            } else {
                // Factor values noted by a restamp before the pass was
                // stamped whole count as changed too.
                first = std::min(u, m_keptFirstRow);
                const size_t count = m_stampVal.size();
                const double* now = m_stampVal.data();
                double* was = m_factorVal.data();
                const uint32_t* row = m_stampRow.data();
                for (size_t s = 0; s < count; ++s)
                    if (!SameBits(now[s], was[s])) {
                        first = std::min(first, row[s]);
                        m_rowChanged[row[s]] = 1;
                        was[s] = now[s];
                    }
            }
            // The right-hand side in elimination order (each entry still
            // summed in stamp order).
            const uint32_t* perm = m_perm.data();
            SumRightHandSide();
            // A change of one rank-one term keeps the factors; any other
            // refactorises from the first row changed since they were made.
            bool updated = false;
            if (first < u) {
                if (noted && TryRankOneUpdate(first)) {
                    updated = true;
                    first = u;
                } else {
                    first = std::min(first, m_updateFirstRow);
                    FactoriseFrom(first);
                }
            }
            // The forward substitution starts at the first row whose
            // factors or right-hand side changed.
            unsigned from = 0;
            if (m_substValid)
                while (from < first && SameBits(m_b[from], m_lastB[from])) ++from;
            if (from < u) Substitute(from);
            if (!m_updates.empty() && (from < u || updated)) {
                // m_x holds the kept factors' solution (the last solve's
                // when the right-hand side did not change and no update was
                // pending before).
                if (from < u || !m_yValid) std::copy(m_x.begin(), m_x.begin() + u, m_y.begin());
                m_yValid = true;
                ApplyUpdates();
            }
            m_passChanges.clear();
            m_passOverflow = false;
            m_kept = true;
            m_keptPatternChanged = false;
            m_keptFirstRow = u;
            for (unsigned a = 0; a < u; ++a) m_solution[m_nodeOf[a]] = m_x[perm[a]];
        }
    }
    m_lastSolveWhole = true;
    ForgetDirtyBlocks();
    const unsigned n = m_nodeCount;
    if (n == 0) return;
    m_wholeSolveDue = false;
    m_solution[0] = 0.0;
    for (unsigned k = 1; k < n; ++k)
        if (m_depth[k]) m_solution[k] = m_offset[k] + m_ratio[k] * m_solution[m_root[k]];
}

void CMatrix::SumRightHandSide() {
    // Every row sums its contributions in stamp order, from +0: a row summed
    // alone gets the bits of a row summed with the others.
    const unsigned u = m_untied;
    const uint32_t* perm = m_perm.data();
    const size_t sources = m_srcRow.size();
    double* b = m_b.data();
    if (m_bValid) {
        if (m_bRows.empty()) return;
        if (!m_srcLayoutValid) {
            // The contributions by row, in stamp order within a row.
            m_srcByRowStart.assign(u + 2, 0);
            for (size_t s = 0; s < sources; ++s) ++m_srcByRowStart[perm[m_srcRow[s]] + 2];
            for (unsigned k = 0; k < u; ++k) m_srcByRowStart[k + 2] += m_srcByRowStart[k + 1];
            m_srcByRow.resize(sources);
            for (size_t s = 0; s < sources; ++s)
                m_srcByRow[m_srcByRowStart[perm[m_srcRow[s]] + 1]++] = static_cast<uint32_t>(s);
            m_srcLayoutValid = true;
        }
        const uint32_t* start = m_srcByRowStart.data();
        const uint32_t* byRow = m_srcByRow.data();
        const double* value = m_srcVal.data();
        for (const uint32_t r : m_bRows) {
            m_bRowMarked[r] = 0;
            double sum = 0.0;
            for (uint32_t p = start[r]; p < start[r + 1]; ++p) sum += value[byRow[p]];
            b[r] = sum;
        }
        m_bRows.clear();
        return;
    }
    std::fill(b, b + u, 0.0);
    for (size_t s = 0; s < sources; ++s) b[perm[m_srcRow[s]]] += m_srcVal[s];
    for (const uint32_t r : m_bRows) m_bRowMarked[r] = 0;
    m_bRows.clear();
    m_bValid = true;
    // The lists of the passes to come take their room now, so that a
    // settled step allocates nothing.
    if (m_bRows.capacity() < u) m_bRows.reserve(u);
    if (m_srcByRowStart.capacity() < u + 2) m_srcByRowStart.reserve(u + 2);
    if (m_srcByRow.capacity() < m_srcRow.capacity()) m_srcByRow.reserve(m_srcRow.capacity());
}

bool CMatrix::SamePositions() {
    const unsigned u = m_untied;
    if (!m_positionsValid || m_factorSize != u) return false;
    if (++m_markGeneration == 0) {
        m_positionsValid = false;
        return false;
    }
    const uint32_t gen = m_markGeneration;
    const uint32_t* perm = m_perm.data();
    const uint32_t* lo = m_rowLo.data();
    const uint32_t* hi = m_rowHi.data();
    const size_t* start = m_rowStart.data();
    uint32_t* mark = m_slotMark.data();
    size_t distinct = 0;
    for (const uint32_t pos : m_stampPos) {
        const uint32_t r = perm[pos / u], c = perm[pos % u];
        if (c < lo[r] || c > hi[r]) {
            m_positionsValid = false;
            return false;
        }
        uint32_t& m = mark[start[r] + (c - lo[r])];
        if (m == gen) continue;
        if (m != m_positionsGeneration) {
            m_positionsValid = false;
            return false;
        }
        m = gen;
        ++distinct;
    }
    if (distinct != m_positions) {
        m_positionsValid = false;
        return false;
    }
    m_positionsGeneration = gen;
    return true;
}

void CMatrix::AnalysePattern() {
    const unsigned u = m_untied;
    // The order, the envelope and the blocks follow from the set of
    // positions the stamps fill alone (neither how many stamps fill each
    // nor their order): when that set is the one analysed last, they
    // stay.
    const bool samePositions = SamePositions();
    m_factorValid = false;
    m_substValid = false;
    m_factorSize = u;
    m_factorPos = m_stampPos;
    m_factorVal = m_stampVal;
    const size_t count = m_factorPos.size();
    m_stampRow.resize(count);
    m_stampSlot.resize(count);

    if (!samePositions) {
        // The order: node order unless reverse Cuthill-McKee gives a
        // smaller envelope.
        m_perm.resize(u);
        for (unsigned k = 0; k < u; ++k) m_perm[k] = k;
        m_envelopeNode = Envelope(nullptr);
        if (m_orderSetting == Order::kFillReducing && u > 2) {
            CuthillMcKee();
            m_level.resize(u);
            for (unsigned p = 0; p < u; ++p) m_level[m_rcm[p]] = p;
            if (Envelope(m_level.data()) < m_envelopeNode)
                m_perm.swap(m_level);
            else
                Envelope(nullptr);
        }
    }
    const uint32_t* perm = m_perm.data();
    const uint32_t* lo = m_rowLo.data();
    const std::vector<size_t>& start = m_rowStart;
    for (size_t s = 0; s < count; ++s) {
        const uint32_t r = perm[m_factorPos[s] / u], c = perm[m_factorPos[s] % u];
        m_stampRow[s] = r;
        m_stampSlot[s] = static_cast<uint32_t>(start[r] + (c - lo[r]));
    }
    m_lu.resize(start[u]);
    m_norm.resize(start[u]);
    m_posNode.resize(u);
    for (unsigned a = 0; a < u; ++a) m_posNode[perm[a]] = m_nodeOf[a];
    if (!samePositions) {
        // The positions of this analysis, for the next one.
        m_slotMark.assign(start[u], 0);
        m_markGeneration = 1;
        m_positionsGeneration = 1;
        m_positions = 0;
        for (size_t s = 0; s < count; ++s)
            if (m_slotMark[m_stampSlot[s]] != 1) {
                m_slotMark[m_stampSlot[s]] = 1;
                ++m_positions;
            }
        m_positionsValid = true;
        FindBlocks();
        if (m_rankOne == RankOne::Automatic) CountEnvelopeWork();
    }
    m_rowChanged.assign(u, 1);
    m_bValid = false;
    m_srcLayoutValid = false;
    m_bRowMarked.assign(u, 0);
    m_bRows.clear();
    m_rowDirty.assign(u, 0);
    m_xChanged.assign(u, 0);
    DropUpdates();
    // The stamps by row (a counting sort keeps stamp order within a row, so
    // each entry is still summed in stamp order).
    // Row r's stamps are placed from rows[r + 1] on, which then ends at
    // the start of row r + 1.
    std::vector<uint32_t>& rows = m_byRowStart;
    rows.assign(u + 2, 0);
    for (size_t s = 0; s < count; ++s) ++rows[m_stampRow[s] + 2];
    for (unsigned k = 0; k < u; ++k) rows[k + 2] += rows[k + 1];
    m_byRow.resize(count);
    for (size_t s = 0; s < count; ++s) m_byRow[rows[m_stampRow[s] + 1]++] = static_cast<uint32_t>(s);
}

void CMatrix::FindBlocks() {
    // The rows (in elimination order) joined by an entry fall into one
    // block; blocks are numbered in the order of their first rows.
    const unsigned u = m_untied;
    std::vector<uint32_t>& parent = m_scratch;
    MakeSets(parent, u);
    const uint32_t* perm = m_perm.data();
    for (const uint32_t pos : m_factorPos) JoinSets(parent, perm[pos / u], perm[pos % u]);
    // A set is named by the first row of its block.
    m_blockOfRow.resize(u);
    unsigned count = 0;
    for (unsigned r = 0; r < u; ++r) {
        const uint32_t root = FindSet(parent, r);
        m_blockOfRow[r] = root == r ? count++ : m_blockOfRow[root];
    }
    m_blockCount = count;
    m_blockRowStart.assign(count + 1, 0);
    for (unsigned r = 0; r < u; ++r) ++m_blockRowStart[m_blockOfRow[r] + 1];
    for (unsigned b = 0; b < count; ++b) m_blockRowStart[b + 1] += m_blockRowStart[b];
    m_blockRows.resize(u);
    parent.assign(m_blockRowStart.begin(), m_blockRowStart.end() - 1);
    for (unsigned r = 0; r < u; ++r) m_blockRows[parent[m_blockOfRow[r]]++] = r;
    m_blockMarked.assign(count, 0);
    m_dirtyBlocks.clear();
    m_dirtyBlocks.reserve(count);
    m_solvedBlocks.clear();
    m_solvedBlocks.reserve(count);
    m_blocksValid = true;
    m_blockTiedValid = false;
    m_wholeSolveDue = true;
    ++m_blockVersion;
}

size_t CMatrix::Envelope(const uint32_t* perm) {
    // Row k holds entries only in [lo[k], hi[k]], before and after
    // elimination (fill-in stays inside the profile of a matrix eliminated
    // without pivoting). hi[k] is the last column j whose first row is at
    // most k, so it never decreases down the rows.
    const unsigned u = m_untied;
    std::vector<uint32_t>& lo = m_rowLo;
    std::vector<uint32_t>& hi = m_rowHi;
    for (unsigned k = 0; k < u; ++k) {
        lo[k] = k;
        hi[k] = k;  // first row of column k for now
    }
    for (const uint32_t pos : m_factorPos) {
        uint32_t r = pos / u, c = pos % u;
        if (perm) {
            r = perm[r];
            c = perm[c];
        }
        lo[r] = std::min(lo[r], c);
        hi[c] = std::min(hi[c], r);
    }
    // Column j reaches row hi[j] first: the columns whose first row is at
    // most k end row k's envelope.
    std::vector<size_t>& start = m_rowStart;
    for (unsigned k = 0; k < u; ++k) start[k] = k;
    for (unsigned j = 0; j < u; ++j) start[hi[j]] = std::max<size_t>(start[hi[j]], j);
    for (unsigned k = 0; k < u; ++k) hi[k] = static_cast<uint32_t>(std::max<size_t>(k > 0 ? hi[k - 1] : 0, start[k]));
    size_t total = 0;
    for (unsigned k = 0; k < u; ++k) {
        start[k] = total;
        total += hi[k] - lo[k] + 1;
    }
    start[u] = total;
    return total;
}

void CMatrix::CuthillMcKee() {
    // The graph: unknowns joined where either entry between them is
    // stamped, each neighbour listed once.
    const unsigned u = m_untied;
    std::vector<uint32_t>& at = m_adjRow;
    std::vector<uint32_t>& adj = m_adjCol;
    at.assign(u + 1, 0);
    for (const uint32_t pos : m_factorPos) {
        const uint32_t r = pos / u, c = pos % u;
        if (r == c) continue;
        ++at[r + 1];
        ++at[c + 1];
    }
    for (unsigned k = 0; k < u; ++k) at[k + 1] += at[k];
    adj.resize(at[u]);
    {
        std::vector<uint32_t> fill(at.begin(), at.end() - 1);
        for (const uint32_t pos : m_factorPos) {
            const uint32_t r = pos / u, c = pos % u;
            if (r == c) continue;
            adj[fill[r]++] = c;
            adj[fill[c]++] = r;
        }
    }
    // Sorted, each once; the lists close up.
    uint32_t out = 0;
    for (unsigned k = 0; k < u; ++k) {
        const uint32_t b = at[k], e = at[k + 1];
        std::sort(adj.begin() + b, adj.begin() + e);
        at[k] = out;
        for (uint32_t i = b; i < e; ++i)
            if (i == b || adj[i] != adj[i - 1]) adj[out++] = adj[i];
    }
    at[u] = out;
    auto degree = [&](uint32_t k) { return at[k + 1] - at[k]; };

    // Breadth-first levels from a root over its component: the visit order
    // into `order` from `from` on, each level's neighbours by increasing
    // degree (then node order); answers the number of levels.
    std::vector<uint32_t> mark(u, UINT32_MAX);
    uint32_t generation = 0;
    std::vector<uint32_t> order;
    order.reserve(u);
    std::vector<uint32_t> depth(u, 0);
    auto levels = [&](uint32_t root, size_t from) {
        ++generation;
        order.resize(from);
        order.push_back(root);
        mark[root] = generation;
        depth[root] = 0;
        uint32_t last = 0;
        for (size_t q = from; q < order.size(); ++q) {
            const uint32_t k = order[q];
            const size_t first = order.size();
            for (uint32_t i = at[k]; i < at[k + 1]; ++i) {
                const uint32_t j = adj[i];
                if (mark[j] == generation) continue;
                mark[j] = generation;
                depth[j] = depth[k] + 1;
                last = depth[j];
                order.push_back(j);
            }
            std::sort(order.begin() + static_cast<std::ptrdiff_t>(first), order.end(), [&](uint32_t a, uint32_t b) {
                return degree(a) != degree(b) ? degree(a) < degree(b) : a < b;
            });
        }
        return last;
    };
    // The lower profile of a sequence of one component's unknowns
    // eliminated in turn: per row, how far its first neighbour lies before.
    std::vector<uint32_t>& pos = m_level;
    pos.resize(u);
    auto profile = [&](const uint32_t* seq, size_t count) {
        for (size_t q = 0; q < count; ++q) pos[seq[q]] = static_cast<uint32_t>(q);
        size_t sum = 0;
        for (size_t q = 0; q < count; ++q) {
            uint32_t first = static_cast<uint32_t>(q);
            for (uint32_t i = at[seq[q]]; i < at[seq[q] + 1]; ++i) first = std::min(first, pos[adj[i]]);
            sum += q - first;
        }
        return sum;
    };
    // Each component from a pseudo-peripheral root (a node of least degree
    // in the last level, for as long as that lengthens the levels),
    // reversed. A component whose profile that does not shrink keeps its
    // unknowns in node order: its numbers are then those of node order bit
    // for bit (the components share no entry, so where the others are
    // eliminated changes none of its operations), a singular block's too.
    std::vector<uint8_t> placed(u, 0);
    m_rcm.clear();
    for (unsigned s = 0; s < u; ++s) {
        if (placed[s]) continue;
        uint32_t root = s;
        uint32_t height = levels(root, 0);
        for (int tries = 0; tries < 8; ++tries) {
            uint32_t best = root;
            for (size_t q = order.size(); q-- > 0 && depth[order[q]] == height;)
                if (best == root || degree(order[q]) < degree(best) ||
                    (degree(order[q]) == degree(best) && order[q] < best))
                    best = order[q];
            if (best == root) break;
            const uint32_t h = levels(best, 0);
            if (h <= height) break;
            root = best;
            height = h;
        }
        levels(root, 0);
        std::reverse(order.begin(), order.end());
        const size_t reversed = profile(order.data(), order.size());
        std::vector<uint32_t> sorted(order);
        std::sort(sorted.begin(), sorted.end());
        const bool keep = profile(sorted.data(), sorted.size()) <= reversed;
        for (const uint32_t k : keep ? sorted : order) {
            placed[k] = 1;
            m_rcm.push_back(k);
        }
    }
}

// Inlined into its one caller, whose loop it is.
inline __attribute__((always_inline)) void CMatrix::FactoriseRow(unsigned k, bool summed) {
    const uint32_t* lo = m_rowLo.data();
    const uint32_t* hi = m_rowHi.data();
    const size_t* start = m_rowStart.data();
    double* lu = m_lu.data();
    double* norm = m_norm.data();
    if (!summed) {
        const uint32_t* byRow = m_byRow.data();
        const uint32_t* byRowStart = m_byRowStart.data();
        const uint32_t* slot = m_stampSlot.data();
        const double* value = m_factorVal.data();
        for (size_t p = start[k]; p < start[k + 1]; ++p) lu[p] = 0.0;
        for (uint32_t p = byRowStart[k]; p < byRowStart[k + 1]; ++p) lu[slot[byRow[p]]] += value[byRow[p]];
    }
    double* Fk = lu + start[k] - lo[k];  // Fk[j] for j in [lo[k], hi[k]]
    for (unsigned i = lo[k]; i < k; ++i) {
        const double m = Fk[i];
        if (m == 0.0) continue;
        const double* fi = norm + start[i] - lo[i];
        const unsigned end = hi[i];
        for (unsigned j = i + 1; j <= end; ++j) {
            const double f = fi[j];
            if (f != 0.0) Fk[j] -= f * m;
        }
    }
    double pivot = Fk[k];
    if (pivot == 0.0) {
        pivot = kZeroPivot;
        Fk[k] = pivot;
    }
    double* fk = norm + start[k] - lo[k];
    for (unsigned j = k + 1; j <= hi[k]; ++j) fk[j] = Fk[j] / pivot;
}

template <class Rows>
unsigned CMatrix::RefactoriseRows(const Rows& rows) {
    // Row k takes the updates of the pivots before it in increasing order,
    // each with its multiplier as eliminated so far: the very operations,
    // in the very order, of elimination column by column. An exactly zero
    // pivot becomes 1e-18 (a floating node gets a large but finite value).
    // A row is computed again when its entries changed or a row it takes
    // updates from (lo[k] to k - 1) was; any other keeps its factors, which
    // the same operations on the same numbers would give again.
    if (rows.empty()) return 0;
    const uint32_t* lo = m_rowLo.data();
    uint8_t* changed = m_rowChanged.data();
    uint8_t* dirty = m_rowDirty.data();
    unsigned count = 0;
    bool any = false;
    unsigned lastDirty = 0;
    for (const unsigned k : rows) {
        const uint8_t d = changed[k] || (any && lo[k] <= lastDirty);
        dirty[k] = d;
        changed[k] = 0;
        if (!d) continue;
        any = true;
        lastDirty = k;
        ++count;
    }
    // The rows start again from their stamps, summed in stamp order: all
    // at once when every row from the first to the last is computed again
    // (a chain).
    const unsigned first = rows.front();
    const unsigned end = rows.back() + 1;
    const bool whole = count == end - first;
    if (whole) {
        const size_t* start = m_rowStart.data();
        double* lu = m_lu.data();
        const uint32_t* byRow = m_byRow.data();
        const uint32_t* byRowStart = m_byRowStart.data();
        const uint32_t* slot = m_stampSlot.data();
        const double* value = m_factorVal.data();
        std::fill(lu + start[first], lu + start[end], 0.0);
        for (uint32_t p = byRowStart[first]; p < byRowStart[end]; ++p) lu[slot[byRow[p]]] += value[byRow[p]];
    }
    if (count)
        for (const unsigned k : rows)
            if (dirty[k]) FactoriseRow(k, whole);
    return count;
}

void CMatrix::FactoriseFrom(unsigned first) {
    const unsigned rows = RefactoriseRows(RowsUp{first, m_untied});
    m_factorValid = true;
    DropUpdates();
    m_rowsFactorised += rows;
    ++m_factorisations;
}

namespace {
// Row k of the forward substitution: its right-hand side less the earlier
// rows' results in increasing order; then its result over the pivot.
inline void ForwardRow(unsigned k, const uint32_t* lo, const size_t* start, const double* lu, const double* b,
                       double* fwd, double* w) {
    const double* Fk = lu + start[k] - lo[k];
    double s = b[k];
    for (unsigned i = lo[k]; i < k; ++i) {
        const double m = Fk[i];
        if (m != 0.0) s -= w[i] * m;
    }
    fwd[k] = s;
    w[k] = s / Fk[k];
}

// Row a of the back substitution: the later unknowns added in decreasing
// order.
inline void BackRow(unsigned a, const uint32_t* lo, const uint32_t* hi, const size_t* start, const double* lu,
                    const double* fwd, double* x) {
    const double* Fa = lu + start[a] - lo[a];
    double s = fwd[a];
    for (unsigned j = hi[a]; j > a; --j) {
        const double m = Fa[j];
        if (m != 0.0) s += x[j] * m;
    }
    x[a] = -s / Fa[a];
}
}  // namespace

template <class Forward, class Back, class Solved>
void CMatrix::SubstituteChanged(const Forward& forward, const Back& back, Solved solved) {
    // Only the rows whose result can differ from the last substitution's:
    // forward, a row whose right-hand side or factors changed or that takes
    // a changed row's result (lo[k] to k - 1); back, a row whose forward
    // result or factors changed or that adds a changed unknown (k + 1 to
    // hi[k]). The others would repeat the same operations on the same
    // numbers. `forward` runs up the rows, `back` down; `solved(a)` follows
    // each unknown computed again.
    const uint32_t* lo = m_rowLo.data();
    const uint32_t* hi = m_rowHi.data();
    const size_t* start = m_rowStart.data();
    const double* lu = m_lu.data();
    const double* b = m_b.data();
    const double* lastB = m_lastB.data();
    double* fwd = m_fwd.data();
    double* w = m_fwdW.data();
    double* x = m_x.data();
    const uint8_t* dirty = m_rowDirty.data();
    uint8_t* xChanged = m_xChanged.data();
    bool any = false;
    unsigned last = 0;
    for (const unsigned k : forward) {
        if (!dirty[k] && SameBits(b[k], lastB[k]) && !(any && lo[k] <= last)) continue;
        xChanged[k] = 1;
        any = true;
        last = k;
        ForwardRow(k, lo, start, lu, b, fwd, w);
    }
    bool anyX = false;
    unsigned lowest = 0;
    for (const unsigned a : back) {
        if (!xChanged[a] && !(anyX && lowest <= hi[a])) continue;
        xChanged[a] = 0;
        anyX = true;
        lowest = a;
        BackRow(a, lo, hi, start, lu, fwd, x);
        solved(a);
    }
}

void CMatrix::Substitute(unsigned first) {
    const unsigned u = m_untied;
    if (!m_substValid || !m_xPlain) {
        // Updates corrected m_x after the last substitution: it does not
        // hold that substitution's unknowns.
        ForwardBack(first, m_b.data(), m_fwd.data(), m_fwdW.data(), m_x.data());
    } else {
        SubstituteChanged(RowsUp{first, u}, RowsDown{0, u}, [](unsigned) {});
    }
    std::fill(m_rowDirty.begin() + first, m_rowDirty.begin() + u, 0);
    std::copy(m_b.begin() + first, m_b.begin() + u, m_lastB.begin() + first);
    m_substValid = true;
    m_xPlain = true;
}

void CMatrix::ForwardBack(unsigned first, const double* b, double* fwd, double* w, double* x) const {
    // The right-hand side goes through the same operations as in a full
    // elimination and in the same order, row by row: row k receives the
    // updates of pivots i < k in increasing i, then back substitution adds
    // the later unknowns in decreasing order. The solution of the system
    // M x = -b. Rows before `first` keep their forward results.
    const unsigned u = m_untied;
    const uint32_t* lo = m_rowLo.data();
    const uint32_t* hi = m_rowHi.data();
    const size_t* start = m_rowStart.data();
    const double* lu = m_lu.data();
    for (unsigned k = first; k < u; ++k) ForwardRow(k, lo, start, lu, b, fwd, w);
    for (unsigned a = u; a-- > 0;) BackRow(a, lo, hi, start, lu, fwd, x);
}

// Each block's tied nodes, in node order: built on the first block solve
// after the blocks were found anew.
__attribute__((noinline)) void CMatrix::IndexTiedNodesByBlock() {
    const unsigned n = m_nodeCount;
    m_blockTiedStart.assign(m_blockCount + 1, 0);
    for (unsigned k = 1; k < n; ++k)
        if (m_depth[k] && m_root[k] != 0) ++m_blockTiedStart[m_blockOfRow[m_perm[m_index[m_root[k]]]] + 1];
    for (unsigned b = 0; b < m_blockCount; ++b) m_blockTiedStart[b + 1] += m_blockTiedStart[b];
    m_blockTied.resize(m_blockTiedStart[m_blockCount]);
    m_scratch.assign(m_blockTiedStart.begin(), m_blockTiedStart.end() - 1);
    for (unsigned k = 1; k < n; ++k)
        if (m_depth[k] && m_root[k] != 0) m_blockTied[m_scratch[m_blockOfRow[m_perm[m_index[m_root[k]]]]]++] = k;
    m_blockTiedValid = true;
}

bool CMatrix::SolveBlocks() {
    const unsigned u = m_untied;
    if (m_wholeSolveDue || m_override || !m_blocksValid || !m_kept || !m_factorValid || m_factorSize != u || u == 0 ||
        m_keptPatternChanged || !m_bValid || !m_substValid || !m_xPlain || !m_updates.empty() ||
        m_rankOne != RankOne::Off)
        return false;
    // The first row whose entries or right-hand side changed, then the
    // right-hand side's rows that changed (each summed in stamp order).
    unsigned first = m_keptFirstRow;
    for (const uint32_t r : m_bRows) first = std::min(first, r);
    SumRightHandSide();
    if (!m_blockTiedValid) IndexTiedNodesByBlock();
    const double* b = m_b.data();
    double* lastB = m_lastB.data();
    const double* x = m_x.data();
    uint8_t* dirty = m_rowDirty.data();
    double* solution = m_solution.data();
    const uint32_t* nodeOf = m_posNode.data();
    uint64_t factorised = 0;
    for (const uint32_t block : m_dirtyBlocks) {
        const std::span<const uint32_t> rows(m_blockRows.data() + m_blockRowStart[block],
                                             m_blockRowStart[block + 1] - m_blockRowStart[block]);
        // The block's rows from the first whose entries or right-hand side
        // changed (the rows before it keep their factors and forward
        // results); another block's rows give them nothing. Back, every row
        // of the block, as in Substitute; an unknown computed again is
        // written to its node at once.
        const std::span<const uint32_t> changed = rows.subspan(
            static_cast<size_t>(std::lower_bound(rows.begin(), rows.end(), first) - rows.begin()));
        factorised += RefactoriseRows(changed);
        SubstituteChanged(changed, RowsBackwards{rows},
                          [&](unsigned a) { solution[nodeOf[a]] = x[a]; });
        for (const unsigned k : changed) {
            dirty[k] = 0;
            lastB[k] = b[k];
        }
        for (uint32_t t = m_blockTiedStart[block]; t < m_blockTiedStart[block + 1]; ++t) {
            const unsigned k = m_blockTied[t];
            solution[k] = m_offset[k] + m_ratio[k] * solution[m_root[k]];
        }
    }
    if (factorised) {
        m_rowsFactorised += factorised;
        ++m_factorisations;
    }
    m_passChanges.clear();
    m_passOverflow = false;
    m_keptPatternChanged = false;
    m_keptFirstRow = u;
    m_lastSolveWhole = false;
    for (const uint32_t block : m_dirtyBlocks) m_blockMarked[block] = 0;
    m_solvedBlocks.swap(m_dirtyBlocks);
    m_dirtyBlocks.clear();
    return true;
}

// --- rank-one updates --------------------------------------------------------

namespace {
// x, solved through the kept factors, through the first `count` updates in
// turn (Sherman-Morrison): each subtracts its zhat times v^T x / sigma.
// zhat of update i begins at i x stride.
template <class Update>
void CorrectThrough(const Update* updates, size_t count, const double* zhat, size_t stride, unsigned u, double* x) {
    for (size_t i = 0; i < count; ++i) {
        const Update& up = updates[i];
        double dot = 0.0;
        for (unsigned j = 0; j < up.count; ++j) dot += up.v[j] * x[up.col[j]];
        if (dot == 0.0) continue;
        const double f = dot / up.sigma;
        const double* zi = zhat + i * stride;
        for (unsigned a = 0; a < u; ++a) x[a] -= f * zi[a];
    }
}
}  // namespace

bool CMatrix::TryRankOneUpdate(unsigned first) {
    if (m_rankOne == RankOne::Off || m_passOverflow || m_passChanges.empty()) return false;
    const size_t k = m_updates.size();
    if (k >= kMaxRankOneUpdates) return false;
    const unsigned u = m_untied;
    // The change of the system's entries since the last solve, over the
    // rows and columns it touches. Each stamp's change is exact (new less
    // old of one stamp); the entries it adds to are sums of many.
    uint32_t rows[kRankOneSpan];
    uint32_t cols[kRankOneSpan];
    double D[kRankOneSpan][kRankOneSpan] = {};
    unsigned nr = 0, nc = 0;
    for (const StampChange& c : m_passChanges) {
        const uint32_t pos = m_factorPos[c.stamp];
        const uint32_t r = m_perm[pos / u], col = m_perm[pos % u];
        unsigned ri = 0, ci = 0;
        while (ri < nr && rows[ri] != r) ++ri;
        if (ri == nr) {
            if (nr == kRankOneSpan) return false;
            rows[nr++] = r;
        }
        while (ci < nc && cols[ci] != col) ++ci;
        if (ci == nc) {
            if (nc == kRankOneSpan) return false;
            cols[nc++] = col;
        }
        D[ri][ci] += m_factorVal[c.stamp] - c.was;
    }
    // u is the column of the largest change, v its row over that change.
    unsigned r0 = 0, c0 = 0;
    double largest = 0.0;
    for (unsigned i = 0; i < nr; ++i)
        for (unsigned j = 0; j < nc; ++j)
            if (std::fabs(D[i][j]) > largest) {
                largest = std::fabs(D[i][j]);
                r0 = i;
                c0 = j;
            }
    if (!(largest > 0.0) || !std::isfinite(largest)) return false;
    Update up;
    up.count = nc;
    for (unsigned j = 0; j < nc; ++j) {
        up.col[j] = cols[j];
        up.v[j] = D[r0][j] / D[r0][c0];
    }
    for (unsigned i = 0; i < nr; ++i)
        for (unsigned j = 0; j < nc; ++j)
            if (!(std::fabs(D[i][j] - D[i][c0] * up.v[j]) <= kRankOneResidual * largest)) return false;
    uint32_t zFirst = rows[0];
    for (unsigned i = 1; i < nr; ++i) zFirst = std::min(zFirst, rows[i]);
    if (m_rankOne == RankOne::Automatic) {
        // The update: a substitution for z from its first row, k + 1
        // corrections of z and of the solution; the refactorisation it
        // saves starts at the first row changed since the factorisation.
        const uint64_t update = m_forwardWork[zFirst] + m_backWork + 2 * (k + 1) * static_cast<uint64_t>(u);
        if (update >= m_factorWork[std::min(first, m_updateFirstRow)]) return false;
    }
    // Scratch for the solves of z, obtained with the first update.
    const size_t unknowns = m_nodeCount - 1;
    if (m_zhat.size() < kMaxRankOneUpdates * unknowns) {
        m_zhat.resize(kMaxRankOneUpdates * unknowns);
        m_y.resize(unknowns);
        m_uRhs.assign(unknowns, 0.0);
        m_zFwd.resize(unknowns);
        m_zW.resize(unknowns);
    }
    // z = M0^-1 u: the substitution solves M0 x = -b, so with b = u it
    // gives -z. Its forward part starts at u's first row.
    double* z = m_zhat.data() + k * unknowns;
    for (unsigned i = 0; i < nr; ++i) m_uRhs[rows[i]] = D[i][c0];
    std::fill(m_zFwd.begin(), m_zFwd.begin() + zFirst, 0.0);
    std::fill(m_zW.begin(), m_zW.begin() + zFirst, 0.0);
    ForwardBack(zFirst, m_uRhs.data(), m_zFwd.data(), m_zW.data(), z);
    for (unsigned i = 0; i < nr; ++i) m_uRhs[rows[i]] = 0.0;
    for (unsigned a = 0; a < u; ++a) z[a] = -z[a];
    // Through the updates before this one: zhat = M^-1 u for the system
    // as it stands before this change.
    CorrectThrough(m_updates.data(), k, m_zhat.data(), unknowns, u, z);
    double vz = 0.0;
    for (unsigned j = 0; j < nc; ++j) vz += up.v[j] * z[cols[j]];
    up.sigma = 1.0 + vz;
    if (!(std::fabs(up.sigma) >= kRankOnePivot * std::max(1.0, std::fabs(vz)))) return false;
    m_updates.push_back(up);
    m_updateFirstRow = std::min(m_updateFirstRow, zFirst);
    ++m_rankOneUpdates;
    return true;
}

void CMatrix::ApplyUpdates() {
    const unsigned u = m_untied;
    const size_t unknowns = m_nodeCount - 1;
    double* x = m_x.data();
    m_xPlain = false;
    std::copy(m_y.begin(), m_y.begin() + u, x);
    CorrectThrough(m_updates.data(), m_updates.size(), m_zhat.data(), unknowns, u, x);
}

void CMatrix::CountEnvelopeWork() {
    // Row k's elimination takes, for each pivot i in [lo[k], k), the hi[i] - i
    // entries right of it, then normalises its own hi[k] - k; its forward
    // substitution takes k - lo[k] products and the back substitution
    // hi[k] - k. Prefix sums of hi[i] - i give the first in O(1) a row; the
    // suffix sums are written over them from the last row up (row k reads
    // only prefix entries at or before k).
    const unsigned u = m_untied;
    const uint32_t* lo = m_rowLo.data();
    const uint32_t* hi = m_rowHi.data();
    m_factorWork.assign(u + 1, 0);
    m_forwardWork.assign(u + 1, 0);
    uint64_t back = 0;
    for (unsigned k = 0; k < u; ++k) {
        m_factorWork[k] = back;
        back += hi[k] - k;
    }
    m_backWork = back;
    m_factorWork[u] = 0;
    for (unsigned k = u; k-- > 0;) {
        const uint64_t row = m_factorWork[k] - m_factorWork[lo[k]] + (hi[k] - k);
        m_factorWork[k] = row + m_factorWork[k + 1];
        m_forwardWork[k] = (k - lo[k]) + m_forwardWork[k + 1];
    }
}
