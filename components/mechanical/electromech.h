// The electromechanical parts: the motor and the generator, which couple a
// winding between two electric terminals with a rotating shaft of the same
// network, and the solenoid and the micro switch, which couple a coil or a
// pair of contacts with a sliding plunger or actuator.
//
// All four have XML elements ("motor" or "pictorial-motor", "generator",
// "solenoid", "microswitch"); their mechanical terminals write no pad. The
// rating check sees only the electric terminals.
#pragma once

#include <cstdint>
#include <string>

#include "components/mechanical/mech_comp.h"
#include "components/mechanical/mech_models.h"
#include "core/solver/state.h"

class CXmlExporter;

// Picture sets of the electromechanical parts.
enum ElectromechanicalPictureSet : int {
    kMotorSet = 8101,
    kMotorRotorSet = 8102,
    kMotorDirectionSet = 8103,
    kMotorPictorialSet = 8104,
    kMotorPictorialRotorSet = 8105,
    kMotorPanelSet = 8106,
    kGeneratorSet = 8107,
    kSolenoidSet = 8108,
    kSolenoidPlungerSet = 8109,
    kSolenoidPanelSet = 8110,
    kMicroSwitchContactSet = 8111,
    kMicroSwitchActuatorSet = 8112,
    kMicroSwitchHousingSet = 8113,
};

// A permanent-magnet motor: terminal 0 and 1 the winding, 2 the shaft. A
// positive winding current (0 to 1) drives the shaft clockwise (towards
// negative angles); the shaft's speed sets the back-EMF.
class CMotorEM : public CMechComp {
public:
    DECLARE_SERIAL(CMotorEM)

    static constexpr double kWindingConductance = 0.3096649;
    static constexpr double kBackEmfFactor = 0.005208707228462;    // V per rad/s
    static constexpr double kTorqueFactor = 0.003636363636364;     // N m per A
    static constexpr double kRotorInertia = 2.314980990428e-07;
    static constexpr double kRunningFriction = 1.157490495214e-06;
    static constexpr double kStandingFriction = 0.01;
    static constexpr double kSwitchVoltage = 0.995;
    // Rotor frames step by six above this speed per unit rate.
    static constexpr double kFastFactor = 15.278874536821919 / 16.0;
    static constexpr double kFramePhase = 0.1963495408493625;

    CMotorEM();

    void Serialize(CArchive& ar) override;
    void ExportXml(CXmlExporter& xml) override;
    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    uint32_t GetProbeQuantities(int x, int y) override;
    double GetProbeValue(uint32_t quantity, int x, int y) override;
    bool AcceptsProbeAt(int x, int y) override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    int GetLayer() override;
    void Draw(uint32_t drawFlags) override;
    int ApplyRotation(int newOrientation, int oldOrientation, int result, int ignored, CFloatPoint centre, int ignored2,
                      int ignored3) override;
    CPart* CreateBlockCopy() override;
    int GetToolButtons(int commandIds, int bitmap) override;
    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void ResetState() override;
    void ResetDisplayState() override;
    std::string& GetXmlClassName(std::string& out) override;

    // --- What the motor adds. ---
    // The schematic set, or while pictorial the pictorial set (the panel
    // set for a panel copy).
    virtual void SelectPictureSet();

    // The rotor's frame after a step at angle `angle` (absolute) and speed
    // `w` with the design's rate `r`, from the frame shown before.
    static int RotorFrame(int previous, double angle, double w, double r);
    double GetAngle() const { return inertia.GetPosition(); }
    double GetAngularVelocity() const { return inertia.GetVelocity(); }
    double GetFrictionCoefficient() const { return friction.GetCoefficient(); }

    double backEmf = 0.0;
    CFriction friction;
    CMomentOfInertia inertia;
    int32_t shownDirection = 0;

protected:
    // The winding, the back-EMF, the torque, friction and rotor inertia.
    void StampMachine(CMatrix& matrix);
    // Takes the shaft's angle into the rotor models and the back-EMF.
    void AcceptShaft(double angle, double rate);
    // The terminals for the present orientation and form, at the part's
    // coordinates.
    virtual void LayOutTerminals();
};

