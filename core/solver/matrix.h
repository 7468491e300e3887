// The network solver of a design.
//
// Every quantity the simulation solves for (electrical potentials and
// mechanical positions alike) is the value of a numbered node; node 0 is the
// reference and always 0. Components describe themselves through the stamp
// operations below: conductances, controlled current branches and ideal
// links. Ideal links (voltage sources, shorts, gear ratios) are not stamped
// into the system: they form a forest in which every tied node is
// ratio x root + offset, and tied nodes take no row of their own.
//
// One step drives the solver through four passes over all components, told
// apart by the mode, so that a component's stamp code is the same in every
// pass: Allocate (mode 0, links are collected) -> BuildLinkForest (mode 1)
// -> { Clear, stamps, Solve } repeated -> BeginBranchCurrents (mode 2),
// stamps -> BeginLinkCurrents (mode 3), stamps -> EndLinkCurrents. The
// last two passes may be one: BeginBranchCurrents, stamps, FinishCurrents.
//
// Terminals: the solver only needs a terminal's node number and the
// accumulator into which the current passes add the current that flows from
// the node into the part. The stamp operations therefore take a TerminalRef,
// which any terminal class converts to implicitly when it offers
// `GetNode()` and `CurrentAccumulator()`, so the solver does not depend on
// the part classes. A null terminal is the reference node without an
// accumulator; the reference terminal shared by all parts is simply a
// terminal whose node is 0. TerminalRef::At(node, accumulator) is the
// node-index form.
//
// Storage: the system is kept only over the untied nodes (node 0 and tied
// nodes never take part in elimination). Each pass lists its stamps (row,
// column, value) in stamp order; the solver keeps the pattern of the last
// factorisation with each row's envelope (from its first stamped column to
// the last column that fill-in can reach), so memory grows with the
// envelope, not with the square of the node count. Elimination runs
// without pivoting, row by row, and skips zero multipliers, so the numbers
// are those of plain dense Gaussian elimination in the order eliminated.
//
// Elimination order: node numbers follow the design's edit history, so in
// node order the envelope of a system can be far wider than its circuit
// needs. When the pattern is analysed the solver also orders the unknowns
// by reverse Cuthill-McKee over the graph of the stamps (both directions
// of every entry), block by block (a block whose profile that does not
// shrink keeps its unknowns in node order), and eliminates in that order
// when its envelope is smaller than node order's; ties keep node order.
// Blocks that share no entry lie one after another, so a change in one
// leaves the others' factors and unknowns as they are. Only the rows of the
// factorisation are permuted: stamps, the right-hand side, the solution
// and everything the parts see keep the node numbers. The order is that
// of the pattern: it stays while the pattern stays, from pass to pass and
// step to step. SetEliminationOrder(kNodeOrder) keeps node order always,
// for comparisons with plain dense elimination bit for bit. A pass whose
// stamps have the pattern of the last factorisation does not analyse the
// pattern again; a row keeps its factors unless its entries changed or a
// row it takes updates from was factorised again (a row's factors depend
// only on its own entries and the rows before it in its envelope), and
// the substitutions compute again only the rows a change reaches.
//
// Rank-one updates: when the entries changed since the last solve form one
// outer product u v^T (a conductance between two nodes, or between a node
// and the reference, that a model switch changed), the solver may keep the
// factors and correct the solution instead (Sherman-Morrison): one extra
// substitution gives z = M0^-1 u for the change, and every later solve
// takes the solution y of the kept factors and subtracts z (v^T y) /
// (1 + v^T z) for each update in turn. Updates accumulate against the kept
// factors up to a limit; a change that is not rank one, an update whose
// pivot 1 + v^T z is small against its terms, or one past the limit
// refactorises from the first row changed since the factorisation.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/archive.h"

// A connection point as the solver sees it.
struct TerminalRef {
    uint16_t node = 0;
    double* accumulator = nullptr;

    constexpr TerminalRef() = default;
    constexpr TerminalRef(std::nullptr_t) {}
    template <class T>
        requires requires(T& t) {
            { t.GetNode() } -> std::convertible_to<unsigned>;
            { t.CurrentAccumulator() } -> std::same_as<double&>;
        }
    TerminalRef(T* t)
        : node(t ? static_cast<uint16_t>(t->GetNode()) : 0), accumulator(t ? &t->CurrentAccumulator() : nullptr) {}

