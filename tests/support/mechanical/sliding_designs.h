// Designs of sliding parts and springs made in code, for the tests, the
// example generator and the fuzz seeds, saved through the program's own
// save path.
#pragma once

#include <memory>

#include "core/circuit.h"

class CMassComp;
class CSpring;
class CSpringFixed;
class CTrolleys;

// The parts of the mass on its spring.
struct MassOnSpringParts {
    CMassComp* mass = nullptr;
    CSpringFixed* spring = nullptr;
};

// A mass on a fixed spring, its right terminal joined by a rod to the
// spring's free end, swinging from its rest place with a stored momentum.
// The mass is added to the design first, or the spring when asked.
std::unique_ptr<CCircuit> BuildMassOnSpring(MassOnSpringParts* parts = nullptr, bool springFirst = false);
// Its figures: 1 kg on 100 N/m (10 rad/s), 0.05 kg m/s, so that it swings
// 5 mm either way, at 100 steps a second.
constexpr double kExampleMassKg = 1.0;
constexpr double kExampleStiffness = 100.0;
constexpr double kExampleMomentum = 0.05;
constexpr double kExampleMassRate = 100.0;

// A cart running at 0.1 m/s into a resting one of the same mass.
std::unique_ptr<CCircuit> BuildCarts(CTrolleys** carts = nullptr);
constexpr double kExampleCartSpeed = 0.1;
constexpr double kExampleCartsRate = 20.0;

// Two masses joined by a two-ended spring.
struct TwoMassesParts {
    CMassComp* left = nullptr;
    CSpring* spring = nullptr;
    CMassComp* right = nullptr;
};
std::unique_ptr<CCircuit> BuildTwoMassesOnSpring(TwoMassesParts* parts = nullptr);
