// The base of every mechanical part and its terminal.
//
// A mechanical terminal is a node of the shared network: its value is a
// position (linear terminal, kind 2) or an angle (rotation terminal, kind
// 1), the current the solver credits to it a force or a torque. Wires of
// those kinds join only their own kind and are rigid links. A rotation
// terminal is a short shaft stub rising at 45 degrees from its point on
// the part (up and right from the top and right edges, down and left from
// the bottom and left edges); a linear terminal is a rod along its side.
//
// After each accepted step a terminal keeps its position, the velocity as
// the backward difference over the step, and the force; from the force it
// computes the level (0-9, with a sign style) that it draws while the
// design animates.
#pragma once

#include <cstdint>
#include <string>

#include "core/component.h"
#include "core/terminal.h"

// Level styles of a mechanical terminal.
enum MechLevelStyle : int {
    kLevelPositive = 0,
    kLevelPositiveSaturated = 1,
    kLevelNegative = 2,
    kLevelNegativeSaturated = 3,
    kLevelMarkerShown = 7,
    kLevelInitial = 8,
    kLevelOff = 9,
};

// Rotation directions (the arrow a shaft shows).
enum MechRotation : int { kRotationNone = 0, kRotationAnticlockwise = 1, kRotationClockwise = 2 };

class CMechTerm : public CTerminal {
public:
    DECLARE_SERIAL(CMechTerm)

    // A terminal as loading creates it.
    CMechTerm();
    // On a side (0 top, 1 right, 2 bottom, 3 left) of kind 1 or 2 at the
    // point, with its node, the anchor of its rod, whether it draws its
    // linkage, where its direction arrow goes and whether it shows one.
    CMechTerm(int side, int kind, CPoint point, int node, CPoint anchor, int drawsLinkage, CPoint arrow,
              int showsDirection);
    ~CMechTerm() override;

    // --- What the mechanical terminal adds. ---
    virtual void SetOwnerSelected(int selected);
    virtual void SetPartner(CMechTerm* partner);
    virtual void DrawLinkage(uint32_t drawFlags, bool destroyed, double offset);
    virtual void OffsetStart(int dx, int dy);
    virtual void OffsetAnchor(int dx, int dy);
    virtual void OffsetArrowPoint(int dx, int dy);
    // Recomputes level and style from the force; true when either changed.
    virtual bool UpdateForceLevel();
    virtual void DrawForceLevel(uint32_t drawFlags, double offset);

    // --- Terminal and part operations. ---
    void Serialize(CArchive& ar) override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    void OnCircuitEdited() override;
    void OnEditSuspendToggled() override;
    void Draw(uint32_t drawFlags) override;
    void SetMarkerStyle(bool on) override;
    uint32_t AcceptResult(const NodeSolution& solution, bool ownerDestroyed, uint32_t drawFlags, double low,
                          double high) override;
    void CreateClickArea(int flags) override;
    // The terminal's points move with it.
    void Offset(CSize delta) override;
    // A probe or hover text on a joined wire reads the velocity as the
    // value and the position as the second quantity.
    bool GatherNetValues(double& value, double& current, CWire* from, CWire* from2, const NodeSolution& solution,
                         GatherWalk* walk = nullptr) override;

    // --- Not virtual. ---
    bool IsRotation() const { return kind == kWireRotation; }
    // The design is running with the terminal taking part (not editing).
    bool IsRunning() const { return direction != kDirectionEditing; }
    // 1 anticlockwise, 2 clockwise, 0 at rest, unconnected or linear.
    int GetRotationDirection() const;
    CMechTerm* GetPartner() const { return partner_; }

    // --- Fields. ---
    double previousPosition = 0.0;
    double velocity = 0.0;
    double force = 0.0;
    CPoint anchor;
    CPoint start;
    int32_t drawsLinkage = 0;
    CPoint arrow;
    uint16_t forceLevel = 0;
    int32_t levelStyle = kLevelInitial;
    int32_t ownerSelected = 0;
    int32_t showsDirection = 0;

protected:
    void ForgetPart(CPart* gone) override;

private:
    CMechTerm* partner_ = nullptr;  // not owned
};

class CMechComp : public CComponent {
public:
    DECLARE_SERIAL(CMechComp)

    CMechComp();

    // --- What the mechanical base adds. ---
    virtual int QueryReserved();
    // Allocates a node, makes the terminal, adds it at the front of the
    // children and counts it.
    virtual CMechTerm* AddMechTerminal(int side, int kind, int x, int y, int anchorX, int anchorY, int drawsLinkage,
                                       int arrowX, int arrowY, int showsDirection);

    // --- Component and part operations. ---
    void ChoosePropertyPage() override;
    int GetLayer() override;
    // The rating check over the electric terminals only.
    void AfterSolve() override;
    void ResetState() override;
    void ResetDisplayState() override;
    // Terminals from the edge marks of the class picture: the right and left
    // edges give linear terminals, the bottom and top edges shafts.
    void CreateTerminals(int kind) override;

    // Rebuilds the terminal array from the terminals among the children.
    void RebuildTerminalArray();

    // Where the two shaft terminals of a shaft centred at (x, y) go: the
    // size grows by a pad that puts the 45-degree line through the centre
    // (moved by the pad) on the 8-unit grid, and is raised to whole grid
    // cells; the terminals sit where that line meets the outline, up and
    // right (side 0 or 1) and down and left (side 2 or 3). Answers whether
    // the pad already had the value.
    struct ShaftPoints {
        CPoint upper;
        int upperSide = 0;
        CPoint lower;
        int lowerSide = 3;
    };
    static bool PlaceShaftTerminals(int x, int y, CSize& size, CPoint& pad, ShaftPoints& points);
    // The mechanical terminal at an index, or null.
    CMechTerm* MechTerminal(int index) const;
};
