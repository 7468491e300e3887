// Wires: straight segments of the connections between terminals.
//
// Segments are joined end to end into nets; every segment of a net carries
// the net's solver node number. All segment ends that meet at one point are
// chained in a ring through their links at that point: each end's link
// names the next segment of the ring. Two joined ends name each other; three
// or more form a junction; a lone end has no link; a terminal's near end
// (terminals are segments too, core/terminal.h) names the terminal itself.
//
// The orientation field holds the segment's direction code:
//   0  vertical (or a diagonal falling to the right), electrical kinds
//   1  horizontal
//   16 vertical or a 45-degree diagonal rising to the right, kinds 1 and 2
//   18 as 16 for the end points
// The bounds are the segment's rectangle, one unit wide or high for
// straight segments (right and bottom exclusive); a rising diagonal covers
// its bounding box. Start point (left, top), end point (right-1, bottom-1);
// for 16 and 18 start (left, bottom-1), end (right-1, top).
//
// Kinds: 0 electrical, 1 rotation link, 2 linear link, 3, 4 and 5 further
// kinds; ends may join when their kinds are equal or both are among 0, 4, 5.
//
// Links are not owned. A wire keeps its neighbours only as long as they
// live (a neighbour's destruction clears the link), so a one-sided link from
// a damaged file cannot leave a dangling pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/part.h"

class CCrossOver;
class CWire;

// Where a path being drawn meets an end or the inside of another part (or,
// without a wire, a bend of the path).
struct CWireBend {
    CWireBend(CWire* w = nullptr, int px = 0, int py = 0) : wire(w), x(px), y(py) {}
    virtual ~CWireBend() = default;
    CWireBend(const CWireBend&) = default;
    CWireBend& operator=(const CWireBend&) = default;
    bool operator==(const CWireBend& o) const { return wire == o.wire && x == o.x && y == o.y; }
    CWire* wire;
    int x;
    int y;
};

// The process-wide state of the wire being drawn (one at a time); part of
// the core context. The start side lives in CoreContext::wireDrawStartSide.
struct CWireDrawState {
    CWire* wire = nullptr;     // the segment the path continues from
    CWire* clicked = nullptr;  // the wire or terminal the drawing began on
    CWire* target = nullptr;   // what the last leg tested ends on
    CPoint start, current, bend;
    int firstLeg = 1;
    int secondLeg = 1;
    int valid = 0;
    int level = 2;             // connection level at the end of the last leg
    std::vector<CWireBend> bends;
    std::vector<CWireBend> previousBends;
    bool finished = false;     // a release ended the last drag
    bool finishRequested = false;  // the view ends the drawing on release
};

// The node values of the last solve, as wires and terminals read them.
struct NodeSolution {
    const double* values = nullptr;
    size_t count = 0;
    // 0 for a node beyond the solution.
    double At(unsigned node) const { return node < count && values ? values[node] : 0.0; }
};

// Wire kinds.
enum WireKind : int {
    kWireElectrical = 0,
    kWireRotation = 1,
    kWireLinear = 2,
    kWireKind3 = 3,
    kWireKind4 = 4,
    kWireKind5 = 5,
};

// Direction codes of plain segments.
enum WireDirection : int {
    kWireVertical = 0,
    kWireHorizontal = 1,
    kWireRising = 16,
    kWireRising18 = 18,
};

// Answers of CanConnect.
enum ConnectAnswer : int { kConnectRefused = 0, kConnectJunction = 1, kConnectFreeEnd = 2 };

// Bubble codes of Describe (the view picks the bubble's arrow from them).
enum WireBubble : int {
    kBubbleNoCurrent = 13,
    kBubbleRight = 10,
    kBubbleLeft = 12,
    kBubbleDown = 11,
    kBubbleUp = 9,
};

class CWire : public CPart {
public:
    DECLARE_SERIAL(CWire)

    CWire();
    // A zero-length segment at the point.
    CWire(CPoint point, int node, int kind);
    ~CWire() override;

    // --- What CWire adds after the part interface. ---
    // The net value and the current through the segment: the value of the
    // net's node and the total current taken by the components beyond the
    // end point (electrical kinds), or the first non-zero value and current
    // met (other kinds). Call with from = null; a walk never visits a
    // segment twice, so a damaged ring cannot make it loop.
    struct GatherWalk;
    virtual bool GatherNetValues(double& value, double& current, CWire* from, CWire* from2,
                                 const NodeSolution& solution, GatherWalk* walk = nullptr);

