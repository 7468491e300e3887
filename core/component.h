// The component base: every electrical and mechanical component on a
// design sheet is a CComponent. It owns its terminals (children found from
// the marks of its picture), shares its class's picture set, carries four
// ratings, a component number and the power it dissipates, and adds the
// operations through which a simulation step drives it: numbering internal
// nodes, preparing, stamping into the network solver, reporting state
// changes, reading results and checking ratings. A component whose ratings
// are exceeded gets a destroyed-part marker (core/explode.h) as its first
// child and takes no further part in the simulation until it is replaced.
//
// Terminal placement, orientation, turning, flipping and dropping are in
// component_layout.cpp.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/part.h"
#include "core/wire.h"

class CMatrix;
class CState;
class CTerminal;
class CVisual;
struct SpiceNetlist;

// "Unrated": a rating that is never exceeded.
constexpr double kUnrated = 1e24;

// Property pages a component chooses.
enum ComponentPropertyPage : int {
    kPageValueAndRotation = 506,
    kPageRotation = 507,
    kPageLocksOnly = 508,
    kPageValueOnly = 509,
};

// Destroyed-part messages of the base rating check.
enum RatingMessage : int {
    kMsgPeakVoltage = 10,
    kMsgPeakCurrent = 11,
    kMsgPower = 12,
    kMsgPeakReverseVoltage = 13,
    kMsgAboveSupply = 64,
    kMsgBelowSupply = 65,
    kMsgSupplyReversed = 66,
    kMsgSupplyVoltage = 67,
};

class CComponent : public CPartCircuit {
public:
    DECLARE_SERIAL(CComponent)

    CComponent();
    ~CComponent() override;