// The same machine turned by its shaft: its own pictures and ratings, a
// leak from terminal 1 to the reference, and a fixed friction.
class CGenerator : public CMotorEM {
public:
    DECLARE_SERIAL(CGenerator)

    static constexpr double kLeak = 5e-10;

    CGenerator();

    void CreateDefaultChildren() override;
    void Draw(uint32_t drawFlags) override;
    CPart* CreateBlockCopy() override;
    int GetToolButtons(int commandIds, int bitmap) override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    int GetElementKind() override;
    std::string& GetXmlClassName(std::string& out) override;
    void SelectPictureSet() override;

protected:
    void LayOutTerminals() override;
};

// A coil (terminals 0 and 1) pulling a plunger (terminal 2, linear) into
// itself with 4.2 N per ampere of the coil current, against a weak return
// spring, between a pull-in stop and a rest stop.
class CSolenoid : public CMechComp {
public:
    DECLARE_SERIAL(CSolenoid)

    static constexpr double kCoilResistance = 14.4;
    static constexpr double kCoilInductance = 0.1;
    static constexpr double kCoilLeak = 0.0025;
    static constexpr double kForcePerAmpere = 4.2;
    static constexpr double kPullIn = -0.0045;
    static constexpr double kSpringEnd = -0.0055;
    static constexpr double kSpringStiffness = 1.0;

    CSolenoid();

    void Serialize(CArchive& ar) override;
    void ExportXml(CXmlExporter& xml) override;
    void CreateDefaultChildren() override;
    uint32_t GetProbeQuantities(int x, int y) override;
    double GetProbeValue(uint32_t quantity, int x, int y) override;
    bool AcceptsProbeAt(int x, int y) override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void Draw(uint32_t drawFlags) override;
    int GetToolButtons(int commandIds, int bitmap) override;
    CPart* CreateBlockCopy() override;
    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    void AfterSolve() override;
    void ResetState() override;
    void ResetDisplayState() override;
    std::string& GetXmlClassName(std::string& out) override;

    // --- What the solenoid adds. ---
    // The return spring as a zigzag from the plunger's end, stretched by
    // `x` metres.
    virtual void DrawSpring(double x);
    // The plunger's absolute position.
    double PlungerPosition() { return spring.GetEndB(); }
    // The force on the plunger this step (towards negative positions).
    double PlungerForce() const { return pullForce_; }

    CSpringModel spring;
    CStop pullInStop;
    CStop restStop;
    CLR coil{kCoilResistance};

private:
    double pullForce_ = 0.0;
};

// Contacts 0 and 2 shorted while the actuator (terminal 1, linear) is
// pushed to its press stop; the new state is stamped from the next step.
class CMicroSwitch : public CMechComp {
public:
    DECLARE_SERIAL(CMicroSwitch)

    static constexpr double kOuterLimit = -0.02;
    static constexpr double kPressLimit = 0.0025;
    static constexpr double kClosing = 0.0025000049;

    CMicroSwitch();

    void Serialize(CArchive& ar) override;
    void ExportXml(CXmlExporter& xml) override;
    void CreateDefaultChildren() override;
    uint32_t GetProbeQuantities(int x, int y) override;
    double GetProbeValue(uint32_t quantity, int x, int y) override;
    bool AcceptsProbeAt(int x, int y) override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void Draw(uint32_t drawFlags) override;
    int GetToolButtons(int commandIds, int bitmap) override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    void AfterSolve() override;
    void ResetState() override;
    void ResetDisplayState() override;
    std::string& GetXmlClassName(std::string& out) override;

    // The contacts' state for the netlist's subcircuit ("S=1" closed).
    std::string GetSpiceParams() override;

    // --- What the micro switch adds. ---
    virtual void DrawBody(uint32_t drawFlags);

    bool IsClosed() const { return displayState == 1; }
    double ActuatorPosition() const { return offset + stepDisplacement; }

    CStop outerStop;
    CStop pressStop;
    double stepDisplacement = 0.0;
    double offset = 0.0;
};
