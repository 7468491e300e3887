// Terminals: the connection points of components.
//
// A terminal is a short straight segment that starts on the edge of its
// component's picture and points outwards; being a wire segment, it takes
// part in the wire network like one. Its orientation field holds the side it
// sits on (0 top, 1 right, 2 bottom, 3 left). The near end (at the part)
// links to the terminal itself, the far end to what is joined there. After
// each accepted step it holds its node's value and the current that flowed
// into the component through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/wire.h"

class CComponent;
class CDummyPart;

// Marker codes of a terminal's indicator.
enum TerminalMarker : int {
    kMarkerPositive = 0,
    kMarkerPositiveBeyond = 1,
    kMarkerNegative = 2,
    kMarkerNegativeBeyond = 3,
    kMarkerFixedPicture = 7,
    kMarkerPlain = 8,
    kMarkerNone = 9,
};

class CTerminal;

// The results of the terminals a compiled step reads itself, in flat
// arrays: the accepted node values by node, and per terminal (its slot) the
// node it was compiled with, the current that flowed into its component
// and the accumulator the current pass adds to. A terminal bound to a slot
// answers from these, so an accepted step writes no terminal object but
// those whose display state changes. The step binds its terminals when it
// is compiled and releases them (their results written back into them)
// when it is compiled again or goes; a terminal that goes first empties
// its slot.
struct TerminalResults {
    std::vector<double> nodeValues;
    std::vector<uint16_t> nodes;
    std::vector<double> currents;
    std::vector<double> accumulators;
    std::vector<CTerminal*> terminals;
    // Until the first step is accepted, a terminal answers the value it
    // had when it was bound.
    bool accepted = false;
    // A bound terminal left its slot (a value written from outside, or the
    // terminal went): the step must be compiled again.
    bool stale = false;

    TerminalResults() = default;
    TerminalResults(const TerminalResults&) = delete;
    TerminalResults& operator=(const TerminalResults&) = delete;
    ~TerminalResults() { ReleaseAll(); }

    // Binds the terminals to slots 0, 1, ... in their order (each released
    // first from where it was bound); nodes count at least `nodeCount`.
    void Bind(const std::vector<CTerminal*>& bound, size_t nodeCount);
    // Writes every bound terminal's results back into it and lets it go.
    void ReleaseAll();
    // The accepted node values: the solution's, 0 beyond it.
    void AcceptValues(const double* values, size_t count);
};

// Current direction codes.
enum TerminalDirection : int {
    kDirectionNone = 0,
    kDirectionIncreasing = 1,
    kDirectionDecreasing = 2,
    kDirectionEditing = 3,
};

// Logic level codes.
enum TerminalLogic : int { kLogicLow = 4, kLogicBetween = 5, kLogicHigh = 6 };

// Redraw flags answered by AcceptResult.
enum TerminalRedraw : uint32_t {
    kRedrawDraw = 0x1,
    kRedrawErase = 0x2,
    kRedrawIndicator = 0x4,
    kRedrawArrow = 0x8,
    kRedrawErasePartner = 0x10,
    kRedrawDrawPartner = 0x20,
};

class CTerminal : public CWire {
public:
    DECLARE_SERIAL(CTerminal)

    // A terminal as loading creates it.
    CTerminal();
    // A terminal on a side of its part: the near end at the point, the far
    // end the terminal's length outwards; with a click area.
    static CTerminal* CreateAt(int side, CPoint nearPoint, int node, int kind, int ownerTag);
    ~CTerminal() override;

    // Length from near to far end by wire kind.
    static int LengthOfKind(int kind);
    int GetLength() const { return LengthOfKind(kind); }

    // --- What CTerminal adds after the wire interface. ---
    virtual void SetMarkerStyle(bool on);
    virtual uint32_t AcceptResult(const NodeSolution& solution, bool ownerDestroyed, uint32_t drawFlags, double low,
                                  double high);
    // What AcceptResult does to the display state (direction, indicator,
    // destroyed owner) and answers, for a terminal of exactly this class
    // bound to a step that has accepted its values, whose owner is whole:
    // from the step's arrays.
    uint32_t AcceptBound(double low, double high);
    virtual void RedrawParts(uint32_t redrawFlags, uint32_t drawFlags);
    virtual bool UpdateIndicator(double low, double high);
    virtual void CreateClickArea(int flags);
    virtual void DrawCurrentArrow(uint32_t drawFlags);
    virtual void DrawIndicator(int previousCode, int previousLevel, uint32_t drawFlags);

    // --- Wire and part operations. ---
    bool GatherNetValues(double& value, double& current, CWire* from, CWire* from2, const NodeSolution& solution,
                         GatherWalk* walk = nullptr) override;
    bool IsTerminal() override;
    bool IsEditablePart() override;
    bool HasEndAt(CPoint point) override;
    void DetachConnections(CCircuit* circuit) override;
    void Erase() override;
    void OnCircuitEdited() override;
    void OnEditSuspendToggled() override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    void ReplaceConnection(CPart* oldPart, CPart* newPart) override;
    int ApplyRotation(int newOrientation, int oldOrientation, int result, int ignored, CFloatPoint centre, int ignored2,
                      int ignored3) override;
    void Draw(uint32_t drawFlags) override;
    void Serialize(CArchive& ar) override;