    // --- Operations CComponent adds after the part interface, in slot order. ---
    // Takes the numbers of internal nodes from the counter and advances it.
    virtual void CountInternalNodes(uint16_t* counter);
    virtual void PrepareStep();
    virtual void Stamp(CMatrix& matrix);
    // The earliest state change of the component's models: when it comes
    // before `fraction`, the component goes to `earliest` and `fraction`
    // takes its value.
    // Offers each piecewise-linear model the input the solution gives it;
    // a model that left its segment before `fraction` becomes `earliest`.
    virtual void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution);
    // After an accepted step: the rating check and the power.
    virtual void AfterSolve();
    virtual void LoadRatings(int stringId);
    virtual void ResetState();
    virtual void ResetDisplayState();
    virtual void ReadTerminalResults(const NodeSolution& solution);
    virtual int GetElementKind();
    virtual CTerminal* GetSecondTerminal();
    virtual CTerminal* GetFirstTerminal();
    // Kind 7 (logic fed from the design's supply): the supply voltages, 1.
    virtual int GetSupplyVoltage(double& positive, double& negative);
    virtual void StopSound();
    virtual void OnSoundEvent(int code);
    virtual int GetRequiredSampleRate(double& rate);
    virtual int ReservedQuery();
    // Takes the terminals away: what was joined to them lets go, their node
    // numbers go back to the design. Other children stay.
    virtual void DeleteTerminals();
    // Property bar buttons: 0 anticlockwise, 1 clockwise.
    virtual void RotateByStep(int direction);
    // 0 flips vertically, 1 horizontally.
    virtual void FlipByAxis(int axis);
    virtual std::string& GetTypeName(std::string& out);
    virtual std::string& GetXmlClassName(std::string& out);
    // Makes the terminals from the marks of the upright picture.
    virtual void CreateTerminals(int kind);
    virtual CTerminal* AddTerminal(int side, int x, int y, int kind, int ownerTag);
    virtual void PaintImage(uint32_t drawFlags);
    // Turns every terminal about the centre to the new orientation and
    // rebuilds the bounds; the terminal that ends on each side goes to
    // `perSide` (null where none).
    virtual void LayoutTerminals(int newOrientation, CFloatPoint centre, CCircuit* circuit, CTerminal* perSide[4]);
    // The point a turn goes about: the centre of the rectangle the terminals
    // span (the bounds without the drawing nudge of the orientation), its
    // left and top made even. Subclasses that turn themselves use it too.
    CFloatPoint GetTurnCentre() const;
    virtual CPart* GetValueChild();
    virtual CPart* GetSliderChild();
    // The component's SPICE card (export/spice_netlist.h); by default the
    // card the class-name table gives, possibly nothing. No line break.
    virtual void WriteSpiceCard(std::ostream& out, SpiceNetlist& netlist);
    // The "PARAMS:" pairs of the component's subcircuit card ("V=9 RI=1"):
    // its value and present state as its subcircuit declares them. Empty
    // for none.
    virtual std::string GetSpiceParams();
    // True when, within one step, the component's stamps in the system pass
    // change only when one of the models it offers from FindNextEvent
    // switches: its Stamp then reads nothing but its own state (set in
    // PrepareStep and by its models' switches) and has no effect besides
    // the stamps. The step then stamps it again only after such a switch.
    // False (the default) stamps it in every pass.
    virtual bool StampsFollowOwnSwitches() { return false; }
    // Non-null when the component's system stamps depend on nothing but
    // the number this points to and its terminals' node numbers (no state,
    // no time, no solution) and its Stamp has no effect besides them. The
    // step then keeps its stamps from step to step while that number keeps
    // its bits, its terminals their nodes, the design its version and the
    // solver its numbering, and while they involve no tied node. The
    // number must live as long as the component's child chain is unchanged.
    virtual const double* KeptStampInput() { return nullptr; }
    // The step operations of the class that do nothing, as StepTrait bits,
    // so that the step need not call them. The answer depends on the class
    // alone (the step asks once while the design stays the same); a
    // subclass that does more than its base answers for itself.
    enum StepTrait : uint32_t {
        kStepNoPrepare = 1,  // PrepareStep does nothing
        kStepNoLinks = 2,    // Stamp adds no ideal link and does nothing but stamp
        kStepNoEvents = 4,   // FindNextEvent does nothing
        // ReadTerminalResults and AfterSolve are the base ones (the rating
        // check reads the part alone), so the step may check the ratings
        // right after the part has read its results.
        kStepPlainAccept = 8,
        // ReadTerminalResults is the base one (AfterSolve need not be).
        kStepPlainRead = 16,
        // FindNextEvent reads nothing that changes within a step but the
        // solution at the nodes of the component's own terminals and
        // internal nodes and the state of its own models (changed only by
        // their SwitchState), offers only its own models, and changes
        // nothing but those models' inputs and the search fields they set;
        // asked again with the same solution at those nodes it makes the
        // same offer (a random draw aside). The step then asks it again
        // only after a pass that changed one of those nodes' values or
        // switched one of its models (or whose last ask drew a random
        // number); without the bit it is asked in every pass.
        kStepLocalEvents = 32,
    };
    virtual uint32_t GetStepTraits();

    // --- Part operations. ---
    void Serialize(CArchive& ar) override;
    // The standard element of a component (CXmlExporter::WriteComponentPart);
    // classes with properties of their own write their element themselves.
    void ExportXml(CXmlExporter& xml) override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    int AttachToCircuit(CCircuit* circuit) override;
    void CreateDefaultChildren() override;
    void LoadImages() override;
    bool ForwardsClickToParent() override;
    void ChoosePropertyPage() override;
    bool CanDropHere(CCircuit* circuit) override;
    void Drop(CCircuit* circuit) override;
    uint32_t GetProbeQuantities(int x, int y) override;
    double GetProbeValue(uint32_t quantity, int x, int y) override;
    bool AcceptsProbeAt(int x, int y) override;
    void OnCircuitEdited() override;
    void OnEditSuspendToggled() override;
    bool IsEditablePart() override;
    bool IsDestroyed() override;
    bool IsExploding() override;
    bool IsPictorial() override;
    void SetPictorial() override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    uint32_t GetHitClass() override;
    int GetLayer() override;
    void OnRemoved() override;
    void Draw(uint32_t drawFlags) override;
    void Select(uint32_t drawFlags) override;
    void Deselect(uint32_t drawFlags) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    bool AcceptsTextEdit(CPart* edited) override;
    bool HasPropertyPage() override;
    int ApplyRotation(int newOrientation, int oldOrientation, int result, int ignored, CFloatPoint centre, int ignored2,
                      int ignored3) override;
    bool ApplyOrientationName(const std::string& text, CCircuit* circuit) override;
    CPoint GetReferencePoint(CPoint& out) override;

    // --- Not virtual. ---
    // Rebuilds the terminal array from the chain, starting at `first`.
    void BuildTerminalArray(CTerminal* first);
    const std::vector<CTerminal*>& Terminals() const { return terminals_; }
    int GetTerminalCount() const { return static_cast<int>(terminals_.size()); }
    CTerminal* GetTerminal(int index) const;
    // Stores the orientation and puts the terminals into the fixed order of
    // that orientation.
    void SetOrientation(int orientation);
    void SetImageVariants(uint32_t mask);
    CVisual* GetVisual() const { return visual_; }
    void SetVisual(CVisual* visual) { visual_ = visual; }
    void AssignNumber(CCircuit* circuit);
    std::string GetNumberTag() const;
    // Reads "Key=<number>" from a ratings text: the key must begin a
    // blank-separated token and be followed by '='. False when there is no
    // such token; true and `value` unchanged when no number follows.
    static bool ParseRating(std::string_view text, std::string_view key, double& value);
    // The four base ratings from a ratings text ("MaxP=2 MaxV=1200").
    void LoadRatingsFromText(std::string_view text);
    // x + 8n and y + 8m, n and m the eighths from the point to the picture's
    // centre, rounded half away from zero.
    static CPoint SnapReferenceOffset(int x, int y, CSize pictureSize);
    // The reference offset from the picture marks, without terminals.
    CPoint FindReferenceOffset();
    CPoint GetReferenceOffset() const { return CPoint(refOffsetX, refOffsetY); }
    // The SPICE node lists for element number n: each terminal's node in
    // width 5 and a blank, the first in width 4 when n is 10 or more; the
    // same from the last terminal to the first; and the node list followed,
    // when the component has a value label, by three blanks and its value.
    void WriteSpiceNodes(std::ostream& out, int elementNumber) const;
    void WriteSpiceNodesReversed(std::ostream& out, int elementNumber) const;
    void WriteSpiceNodesAndValue(std::ostream& out, int elementNumber);
    // Whether the base rating check may be done by CheckPlainRatings: a
    // part with two terminals, the second its reference, fed from no
    // supply; 2 when its power is summed (kind 0), 1 when not, 0 for no
    // (asked when the step is compiled).
    int HasPlainRatings();
    // The base rating check of such a part while it changes nothing but
    // the power and the pending over-power mark: true when done; false,
    // with nothing changed, when the part is selected or a rating is
    // exceeded, so that the whole check must run.
    bool CheckPlainRatings(bool sumsPower);
    // Creates a destroyed-part marker over the component as its first child.
    void Destroy(double measured, double rating, int messageId, char unit);

    // --- Fields. ---
    uint16_t displayState = 0;
    int32_t pictorial = 0;
    int32_t refOffsetX = 99;
    int32_t refOffsetY = 99;
    double power = 0.0;
    CRect terminalRelBounds;
    double maxP = kUnrated;
    double maxI = kUnrated;
    double maxV = kUnrated;
    double maxRV = kUnrated;
    int32_t overPowerPending = 0;
    uint32_t componentNumber = 0;

