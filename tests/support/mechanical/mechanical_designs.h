// Designs of mechanical parts made in code, for the tests, the example
// generator and the fuzz seeds: parts placed on the sheet with their
// shafts joined by wires of their own kind, saved through the program's
// own save path.
#pragma once

#include <memory>

#include "core/circuit.h"
#include "platform/geometry.h"

class CComponent;
class CFlywheel;
class CMechRotCouple;
class CMechTerm;
class CVelSource;

// Terminal indices of the rotating parts: the shaft stub that rises up and
// right from the part (top or right edge), and the one that leaves it down
// and left (bottom or left edge).
constexpr int kFlywheelUpperShaft = 0;
constexpr int kFlywheelLowerShaft = 1;
constexpr int kCouplingLowerShaft = 0;
constexpr int kCouplingUpperShaft = 1;

// The index of the part's first shaft whose stub rises up and right (`up`)
// or leaves down and left; -1 when it has none.
int ShaftIndex(CComponent& part, bool up);

// The parts of the example, for the tests that check it.
struct FlywheelCouplingParts {
    CVelSource* motor = nullptr;
    CFlywheel* first = nullptr;
    CMechRotCouple* coupling = nullptr;
    CFlywheel* second = nullptr;
};

// A constant speed motor (60 rpm anticlockwise) turning two flywheels of
// 10 kg m² joined by a rotational coupling, at 5 steps a second.
std::unique_ptr<CCircuit> BuildFlywheelCoupling(FlywheelCouplingParts* parts = nullptr);
// Its figures.
constexpr double kExampleMotorRpm = 60.0;
constexpr double kExampleFlywheelGramMetres = 10000.0;
constexpr double kExampleRate = 5.0;