    static constexpr TerminalRef At(uint16_t n, double* acc = nullptr) {
        TerminalRef r;
        r.node = n;
        r.accumulator = acc;
        return r;
    }
};

// One ideal link: value[B] = ratio x value[A] + offset.
struct CIdeal {
    uint16_t nodeA = 0;
    uint16_t nodeB = 0;
    double ratio = 1.0;
    double offset = 0.0;
    double current = 0.0;
    // 0 unmarked, 1 part of a consistent loop, 2 part of a loop whose
    // offsets conflict (its offset then counts as 0).
    int mark = 0;
    // The ends as stamped; grounding a loop rewires nodeA/nodeB, and the
    // link-current pass must still recognise the stamp that made the link.
    uint16_t stampedA = 0;
    uint16_t stampedB = 0;
};

class CMatrix : public CObject {
public:
    DECLARE_DYNAMIC(CMatrix)

    enum Mode : int {
        kCollectLinks = 0,
        kStampSystem = 1,
        kBranchCurrents = 2,
        kLinkCurrents = 3,
    };

    // The largest number of nodes besides the reference that a design may
    // have; a larger one is refused like a failed allocation, rather than
    // reserving a matrix the machine cannot hold.
    static constexpr unsigned kMaxNodes = 8192;
    // String-table id of the message shown when the solver cannot get its
    // memory.
    static constexpr int kInsufficientMemoryMessage = 36506;

    CMatrix();
    ~CMatrix() override;
    CMatrix(const CMatrix&) = delete;
    CMatrix& operator=(const CMatrix&) = delete;

    // --- driving the step ---------------------------------------------------

    // Prepares for n nodes (node 0 included); mode 0. Memory is obtained only
    // when n differs from the present count. On failure (no memory, or more
    // nodes than kMaxNodes besides the reference) the solver is emptied, the
    // message is shown once until an allocation succeeds again, and the
    // answer is false.
    [[nodiscard]] bool Allocate(unsigned n);
    // Releases everything.
    void Free();
    // Builds the tie forest from the collected links; mode 1. When the
    // links join the same nodes in the same order as those the forest was
    // last built from, and that forest closed no loop, the forest is kept
    // and only the tied nodes' ratios and offsets are carried down it again
    // (the sources' values may have changed): the numbers are those of a
    // build. Not while another method of solving is set.
    void BuildLinkForest();
    // How many times BuildLinkForest built the forest anew (a kept forest
    // does not count).
    uint64_t GetForestBuildCount() const { return m_forestBuilds; }
    // Empties the system and right-hand side for the next stamp pass.
    void Clear();
    // Solves the stamped system; node values in GetSolution().
    void Solve();

