// Parts that slide along a horizontal track: a block of adjustable mass
// between two end stops, which is a node of the shared network, and two
// carts that move and collide by their own kinematics, outside it.
//
// Both draw linear motion at 4000 drawing units per metre, show their
// masses in grams, and have no XML element of their own: they are not
// written to the XML document form.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "components/mechanical/mech_comp.h"
#include "components/mechanical/mech_models.h"
#include "platform/numbers/number.h"

class CKnob;
class CResize;
class CValue;

// Picture sets of the sliding parts (resources/pictures/manifest.txt).
enum SlidingPictureSet : int {
    kToolSetMass = 28,
    kMassBlockSet = 7400,
    kTrackEndSet = 7401,
    kCartSet = 7402,
};

// The carts' page and its controls.
enum CartsPage : int {
    kPageCarts = 516,
    kIdCart1Velocity = 40026,
    kIdCart2Velocity = 40027,
    kIdCart1Mass = 40028,
    kIdCart2Mass = 40029,
    // Not in the number band (40001-44998), where the property bar would
    // turn the combo box into a number box.
    kIdCollisionCombo = 45178,
    kIdCart1Position = 40032,
    kIdCart2Position = 40033,
};

// Texts of the carts' page.
enum CartsText : int {
    kIdsElastic = 235,
    kIdsInelastic = 237,
    kIdsSemiElastic = 246,
};

// The length of the energy history a spring compares with a mass's.
constexpr int kEnergyHistory = 10;
using EnergyRing = std::array<double, kEnergyHistory>;

// A block of adjustable mass (label in grams) free between two stops on
// its track, with a linear terminal at each end; both terminals carry the
// block's position. A spring that sees the two oscillate together asks for
// the trapezoidal rule, which the block takes at its next step.
class CMassComp : public CMechComp {
public:
    DECLARE_SERIAL(CMassComp)

    static constexpr int kMinimumWidth = 240;
    // The knob pulls the block to the pointer through this spring (N/m).
    static constexpr double kDragStiffness = 4000.0;
    static constexpr double kRestPosition = 0.02;
    static constexpr double kTrackLength = 0.04;

    CMassComp();

    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    void AccumulateInertia(CCircuit* circuit, int phase, int handleId, double amount, int reserved) override;
    int CheckResize(CCircuit* circuit, int fromX, int fromY, int toX, int toY, int handle) override;
    uint32_t GetProbeQuantities(int x, int y) override;
    double GetProbeValue(uint32_t quantity, int x, int y) override;
    bool AcceptsProbeAt(int x, int y) override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void Draw(uint32_t drawFlags) override;
    int GetToolButtons(int commandIds, int bitmap) override;
    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    void AfterSolve() override;
    void ResetState() override;
    void ResetDisplayState() override;
    int GetElementKind() override;

    // --- What the mass adds. ---
    // Either stop is in contact.
    virtual bool IsEngaged();
    virtual void DrawBody(uint32_t drawFlags);

    // Takes the solved step into the block's motion and writes its m v² / 2
    // into the history slot of the step; once a step, whichever comes
    // first: the block's own after-solve or a spring that reads this step's
    // energy before the block's turn (a stored design may hold the spring
    // first).
    void AcceptSolvedStep();
    // A spring asks for the trapezoidal rule for the next step, once the
    // block has taken this one.
    void RequestTrapezoidal(bool on) { trapezoidal = on ? 1 : 0; }
    // m v² / 2 of accepted steps, by the design's history slot.
    const EnergyRing& GetKineticEnergies() const { return kinetic; }
    // The label's mass in kg; a label that is not a positive finite number
    // (a damaged file) gives 0, which stamps no inertia.
    double LabelMass();
    double GetPosition() const { return mass.GetPosition(); }
    double GetVelocity() const { return mass.GetVelocity(); }
    int GetWidth() const { return bounds.Width(); }
    CKnob* Knob() const;
    CMechTerm* LeftTerminal() const { return MechTerminal(0); }
    CMechTerm* RightTerminal() const { return MechTerminal(1); }

