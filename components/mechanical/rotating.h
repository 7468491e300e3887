// Three rotating parts that act on shafts: the constant speed motor
// (velocity source), the flywheel and the rigid shaft coupling.
//
// None of them has an XML element of its own: they are not written to the
// XML document form.
#pragma once

#include <cstdint>
#include <string>

#include "components/mechanical/cog.h"
#include "components/mechanical/mech_comp.h"
#include "components/mechanical/mech_models.h"

class PropertyPageHost;
class CRotateKnob;
class CValue;

// Control ids of the constant speed motor's page.
enum VelSourcePage : int {
    kPageVelSource = 583,
    kIdDirectionCombo = 45180,
    kIdSpeedCaption = 45541,
};

// String ids of the motor's page.
enum VelSourceText : int {
    kIdsClockwise = 57687,
    kIdsAnticlockwise = 57688,
    kIdsAngularVelocity = 59407,
};

// Fills the direction page (583) of a motor or torque: the direction combo
// with "Clockwise" (0) and "Anticlockwise" (1) selected by `direction`,
// and the caption of the value box.
void FillDirectionPage(PropertyPageHost* page, int direction, int captionId);

// The layout of a 24 x 24 body with one shaft rising from its top-right
// corner (the motor, the torque): bounds, the shaft, the body centred on
// the part's reference point, the terminal array.
void LayOutShaftBody(CMechComp& part);

// Removes the rotation knobs among the part's children.
void DeleteRotateKnobs(CPart& part);

// Drives its shaft at the speed of its label (rpm) through a torsion spring
// of 1000 N m/rad that pulls the shaft to a target angle advanced every
// step; each step starts again from where the shaft really is, so a load
// torque T makes it lag T / 1000 rad a step.
class CVelSource : public CMechComp {
public:
    DECLARE_SERIAL(CVelSource)

    static constexpr double kStiffness = 1000.0;

    CVelSource();

    void Serialize(CArchive& ar) override;
    int AttachToCircuit(CCircuit* circuit) override;
    void CreateDefaultChildren() override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void Draw(uint32_t drawFlags) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void ResetState() override;
    void ResetDisplayState() override;
    int GetElementKind() override;

    // The set speed in rad/s, negative clockwise.
    double SetSpeed();
    // The rotor's frame for the shaft's angle and angular velocity.
    int RotorFrame(double angle, double w, double rate) const;

    double targetAngle = 0.0;
    double shaftAngle = 0.0;
    uint16_t direction = 0;  // 0 clockwise, 1 anticlockwise
    double angleOffset = 0.0;
};

// A rotating inertia (label in g m²) on a shaft with two ends, turned by
// hand with its rotation knob through a torsion spring to the pointer.
class CFlywheel : public CMechComp {
public:
    DECLARE_SERIAL(CFlywheel)

    CFlywheel();

    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    void AccumulateInertia(CCircuit* circuit, int phase, int id, double amount, int extra) override;
    uint32_t GetProbeQuantities(int x, int y) override;
    double GetProbeValue(uint32_t quantity, int x, int y) override;
    bool AcceptsProbeAt(int x, int y) override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void Draw(uint32_t drawFlags) override;
    int GetToolButtons(int a, int b) override;
    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void ResetState() override;
    void ResetDisplayState() override;
    int GetElementKind() override;

    // --- What the flywheel adds. ---
    virtual void DrawBody(uint32_t drawFlags);

    // The moment of inertia of the label in kg m²; a label that is not a
    // positive number (a damaged file) gives a small positive inertia.
    double LabelInertia();
    double GetAngle() const { return inertia.GetPosition(); }
    double GetAngularVelocity() const { return inertia.GetVelocity(); }
    CRotateKnob* Knob() const;

    CMomentOfInertia inertia;
    int32_t trapezoidal = 0;
    CCog wheel;
    int32_t dragging = 0;
    double dragTarget = 0.0;
};

// Joins two shafts rigidly: one angle, any torque passes.
class CMechRotCouple : public CMechComp {
public:
    DECLARE_SERIAL(CMechRotCouple)

    CMechRotCouple();

    void CreateDefaultChildren() override;
    void Stamp(CMatrix& matrix) override;
    int GetToolButtons(int a, int b) override;
};