    // --- stamps kept from pass to pass ----------------------------------------
    //
    // Between two passes of one step the stamps of most components do not
    // change. Rather than Clear and stamping everything again, the step may
    // keep the last pass's stamps and stamp again only the components whose
    // stamps may have changed: each component's stamps lie in one range of
    // the pass's lists (OpenRange before its Stamp, CloseRange after), and
    // a restamp replaces the range in place, so every entry is still summed
    // in the order of a whole pass. A restamp that gives a different number
    // of entries than the range holds is refused; the pass must then be
    // stamped whole.
    struct StampRange {
        uint32_t entry = 0;
        uint32_t entryEnd = 0;
        uint32_t source = 0;
        uint32_t sourceEnd = 0;
    };
    StampRange OpenRange() const {
        return {static_cast<uint32_t>(m_stampPos.size()), 0, static_cast<uint32_t>(m_srcRow.size()), 0};
    }
    void CloseRange(StampRange& r) const {
        r.entryEnd = static_cast<uint32_t>(m_stampPos.size());
        r.sourceEnd = static_cast<uint32_t>(m_srcRow.size());
    }
    // Replaces `kept` by the stamps made since `fresh` was opened (and
    // drops those from the lists' ends); false, with the kept range as it
    // was, when their counts differ.
    [[nodiscard]] bool ReplaceRange(const StampRange& kept, const StampRange& fresh);
    // False while another method of solving is set: a pass is then always
    // stamped whole.
    bool KeepsStamps() const { return m_override == nullptr; }
    // Stamps kept from step to step. Allocate puts the stamps of the last
    // pass aside; after BuildLinkForest, CarryStamps takes them back as the
    // present pass when the system was factorised from exactly them and the
    // unknowns are numbered as then (same untied nodes in the same order),
    // so that the step need only stamp again, range by range, the parts
    // whose stamps may have changed. False (nothing taken) otherwise; the
    // pass must then be stamped whole.
    [[nodiscard]] bool CarryStamps();
    // The right-hand-side contributions of the present pass in stamp order
    // (a range's `source` to `sourceEnd`), for a step that writes those of
    // a part whose right-hand side alone changed in place of stamping it
    // again. Solve sums them whole, so a change needs no note.
    double* SourceValues() {
        m_bValid = false;  // written from outside: summed whole again
        return m_srcVal.data();
    }
    // How many stamps so far (in this object's life) involved a tied node
    // (whose ratio and offset the stamp then read) or added an ideal link
    // in a system pass: a part whose stamps leave the count unchanged
    // depends on nothing of the link forest but the numbering.
    uint64_t GetTiedStampCount() const { return m_tiedStamps; }
    // Clear and mode 2: stamps now add branch currents to terminals.
    void BeginBranchCurrents();
    // Spreads the tied nodes' residual currents over the links; mode 3:
    // every AddIdealLink call now takes its link's current.
    void BeginLinkCurrents();
    // After the link-current pass: true when every collected link was met
    // again by the same stamp in the same order. False means the components
    // stamped differently than when the links were collected; the step must
    // then be treated as failed (the accumulators are incomplete).
    [[nodiscard]] bool EndLinkCurrents();
    // After the branch-current pass: the link currents as a link-current
    // pass over the same stamps would give them (the branch-current pass
    // keeps its link calls for this), then the answer of EndLinkCurrents.
    // Saves the step a pass over every component.
    [[nodiscard]] bool FinishCurrents();

    // --- stamps ------------------------------------------------------------

    // The worker of all stamps: a branch carrying i = G x (v[a] - v[b]) + I
    // out of node c into node d. In the branch-current pass the accumulator
    // of accA gains i and that of accB loses i (only the terminals'
    // accumulators are used; either may be null).
    void Stamp(double G, double I, unsigned a, unsigned b, unsigned c, unsigned d, TerminalRef accA, TerminalRef accB);

    // In the branch-current pass: what Stamp(G, I, a, b, a, b, accA, accB)
    // adds, for a step that computes the currents of plain branches from
    // their numbers without asking the part to stamp.
    void AddBranchCurrent(double G, double I, unsigned a, unsigned b, double* accA, double* accB) {
        if (a >= m_nodeCount || b >= m_nodeCount) return;  // not nodes of this design
        BranchCurrent(G, I, a, b, a, b, accA, accB);
    }
    void AddConductance(double G, TerminalRef t1, TerminalRef t2);
    void AddConductanceNodes(double G, unsigned p, unsigned q);
    void AddBranch(double G, double I, TerminalRef t1, TerminalRef t2, TerminalRef t3, TerminalRef t4);
    void AddBranchSensingNodes(double G, double I, unsigned p, unsigned q, TerminalRef t3, TerminalRef t4);
    void AddBranchIntoNodes(double G, double I, TerminalRef t1, TerminalRef t2, unsigned p, unsigned q);
    // value[tB] = ratio x value[tA] + offset.
    void AddIdealLink(double ratio, double offset, TerminalRef tA, TerminalRef tB);
    void AddShort(TerminalRef t1, TerminalRef t2);
    // value[t1] = value[t2] + value.
    void AddIdealSource(double value, TerminalRef t1, TerminalRef t2);
    // value[t2] = ratio x value[t1].
    void AddRatioLink(double ratio, TerminalRef t1, TerminalRef t2);

    // --- results and inspection ------------------------------------------

