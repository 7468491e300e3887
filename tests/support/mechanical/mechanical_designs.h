// Designs of mechanical parts made in code, for the tests, the example
// generator and the fuzz seeds: parts placed on the sheet with their
// shafts joined by wires of their own kind, saved through the program's
// own save path.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/circuit.h"
#include "platform/geometry.h"

class CComponent;
class CFlywheel;
class CMechRotCouple;
class CChain;
class CMechTerm;
class CRackPin;
class CTwoCogs;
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

// Terminal indices of the gear drives: each wheel's shaft twice, the
// second of each pair carrying the wheel.
constexpr int kDriveSecondUpper = 0;
constexpr int kDriveFirstUpper = 1;
constexpr int kDriveFirstLower = 2;
constexpr int kDriveSecondLower = 3;

// The parts of the chain and gears example.
struct ChainAndGearsParts {
    CVelSource* motor = nullptr;
    CChain* chain = nullptr;
    CTwoCogs* gears = nullptr;
    CFlywheel* flywheel = nullptr;
};

// A constant speed motor (60 rpm anticlockwise) turning the large sprocket
// of a chain drive; the small sprocket turns the 8-tooth cog of an 8:40
// pair, whose 40-tooth cog turns a flywheel of 100 g m², at 10 steps a
// second. The flywheel turns at -3 x 8 / 40 of the motor's speed.
std::unique_ptr<CCircuit> BuildChainAndGears(ChainAndGearsParts* parts = nullptr);
constexpr double kChainExampleRate = 10.0;

// Terminal indices of the rack and pinion.
constexpr int kRackPinionUpper = 0;
constexpr int kRackLeft = 1;
constexpr int kRackPinionLower = 2;
constexpr int kRackRight = 3;

// The parts of the rack and pinion example.
struct RackAndPinionParts {
    CVelSource* motor = nullptr;
    CRackPin* rack = nullptr;
};

// A constant speed motor (10 rpm anticlockwise) turning the pinion of a
// rack and pinion, at 20 steps a second: the rack runs from its start at
// 9 mm to its upper stop at 18 mm and is held there.
std::unique_ptr<CCircuit> BuildRackAndPinion(RackAndPinionParts* parts = nullptr);
constexpr double kRackExampleRpm = 10.0;
constexpr double kRackExampleRate = 20.0;

// A train of `pairs` cog pairs of 8:8 on one shaft line, each pair's second
// wheel joined to the next pair's first, driven by a constant speed motor
// and ending in a flywheel.
std::unique_ptr<CCircuit> BuildCogTrain(int pairs);

// A torque turning a flywheel, a pulley with a load on a free rope, and a
// force (switched on forwards) on a free rod, at 10 steps a second.
std::unique_ptr<CCircuit> BuildMechanicalLoadsSample();

// The design as a file of version 3 would hold it: a version record of
// word 3, the four groups by position with every part in its version-3
// form, no link section, and the settings of that version. Written through
// the program's own archive and part writers.
std::vector<uint8_t> SaveVersion3Design(CCircuit& design);