    CMass mass;
    int32_t trapezoidal = 0;
    CStop leftStop;
    CStop rightStop;
    EnergyRing kinetic{};
    int32_t dragging = 0;
    double dragTarget = 0.0;

private:
    void AddHandles();
    // The solved step has been taken (cleared when a step is prepared).
    int32_t stepAccepted_ = 0;
};

// Two carts (labels in grams) on one track, moved by their own kinematics:
// they run at constant speed, stop dead at the track ends and collide
// elastically, inelastically or half way.
class CTrolleys : public CMechComp {
public:
    DECLARE_SERIAL(CTrolleys)

    static constexpr int kMinimumWidth = 474;
    static constexpr int kCartWidth = 32;
    static constexpr int kCartHeight = 26;

    CTrolleys();
    ~CTrolleys() override;

    void Serialize(CArchive& ar) override;
    void SerializeLinks(CArchive& ar) override;
    void CreateDefaultChildren() override;
    void AccumulateInertia(CCircuit* circuit, int phase, int handleId, double amount, int reserved) override;
    int CheckResize(CCircuit* circuit, int fromX, int fromY, int toX, int toY, int handle) override;
    void BeginResize() override;
    void EndResize() override;
    int PrepareDelete(CCircuit* circuit) override;
    uint32_t GetProbeQuantities(int x, int y) override;
    double GetProbeValue(uint32_t quantity, int x, int y) override;
    bool AcceptsProbeAt(int x, int y) override;
    CRect GetAttachRect(CRect& out, int x, int y) override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void Draw(uint32_t drawFlags) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    void OnPropertyEditNotify(PropertyPageHost* page, int controlId, int gained) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void ResetState() override;
    void ResetDisplayState() override;

    // --- What the carts add. ---
    virtual void DrawBody(uint32_t drawFlags);
    virtual CRect GetCart1Rect();
    virtual CRect GetCart2Rect();
    virtual CPart* FindCart1Probe();
    virtual CPart* FindCart2Probe();

    // Restitution of the collision type: 1, 0 or 0.5.
    double Restitution() const;
    // The track length in metres, (width - 74) / 4000.
    double TrackLength() const;
    // The carts' masses in kg from their labels.
    double Cart1Mass();
    double Cart2Mass();
    CPart* Cart1Probe() const { return probe1_; }
    CPart* Cart2Probe() const { return probe2_; }
    void SetCartProbes(CPart* first, CPart* second);

    double x1 = 0.0;
    double x2 = 0.1;
    double V1 = 0.0;
    double V2 = 0.0;
    CNumber x1Number;
    CNumber x2Number;
    CNumber V1Number;
    CNumber V2Number;
    int32_t reserved = 0;
    int32_t dragging1 = 0;
    int32_t dragging2 = 0;
    double dragTarget1 = 0.0;
    double dragTarget2 = 0.0;
    int32_t collisionType = 0;
    int32_t editedVelocity1 = 0;
    int32_t editedVelocity2 = 0;
    int32_t editedPosition1 = 0;
    int32_t editedPosition2 = 0;

protected:
    void ForgetPart(CPart* gone) override;

private:
    // The page's numbers: positions in mm, velocities in mm/s.
    void InitNumbers();
    CValue* CartLabel(int index);
    CRect CartRect(double position, int base) const;
    CPart* FindProbeAt(const CRect& cart);
    void SetProbe(CPart*& slot, CPart* probe);
    void MoveProbesToCarts();
    // The numbers of the page from the carts' values, each position number
    // within its own range.
    void UpdateNumbers();

    // The design was paused for an edited box and runs on once the page's
    // values are taken.
    int32_t pausedForEdit_ = 0;
    CPart* probe1_ = nullptr;  // not owned
    CPart* probe2_ = nullptr;
    CPart* resizeProbe1_ = nullptr;
    CPart* resizeProbe2_ = nullptr;
};