    int GetMode() const { return m_mode; }
    unsigned GetNodeCount() const { return m_nodeCount; }
    // Node values of the last solve, indexed by node; null before Allocate.
    const double* GetSolution() const { return m_solution.empty() ? nullptr : m_solution.data(); }
    double GetValue(unsigned node) const { return node < m_solution.size() ? m_solution[node] : 0.0; }
    // Tie of a node after BuildLinkForest: depth 0 for an untied node.
    unsigned GetDepth(unsigned node) const { return node < m_depth.size() ? m_depth[node] : 0; }
    double GetTieRatio(unsigned node) const { return node < m_ratio.size() ? m_ratio[node] : 1.0; }
    double GetTieOffset(unsigned node) const { return node < m_offset.size() ? m_offset[node] : 0.0; }
    // Number of unknowns of the system (untied nodes other than 0).
    unsigned GetUntiedCount() const { return m_untied; }
    // The collected links in list order (those not yet taken in mode 3).
    size_t GetLinkCount() const { return m_links.size() - m_taken; }
    const CIdeal& GetLink(size_t i) const { return m_links[m_taken + i]; }
    // How many times the system was factorised (a solve that reuses the last
    // factorisation does not count).
    uint64_t GetFactorisationCount() const { return m_factorisations; }
    // Rows eliminated over all factorisations (a factorisation that starts
    // at the first changed row counts only the rows from there).
    uint64_t GetRowsFactorised() const { return m_rowsFactorised; }

    // --- elimination order ------------------------------------------------

    enum class Order {
        kNodeOrder,     // the unknowns in node order, always
        kFillReducing,  // reverse Cuthill-McKee where its envelope is smaller
    };
    // Changing the setting makes the next solve analyse the pattern anew.
    void SetEliminationOrder(Order order);
    Order GetEliminationOrder() const { return m_orderSetting; }
    // The order new solvers take (kFillReducing unless set otherwise), for
    // tools that measure one order against the other.
    static void SetDefaultEliminationOrder(Order order);
    // Entries of the factor storage (each row from its first entry to the
    // last column fill-in can reach, the diagonal included) of the last
    // analysed pattern, in node order and in the order eliminated.
    size_t GetNodeOrderEnvelope() const { return m_envelopeNode; }
    size_t GetEnvelope() const { return m_rowStart.empty() || !m_factorSize ? 0 : m_rowStart[m_factorSize]; }
    // Position in elimination order of the unknown numbered k in node order
    // (the untied nodes besides the reference, in increasing node number),
    // for the last analysed pattern.
    unsigned GetEliminationPosition(unsigned k) const { return k < m_perm.size() ? m_perm[k] : k; }

    // --- independent blocks -------------------------------------------------
    //
    // The unknowns fall into blocks that share no entry of the system (the
    // connected parts of the graph of the stamps, found when the pattern is
    // analysed); a block's values follow from its own rows and right-hand
    // side alone. With block solves on, a solve after the first of a step
    // whose stamps were kept from the solve before (ranges replaced, none
    // stamped whole) factorises, substitutes and writes back only the
    // blocks whose entries or right-hand side changed, tied nodes included,
    // and tells which they were; any other solve is whole. The numbers are
    // those of a whole solve bit for bit: a block's rows take no operation
    // from another block's, and the rows skipped would repeat the same
    // operations on the same numbers. Off (the default), every solve is
    // whole and reports so.
    void SetBlockSolves(bool on);
    bool GetBlockSolves() const { return m_blockSolves; }
    // After a solve: whether it was whole (any value may have changed);
    // else the blocks it solved again, each once (none when nothing the
    // solve reads had changed).
    bool LastSolveWasWhole() const { return m_lastSolveWhole; }
    const std::vector<uint32_t>& GetLastSolveBlocks() const { return m_solvedBlocks; }
    // The blocks of the last analysed pattern, and the block a node's value
    // belongs to: an untied node's own, a tied node's root's; -1 for the
    // reference, a node tied to it, a node beyond the design and before a
    // pattern is analysed.
    unsigned GetBlockCount() const { return m_blocksValid ? m_blockCount : 0; }
    int GetBlockOfNode(unsigned node) const;
    // Changes whenever the blocks or the nodes' ties may have changed (a
    // pattern analysed, a forest built, the node count changed), so that a
    // caller that maps its parts to blocks knows when to map them again.
    uint64_t GetBlockVersion() const { return m_blockVersion; }