    // --- Part operations. ---
    void Serialize(CArchive& ar) override;
    void SerializeLinks(CArchive& ar) override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    uint32_t GetProbeQuantities(int x, int y) override;
    // A segment knows no design of its own: this answers from no solution
    // (the node value 0); a probe reads the net in its design through
    // GetProbeValueIn.
    double GetProbeValue(uint32_t quantity, int x, int y) override;
    // Quantity 1 (value) or 2 (current) of the net as the last solve of
    // `design` left it: the value is the solution at the net's node, the
    // current the total taken beyond the segment's end.
    double GetProbeValueIn(CCircuit* design, uint32_t quantity);
    bool AcceptsProbeAt(int x, int y) override;
    int CanConnect(CPoint point, CCircuit* circuit, int otherKind, CPart* other) override;
    bool IsWire() override;
    bool HasEndAt(CPoint point) override;
    void DetachConnections(CCircuit* circuit) override;
    void RenumberNode(int from, int to) override;
    void RemapNodes(const std::vector<uint16_t>& to) override;
    void NumberNodes(int first, int& counter) override;
    void ClearNodeNumbers() override;
    bool IsEditablePart() override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    bool ContainsPoint(CPoint point) override;
    bool IntersectsRect(int left, int top, int right, int bottom) override;
    bool TouchesWire(CPart* wire, CCircuit* circuit, CPart* block) override;
    void SetEndMark(int on, CPoint point) override;
    void Draw(uint32_t drawFlags) override;

    // --- Drawing a wire with the mouse (wire_draw.cpp). ---
    // Starts a path at the snapped point when this part may connect
    // there; answers 1 when it started, 0 when refused (another path is
    // being drawn, or the design is locked).
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    void OnMouseDrag(CCircuit* circuit, int x, int y) override;
    // Turns the path into segments; answers 3 while the drawing goes on
    // from the release point, 7 when it ended (1 after a drop).
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    int DragHandle(int first, int dx, int dy, CCircuit* circuit, int last) override;
    // A moved segment may land where it touches no component, lies inside
    // the page (half a grid unit in) and meets no wire end, no terminal
    // that only takes a junction and nothing at its own ends.
    bool CanDropHere(CCircuit* circuit) override;
    // The segment lands: cross-over markers where it crosses the inside of
    // another wire, terminals of other nets on it joined.
    void Drop(CCircuit* circuit) override;
    void DragTo(CCircuit* circuit, int x, int y, bool erase);
    bool RouteCheck(CPoint from, CPoint to, CCircuit* circuit);
    static void ComputeBendPoint(int kind);
    void AddSegment(CPoint from, CPoint to, CCircuit* circuit);
    int AbortDrawing(CCircuit* circuit);
    // Whether the wire being drawn (if any) lies in the design.
    static bool DrawnIn(const CCircuit* circuit);
    static void DrawRubberBand();
    static bool IsNodeInDrag(int node);
    static bool AddBendRecord(CWire* wire, CPoint point);
    static void CommitBends(bool keep);
    static bool BendsChanged();
    static void ClearStaleJunctions();
    static void ApplyJunctionMarks(bool force);
    // Takes the dots off every wire the current or previous records name.
    static void ClearJoinMarks();
    static void SetDrawCursor(bool valid);

    // --- Geometry. ---
    CPoint GetStartPoint() const;
    CPoint GetEndPoint() const;
    void SetStartPoint(int x, int y);
    void SetEndPoint(int x, int y);
    // Sets the segment from an anchor, whose link it keeps, to another
    // point, whose end is left free. Plain segments take their direction
    // code from the two points.
    void SetEnds(CPoint anchor, CPoint other);
    int DirectionCode(CPoint p, CPoint q) const;
    int PerpendicularCode() const;
    CPoint GetOtherEnd(CPoint point) const;
    bool IsHorizontal() const { return orientation == kWireHorizontal; }
    // Whether the segment alone (not its children) meets the rectangle.
    bool SegmentIntersects(const CRect& rect) const;

    // --- Links and nets. ---
    CWire* GetStartLink() const { return startLink_; }
    CWire* GetEndLink() const { return endLink_; }
    void SetStartLink(CWire* wire);
    void SetEndLink(CWire* wire);
    // The link at an end point (the start link for a zero-length segment);
    // null for a point that is no end.
    CWire* LinkAt(CPoint point) const;
    void SetLinkAt(CPoint point, CWire* wire);
    // The member of the ring at the point whose link there names this
    // segment, or null.
    CWire* FindRingPredecessor(CPoint point) const;

