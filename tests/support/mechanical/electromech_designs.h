// Designs of the electromechanical parts made in code, for the tests, the
// example generator and the fuzz seeds, saved through the program's own
// save path.
#pragma once

#include <memory>

#include "core/circuit.h"

class CChain;
class CEarth;
class CFlywheel;
class CMicroSwitch;
class CMotorEM;
class CSolenoid;
class CTwoCogs;
class CVoltRail;

// Terminal indices of the electromechanical parts.
constexpr int kWindingFirst = 0;
constexpr int kWindingSecond = 1;
constexpr int kMotorShaft = 2;
constexpr int kSolenoidPlunger = 2;
constexpr int kSwitchContactFirst = 0;
constexpr int kSwitchActuator = 1;
constexpr int kSwitchContactSecond = 2;

// The parts of the motor and cog train.
struct MotorCogTrainParts {
    CVoltRail* rail = nullptr;
    CMotorEM* motor = nullptr;
    CTwoCogs* gears = nullptr;
    CChain* chain = nullptr;
    CFlywheel* flywheel = nullptr;
};

// A 12 V rail and earth on a motor whose shaft turns the 8-tooth cog of an
// 8:40 pair; the 40-tooth cog turns the small sprocket of a chain drive and
// the large sprocket a flywheel of 100 g m², at 100 steps a second.
std::unique_ptr<CCircuit> BuildMotorCogTrain(MotorCogTrainParts* parts = nullptr);
constexpr double kMotorExampleVolts = 12.0;
constexpr double kMotorExampleRate = 100.0;

// The parts of the solenoid example.
struct SolenoidParts {
    CVoltRail* rail = nullptr;
    CSolenoid* solenoid = nullptr;
};

// A 12 V rail on a solenoid's coil, its other end earthed, at 1000 steps a
// second.
std::unique_ptr<CCircuit> BuildSolenoidOnRail(SolenoidParts* parts = nullptr);
constexpr double kSolenoidExampleRate = 1000.0;

// A rail of `volts` through a micro switch and a resistor of `ohms` to
// earth, its actuator free (the tests push it).
struct MicroSwitchParts {
    CVoltRail* rail = nullptr;
    CMicroSwitch* microswitch = nullptr;
};
std::unique_ptr<CCircuit> BuildMicroSwitchCircuit(double volts, double ohms, MicroSwitchParts* parts = nullptr);