    // --- rank-one updates of the kept factors ----------------------------

    // Off: a change of entries always refactorises from its first row
    // (the numbers are those of plain dense elimination, bit for bit).
    // On: a rank-one change is an update of the kept factors whenever its
    // pivot allows and fewer than kMaxRankOneUpdates are pending (the
    // numbers then agree with elimination to rounding). Automatic: as On
    // where the update costs less than the refactorisation it saves, by
    // the envelope's operation counts.
    enum class RankOne { Off, On, Automatic };
    static constexpr unsigned kMaxRankOneUpdates = 8;
    // Changing the setting drops pending updates (the next solve refactorises).
    void SetRankOneUpdates(RankOne mode);
    RankOne GetRankOneUpdates() const { return m_rankOne; }
    // How many solves took a rank-one update in place of a refactorisation.
    uint64_t GetRankOneUpdateCount() const { return m_rankOneUpdates; }
    // Rank-one updates pending against the kept factors.
    unsigned GetPendingUpdates() const { return static_cast<unsigned>(m_updates.size()); }

    // --- another method of solving, for comparisons ----------------------

    // The system over the unknowns as stamped: `count` stamps at positions
    // row x size + column with their values, in stamp order, and the
    // right-hand side; a solve wants x with M x = -b.
    struct SystemView {
        unsigned size = 0;
        const uint32_t* positions = nullptr;
        const double* values = nullptr;
        size_t count = 0;
        const double* b = nullptr;
    };
    using SolveOverride = void (*)(void* context, const SystemView& system, double* x);
    // While set, every solve is done by `solve` instead of the solver's own
    // factorisation (null restores it).
    void SetSolveOverride(SolveOverride solve, void* context);

private:
    void ResetNodeArrays();
    void DistributeLinkCurrents();
    static void AddUnbounded(double current, double* accA, double* accB);
    // The branch-current pass's share of one stamp.
    void BranchCurrent(double G, double I, unsigned a, unsigned b, unsigned c, unsigned d, double* accA, double* accB) {
        const double i = G * (m_solution[a] - m_solution[b]) + I;
        if (accA) *accA += i;
        if (accB) *accB -= i;
        m_rhs[c] += i;
        m_rhs[d] -= i;
    }
    // The link-current share of one AddIdealLink call (mode 3).
    void TakeLinkCurrent(unsigned A, unsigned B, double* accA, double* accB);
    // Link-forest helpers.
    void BuildAdjacency();
    // True (with the offsets carried down the kept forest) when the links
    // collected are those the kept forest was built from.
    bool KeepLinkForest();
    // Notes the forest just built for KeepLinkForest.
    void NoteLinkForest();
    // The tied nodes by depth into m_order and m_bucket.
    void OrderByDepth();
    // Walks one tree from its start node; false when a loop had to be
    // grounded and the forest must be rebuilt.
    bool WalkTree(unsigned start, bool allowGround);
    bool MarkLoop(int level, size_t link, unsigned k, unsigned m, double offset);
    void GroundLoop(size_t link, unsigned k, unsigned m);
    unsigned OtherEnd(const CIdeal& l, unsigned k) const { return l.nodeA == k ? l.nodeB : l.nodeA; }
    double LinkOffset(const CIdeal& l) const { return l.mark == 2 ? 0.0 : l.offset; }
    void AllocationFailed();
    // System helpers.
    void PushEntry(int row, int col, double value);
    // Takes the pattern of the present stamps: the elimination order,
    // envelopes and the place of every stamp in the factor storage.
    void AnalysePattern();
    // Whether the present stamps fill exactly the positions of the last
    // analysed pattern (however many stamps fill each, in whatever order).
    bool SamePositions();
    // The envelope of the present pattern with unknown k eliminated at
    // perm[k] (null: node order) into m_rowLo and m_rowHi; answers its
    // entries.
    size_t Envelope(const uint32_t* perm);
    // Reverse Cuthill-McKee over the pattern's graph into m_rcm.
    void CuthillMcKee();
    // Factorises rows first..u-1 again from the present stamps.
    void FactoriseFrom(unsigned first);
    // Factorises again the rows of `rows` (increasing) whose factors
    // change: those whose entries changed and those that take updates from
    // such a row; answers how many.
    template <class Rows>
    unsigned RefactoriseRows(const Rows& rows);
    // The substitutions over the rows whose results can change, `forward`
    // up the rows and `back` down them; `solved(a)` after each unknown
    // computed again.
    template <class Forward, class Back, class Solved>
    void SubstituteChanged(const Forward& forward, const Back& back, Solved solved);
    // Row k of a factorisation from its stamps (the row starts again from
    // its stamps unless `summed`, when they are in place already).
    void FactoriseRow(unsigned k, bool summed);
    // The blocks of the analysed pattern (m_blockOfRow, m_blockRows).
    void FindBlocks();
    // Notes that a block's entries or right-hand side changed since the
    // last solve.
    void NoteBlock(uint32_t row) {
        const uint32_t b = m_blockOfRow[row];
        if (m_blockMarked[b]) return;
        m_blockMarked[b] = 1;
        m_dirtyBlocks.push_back(b);
    }
    // The solve of only the blocks noted since the last one; false (nothing
    // done) when it cannot be had and the solve must be whole.
    bool SolveBlocks();
    void IndexTiedNodesByBlock();
    // Drops the blocks noted since the last solve.
    void ForgetDirtyBlocks();
    // Forward from row `first` (the rows before it keep their values), then
    // back; the unknowns' values in m_x.
    void Substitute(unsigned first);
    // Forward from row `first` (rows before it keep their fwd and w),
    // then back: x with M x = -b for the factors kept in m_lu.
    void ForwardBack(unsigned first, const double* b, double* fwd, double* w, double* x) const;
    // Whether the entries noted since the last solve (m_passChanges) are
    // taken as a rank-one update of the kept factors; false leaves the
    // factors to be computed again.
    bool TryRankOneUpdate(unsigned first);
    // m_x from m_y through the pending updates.
    void ApplyUpdates();
    void DropUpdates();
    // The next solve analyses the pattern and factorises anew.
    void ForgetFactors();
    // Notes the value a stamp had at the last solve before a restamp changes it.
    void NoteChange(uint32_t stamp);
    // Operation counts of the envelope, for the automatic setting.
    void CountEnvelopeWork();