    // --- Not virtual. ---
    CPoint GetNearEnd() const;
    CPoint GetFarEnd() const;
    int GetSide() const { return orientation; }
    // Whether the far end is the segment's end point (right, bottom, and
    // the shaft stubs that rise to the right from a top or right edge),
    // else its start point.
    bool FarEndIsEnd() const { return orientation == 1 || orientation == 2 || orientation == kWireRising; }
    // The link at the far end (what the terminal is joined to).
    CWire* GetFarLink() const;
    // Joined at both ends: the near end to itself, the far end to a wire or
    // terminal. Only such terminals count for a component's ratings.
    bool IsConnected() const;
    bool UpdateCurrentDirection();
    // Moving a wired part keeps its wires: before the part is lifted, the
    // terminal hands its place at its far end to a wire of no length (the
    // stub, answered; none when nothing is joined there) and lets go of
    // the net; once the part has landed, LeadStubTo draws the stub out to
    // the far end's new place (straight, or in two legs as a wire is drawn)
    // and joins it there. A part put back where it was takes its place in
    // the net again and the stub goes.
    CWire* HandOverToStub(CCircuit* circuit);
    void LeadStubTo(CWire* stub, CCircuit* circuit);
    // A stub that no terminal takes again (its part was built anew without
    // that terminal) leaves the net: the wires that met there end free.
    static void DropStub(CWire* stub, CCircuit* circuit);
    CTerminal* GetDisplayPartner();
    // The far end relative to the owner's reference point, turned back by
    // the owner's orientation (independent of how the owner is turned).
    CPoint GetOwnerRelativePoint(CCircuit* circuit);
    // Places the terminal: near end at the point, the far end by its length
    // outwards from its side, joined to `farLink` (or free).
    void PlaceAt(CPoint nearPoint, CWire* farLink);
    // Leaves the ring at the far end; when something stays joined there it
    // keeps the net's number and the terminal takes a new one.
    void Disconnect(CCircuit* circuit);
    // Re-places the click area over the terminal.
    void PlaceClickArea();
    CDummyPart* GetClickArea() const;

    // The node's value after the last accepted step, and the current that
    // flowed into the component through the terminal in it. Every reader
    // goes through these; a write goes through the setters. A terminal
    // bound to a compiled step answers from its arrays; a value written
    // from outside takes it out of them (the step is compiled again).
    double Value() const {
        return results_ && results_->accepted ? results_->nodeValues[results_->nodes[slot_]] : value_;
    }
    double Current() const { return results_ ? results_->currents[slot_] : current_; }
    void SetValue(double v) {
        if (results_) Release();
        value_ = v;
    }
    void SetCurrent(double i) { (results_ ? results_->currents[slot_] : current_) = i; }
    bool IsBound() const { return results_ != nullptr; }

    // The solver's view of a terminal.
    unsigned GetNode() const { return node; }
    double& CurrentAccumulator() { return *accumulatorAt_; }

    CComponent* GetOwner() const { return owner_; }
    void SetOwner(CComponent* owner);
    CWire* GetPendingPartner() const { return pendingPartner_; }
    void SetPendingPartner(CWire* partner);

    // --- Fields. ---
    int32_t markerCode = kMarkerPlain;
    int32_t ownerDestroyed = 0;
    // Read through CurrentAccumulator(), which answers the slot's while
    // the terminal is bound.
    double accumulator = 0.0;
    int32_t direction = kDirectionNone;
    int32_t logicLevel = kLogicLow;
    uint16_t level = 0;
    uint16_t previousLevel = 0;
    int32_t previousMarkerCode = kMarkerPlain;
    int32_t ownerTag = 0;

protected:
    void ForgetPart(CPart* gone) override;

private:
    friend struct TerminalResults;
    // Writes the slot's results back and leaves it.
    void Release();

    double value_ = 0.0;
    double current_ = 0.0;
    TerminalResults* results_ = nullptr;  // the step's arrays while bound; not owned
    uint32_t slot_ = 0;
    // The accumulator the current pass adds to: the slot's while bound.
    double* accumulatorAt_ = &accumulator;
    CComponent* owner_ = nullptr;     // the component whose child this is; not owned
    CWire* pendingPartner_ = nullptr;  // joined at the far end when the owner is dropped
};

// The terminal of a control-block rail; the inner one (on the inside of
// the block) refuses every connection.
class CCBRailTerminal : public CTerminal {
public:
    DECLARE_SERIAL(CCBRailTerminal)

    int CanConnect(CPoint point, CCircuit* circuit, int otherKind, CPart* other) override;
    bool HasInfoAt(int x, int y) override;
    void DrawCurrentArrow(uint32_t drawFlags) override;
    void Draw(uint32_t drawFlags) override;
    void Serialize(CArchive& ar) override;

    uint16_t inner = 0;
};

// A named terminal on the outline of a control block.
class CCtrlBlockTerminal : public CTerminal {
public:
    DECLARE_SERIAL(CCtrlBlockTerminal)

    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void Serialize(CArchive& ar) override;

    std::string name;
    int32_t tag = 0;
};

// The one terminal whose node is always the reference node 0; components
// pass it to the stamp operations wherever something goes to ground.
CTerminal* GroundTerminal();