    // Gives node n to this segment and every segment and terminal joined to
    // it by links.
    void SetNetNode(int n);
    // Joins this segment and W at a free end point P of W, merging the nets
    // (the number given up is released, so numbers stay dense) and splitting
    // this segment when P lies inside it. Segments that end up collinear
    // and joined end to end are merged: W may be deleted then. Answers false
    // (and changes nothing) when W has no free end.
    bool JoinTo(CWire* other, CCircuit* circuit);
    // Takes over the neighbour N when the two name each other, neither is a
    // terminal, they lie on one line and N is one of the design's wires; N
    // is removed from the design and deleted. Answers whether it merged.
    bool MergeCollinear(CWire* neighbour, CCircuit* circuit);
    // Makes M's link that names `old` name `replacement` (see the rings
    // above).
    static void ReplaceLink(CWire* member, CWire* old, CWire* replacement);
    // Cross-over markers at the grid points strictly between the ends where
    // another wire of the design crosses this one.
    void CreateCrossOvers(CPoint start, CPoint end, CCircuit* circuit);
    // The cross-over markers among the children.
    std::vector<CCrossOver*> CrossOvers() const;
    // Draws the junction dot when the junction flag is set; answers the flag.
    int DrawJunction();

    // --- Fields. ---
    int32_t junction = 0;
    int32_t dotX = 0;
    int32_t dotY = 0;
    int32_t kind = kWireElectrical;
    uint16_t node = 0;

    // Where a walk along the links went already.
    struct GatherWalk {
        std::unordered_set<const CWire*> visited;
        // False when the segment was visited before.
        bool Visit(const CWire* w) { return visited.insert(w).second; }
    };

    // The node values that probes and information bubbles read, installed
    // by the design's run control; empty without a run.
    static NodeSolution (*currentSolution)(CCircuit* circuit);

protected:
    void ForgetPart(CPart* gone) override;
    // Whether the point is one of the two end points.
    bool IsEndPoint(CPoint point) const { return point == GetStartPoint() || point == GetEndPoint(); }
    // The current of the solve in the segment, for the electrical kinds.
    double GatheredValue(CCircuit* circuit, double* current);
    // Takes the run of plain segments that starts beyond the given end out
    // of the design, up to the nearest terminal or junction (the segments go
    // to `doomed`); answers what remains there holding the net (a junction
    // member or a terminal), or null.
    CWire* DetachRunBeyond(bool atStart, CCircuit* circuit, GatherWalk& seen, std::vector<CWire*>& doomed);

private:
    CWire* startLink_ = nullptr;
    CWire* endLink_ = nullptr;
};

bool IsElectricalWireKind(int kind);
// The direction code as files before version 4 stored it (the inverse of
// ConvertOldWireDirection).
int OldWireDirection(int code);
// Whether ends of the two kinds may join.
bool WireKindsMayJoin(int a, int b);

// The marker drawn where two wires cross without joining; one on each wire,
// partners of each other.
class CCrossOver : public CPart {
public:
    DECLARE_SERIAL(CCrossOver)

    CCrossOver() = default;
    // Makes the pair at (x, y): this marker goes to `wire`, its partner to
    // `other`.
    CCrossOver(int x, int y, CWire* wire, CWire* other);
    ~CCrossOver() override;

    void Serialize(CArchive& ar) override;
    void SerializeLinks(CArchive& ar) override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    bool HasEndAt(CPoint point) override;
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    void Draw(uint32_t drawFlags) override;

    void UpdateStyle();
    // Leaves its wire and joins another.
    void MoveToWire(CWire* wire);
    CWire* GetWire() const { return wire_; }
    CCrossOver* GetPartner() const { return partner_; }
    void SetWire(CWire* wire);
    void SetPartner(CCrossOver* partner);

    static constexpr uint16_t kHidden = 0xFFFF;
    uint16_t style = 0;

    // After loading, a marker knows the wire it is a child of and finds its
    // partner again as the unpaired marker at the same place on another
    // wire of the design.
    static void PairAfterLoad(CCircuit* circuit);
    bool pairingDone = false;  // PairAfterLoad has seen the marker

protected:
    void ForgetPart(CPart* gone) override;

private:
    CWire* wire_ = nullptr;
    CCrossOver* partner_ = nullptr;
};