    // Node count and mode.
    unsigned m_nodeCount = 0;
    int m_mode = kLinkCurrents;

    // The ideal links in the order they were added; links before m_taken
    // have been taken by the link-current pass.
    std::vector<CIdeal> m_links;
    size_t m_taken = 0;
    bool m_linkMismatch = false;
    // The AddIdealLink calls of the branch-current pass, in call order.
    struct LinkCall {
        uint16_t a = 0;
        uint16_t b = 0;
        bool link = false;   // false: only the unbounded current of a shorted source
        bool dropA = false;  // the A end was moved to the reference
        double unbounded = 0.0;
        double* accA = nullptr;
        double* accB = nullptr;
    };
    std::vector<LinkCall> m_linkCalls;

    // Per node.
    std::vector<int32_t> m_parent;  // parent link index, -1 for none
    std::vector<uint16_t> m_depth;
    std::vector<double> m_offset;
    std::vector<double> m_ratio;
    std::vector<uint16_t> m_root;
    std::vector<int32_t> m_index;   // position among the unknowns, -1 for node 0 and tied nodes
    std::vector<double> m_rhs;      // per-node currents in the branch-current pass
    std::vector<double> m_solution;

    // Link adjacency (links touching each node, in list order) and walk state.
    std::vector<uint32_t> m_adjStart;
    std::vector<uint32_t> m_adj;
    std::vector<uint32_t> m_posInA;  // position of each link in its A end's list
    std::vector<uint32_t> m_posInB;
    std::vector<uint32_t> m_scan;    // per node: next position to examine
    std::vector<uint32_t> m_order;   // nodes sorted by depth (link currents)
    std::vector<uint32_t> m_bucket;  // per depth: first position in m_order
    unsigned m_maxDepth = 0;         // of the tied nodes in m_order
    bool m_orderValid = false;       // m_order and m_bucket follow the forest