protected:
    void ForgetPart(CPart* gone) override;
    // The rating check and the power of AfterSolve over the terminals that
    // `rated` accepts (every terminal when null): the others are neither
    // checked nor counted in the power.
    void CheckRatings(bool (*rated)(const CTerminal& terminal));
    // Counts a terminal that a subclass made and added itself, as
    // AddTerminal counts its own, for the next BuildTerminalArray.
    void CountAddedTerminal() { ++storedTerminalCount_; }
    // Points the terminal array at terminals that another component owns
    // (the segments of a display use the display's): they are neither held,
    // owned nor renumbered through this one; an empty list lets go of them.
    void BorrowTerminals(std::vector<CTerminal*> borrowed) { terminals_ = std::move(borrowed); }

private:
    // Gives the node numbers of the terminals back to the design.
    void ReleaseTerminalNodes();
    // The stored terminal count, until the array is built from it.
    uint16_t storedTerminalCount_ = 0;
    bool numberFromFile_ = true;
    std::vector<CTerminal*> terminals_;  // children, not owned here
    CVisual* visual_ = nullptr;          // the class's shared set; not owned
};

// Installs the component answers the design asks through its hooks
// (element kind, state reset, sound events, component numbers). Done when
// the program starts; tests that replace the hooks call it to get them back.
void InstallComponentHooks();
