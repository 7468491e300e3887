// Three single-terminal parts that load a mechanism: a constant force on a
// linear terminal switched and reversed with a direction key, a constant
// torque on a shaft, and a pulley whose hanging load (its weight from the
// design's gravity, its mass, a stop at its start) pulls on a rope.
//
// Each also stamps a one-sided junction model between its terminal and the
// reference with its knee far away (1000, or 1e12 for the torque), so that
// over any ordinary travel it adds only the model's small conductance. A
// terminal with nothing joined to it gets no stamp at all.
//
// None of them has an XML element: they are left out of the document.
#pragma once

#include <cstdint>

#include "components/mechanical/mech_comp.h"
#include "components/mechanical/mech_models.h"
#include "core/solver/state.h"

class CResize;

// Picture sets of the three parts.
enum LoadPictureSet : int {
    kForceSet = 7304,
    kTorqueSet = 7305,
    kPulleySet = 7306,
    kPulleyLoadSet = 7307,
};

// String ids of the torque's page.
enum TorqueText : int { kIdsTorqueCaption = 59406 };

// What the three share: the one-sided model and the test for a joined
// terminal.
class CLoadPart : public CMechComp {
public:
    CLoadPart();

    void AfterSolve() override;
    int GetElementKind() override;

    // Whether the terminal has a wire joined to it.
    bool IsJoined() const;
    // The solved value of the terminal.
    double TerminalValue(const NodeSolution& solution) const;
    // The model as a branch from the terminal to the reference, or the
    // other way round.
    void StampModel(CMatrix& matrix, bool reversed);

    CDiodeModel model;

protected:
    void StartModel(double knee);
    // The component's record, then the direction word (a stored value
    // above `highest` reads as 0).
    void SerializeDirection(CArchive& ar, int16_t& direction, int highest);
};

// A force of the value label's newtons: direction 1 pushes the terminal
// towards larger positions, 3 towards smaller ones, 0 and 2 are off.
class CForce : public CLoadPart {
public:
    DECLARE_SERIAL(CForce)

    CForce();

    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    void SetControlState(CPart* handle, int state) override;
    void Draw(uint32_t drawFlags) override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    int GetToolButtons(int a, int b) override;

    bool IsOn() const { return direction == 1 || direction == 3; }

    int16_t direction = 0;
};

// A torque of the value label's newton metres: clockwise (0) turns the
// shaft towards smaller angles, anticlockwise (1) towards larger ones.
class CTorque : public CLoadPart {
public:
    DECLARE_SERIAL(CTorque)

    CTorque();

    void Serialize(CArchive& ar) override;
    int AttachToCircuit(CCircuit* circuit) override;
    void CreateDefaultChildren() override;
    void Draw(uint32_t drawFlags) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    void AfterSolve() override;
    int GetToolButtons(int a, int b) override;

    int16_t direction = 0;
};

// A pulley with a load of the value label's grams hanging on its rope; the
// rope is as long as the part is high, set with the two resize handles
// (never under 196 units). Moving the pulley puts the load back at the
// top; a resize does not.
class CPulley : public CLoadPart {
public:
    DECLARE_SERIAL(CPulley)

    static constexpr int kMinimumHeight = 196;

    CPulley();

    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    int CheckResize(CCircuit* circuit, int fromX, int fromY, int toX, int toY, int handle) override;
    void Drop(CCircuit* circuit) override;
    void Draw(uint32_t drawFlags) override;
    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    void AfterSolve() override;
    void ResetState() override;
    void ResetDisplayState() override;
    int GetToolButtons(int a, int b) override;

    // --- What the pulley adds. ---
    virtual void DrawBody(uint32_t drawFlags);

    // The load's weight in newtons (design gravity x label grams / 1000).
    double Weight();
    // The depth of the load's top below the part's top, in drawing units,
    // and whether the load shows (it has not run off the rope's end).
    int LoadDepth(uint32_t drawFlags, bool& shown);
    CResize* Handle(int index) const;

    int32_t trapezoidal = 0;
    CMass load;
    CStop stop;
    int32_t resized = 0;
};