    // The forest kept from step to step: the ends of every link it was
    // built from, and whether it may be kept (it closed no loop, so its
    // shape follows the ends alone). m_order then lists its tied nodes
    // with every parent before its children.
    struct ForestLink {
        uint16_t a = 0;
        uint16_t b = 0;
    };
    std::vector<ForestLink> m_forestLinks;
    bool m_forestKept = false;
    uint64_t m_forestBuilds = 0;


    // The system over the unknowns.
    unsigned m_untied = 0;
    std::vector<uint32_t> m_stampPos;   // row * untied + column, in stamp order
    std::vector<double> m_stampVal;
    std::vector<uint32_t> m_nodeOf;     // node of each unknown (node order)
    // Elimination order of the analysed pattern: the position of each
    // unknown, and the node eliminated at each position.
    Order m_orderSetting = Order::kFillReducing;
    std::vector<uint32_t> m_perm;
    std::vector<uint32_t> m_posNode;
    size_t m_envelopeNode = 0;
    // Scratch of the ordering: the pattern's graph, the order found.
    std::vector<uint32_t> m_adjRow;
    std::vector<uint32_t> m_adjCol;
    std::vector<uint32_t> m_rcm;
    std::vector<uint32_t> m_level;
    std::vector<int32_t> m_srcRow;      // right-hand-side contributions in stamp order
    std::vector<double> m_srcVal;
    std::vector<double> m_b;            // right-hand side of the unknowns, summed by Solve
    // Between passes whose stamps are kept and replaced range by range, m_b
    // holds the sums of the last solve (m_bValid) and only the rows whose
    // contributions a restamp changed (m_bRows) are summed again, over the
    // contributions by row in stamp order (m_srcByRow, valid while the
    // rows of the contributions stay).
    bool m_bValid = false;
    bool m_srcLayoutValid = false;
    std::vector<uint8_t> m_bRowMarked;
    std::vector<uint32_t> m_bRows;
    std::vector<uint32_t> m_srcByRowStart;
    std::vector<uint32_t> m_srcByRow;
    void SumRightHandSide();
    // The factorisation: the pattern and values it was built from, the
    // row of each stamp and its place in the factor storage.
    bool m_factorValid = false;
    unsigned m_factorSize = 0;
    std::vector<uint32_t> m_factorPos;
    std::vector<double> m_factorVal;
    std::vector<uint32_t> m_stampRow;
    std::vector<uint32_t> m_stampSlot;
    std::vector<uint32_t> m_byRow;      // the stamps ordered by row, in stamp order within a row
    std::vector<uint32_t> m_byRowStart; // where each row's stamps begin in m_byRow
    // Set by a solve when the stamps are kept for the next pass: ReplaceRange
    // then notes which factor entries change (the first row whose entries
    // changed, or that the pattern changed), and the next solve need not
    // compare every stamp.
    bool m_kept = false;
    bool m_keptPatternChanged = false;
    unsigned m_keptFirstRow = 0;  // reset by every solve of the factorisation
    std::vector<uint32_t> m_rowLo;      // first column of each row's envelope
    std::vector<uint32_t> m_rowHi;      // last column of each row's envelope
    std::vector<size_t> m_rowStart;     // where row k's column lo[k] is kept
    std::vector<double> m_lu;           // eliminated rows, over their envelopes
    // Per row: its entries changed since it was factorised; it was
    // factorised since the last substitution; its unknown's forward result
    // changed in the substitution under way.
    std::vector<uint8_t> m_rowChanged;
    std::vector<uint8_t> m_rowDirty;
    std::vector<uint8_t> m_xChanged;
    bool m_xPlain = true;  // m_x holds the last substitution's unknowns, uncorrected
    std::vector<double> m_norm;         // each row's entries right of the pivot over the pivot
    // The stamps of the last pass of the step before, put aside by
    // Allocate, and whether the factorisation was made from them.
    std::vector<uint32_t> m_carryPos;
    std::vector<double> m_carryVal;
    std::vector<int32_t> m_carrySrcRow;
    std::vector<double> m_carrySrcVal;
    bool m_carryKept = false;
    // The unknowns' nodes as numbered by the last BuildLinkForest, and
    // whether the one before numbered them the same.
    std::vector<uint32_t> m_lastNodeOf;
    bool m_numberingSame = false;
    uint64_t m_tiedStamps = 0;
    // Substitution: the right-hand side it was last done for, the forward
    // results and the unknowns' values.
    bool m_substValid = false;
    std::vector<double> m_lastB;
    std::vector<double> m_fwd;
    std::vector<double> m_fwdW;
    std::vector<double> m_x;
    uint64_t m_rowsFactorised = 0;
    // The positions the stamps of the last analysis filled: each one's
    // slot of the factor storage marked with m_positionsGeneration (valid
    // while m_positionsValid), and how many there were.
    bool m_positionsValid = false;
    uint32_t m_markGeneration = 0;
    uint32_t m_positionsGeneration = 0;
    size_t m_positions = 0;
    std::vector<uint32_t> m_slotMark;
    // Independent blocks of the analysed pattern: the block of each row
    // in elimination order, each block's rows in increasing order (from
    // m_blockRowStart[b]), the blocks noted as changed since the last
    // solve, and each block's tied nodes (from m_blockTiedStart[b], built
    // when first needed after a forest or pattern changed).
    bool m_blockSolves = false;
    bool m_blocksValid = false;
    unsigned m_blockCount = 0;
    std::vector<uint32_t> m_blockOfRow;
    std::vector<uint32_t> m_blockRowStart;
    std::vector<uint32_t> m_blockRows;
    std::vector<uint8_t> m_blockMarked;
    std::vector<uint32_t> m_dirtyBlocks;
    bool m_blockTiedValid = false;
    std::vector<uint32_t> m_blockTiedStart;
    std::vector<uint32_t> m_blockTied;
    std::vector<uint32_t> m_scratch;
    // Set when the next solve must be whole: every node's value written
    // (the node values were emptied, or the forest's offsets may have
    // moved) or the factors are to be had anew.
    bool m_wholeSolveDue = true;
    bool m_lastSolveWhole = true;
    std::vector<uint32_t> m_solvedBlocks;
    uint64_t m_blockVersion = 0;
    SolveOverride m_override = nullptr;
    void* m_overrideContext = nullptr;
    uint64_t m_factorisations = 0;

    // Rank-one updates. The stamps whose values a restamp changed since
    // the last solve, with the value each had then (at most
    // kMaxPassChanges; more is no rank-one change).
    static constexpr unsigned kMaxPassChanges = 16;
    // Rows or columns that one rank-one change may touch (a branch between
    // two tied nodes touches at most two of each).
    static constexpr unsigned kRankOneSpan = 4;
    struct StampChange {
        uint32_t stamp = 0;
        double was = 0.0;
    };
    std::vector<StampChange> m_passChanges;
    bool m_passOverflow = false;
    struct Update {
        unsigned count = 0;  // entries of v
        uint32_t col[kRankOneSpan] = {};
        double v[kRankOneSpan] = {};
        double sigma = 1.0;  // 1 + v^T zhat
    };
    RankOne m_rankOne = RankOne::Off;
    std::vector<Update> m_updates;   // pending, in the order they were made
    std::vector<double> m_zhat;      // per update: the factors' inverse before it, applied to its u
    std::vector<double> m_y;         // the kept factors' solution for the present right-hand side
    bool m_yValid = false;
    std::vector<double> m_uRhs;      // a change's u over the unknowns (zero outside a solve of it)
    std::vector<double> m_zFwd;
    std::vector<double> m_zW;
    unsigned m_updateFirstRow = 0;   // first row changed since the factorisation
    uint64_t m_rankOneUpdates = 0;
    // Per row, summed from that row to the last: the operations of a
    // refactorisation and of a forward substitution; and those of a back
    // substitution in all.
    std::vector<uint64_t> m_factorWork;
    std::vector<uint64_t> m_forwardWork;
    uint64_t m_backWork = 0;
};
