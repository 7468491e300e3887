// Designs of the lamps, the display and the analogue and driver ICs made
// in code: the 555 astable that flashes a signal lamp, the op-amp relaxation oscillator of the
// benchmarks, and a sample that holds one part of every class, for the
// design fuzz seeds.
#pragma once

#include <memory>

#include "core/circuit.h"

class C555;
class C741;
class CBulb;
class CCapacitor;

struct AstableParts {
    C555* timer = nullptr;
    CBulb* lamp = nullptr;
    CCapacitor* capacitor = nullptr;
};

// A 555 astable on a 9 V rail: R1 from the rail to discharge, R2 from
// discharge to threshold and trigger, the timing capacitor from there to
// earth, the output lighting a signal lamp to earth. `rate` steps a second.
std::unique_ptr<CCircuit> BuildAstable(double r1, double r2, double farads, double rate, AstableParts* parts = nullptr);

// A 741 on +-9 V as a relaxation oscillator: 10k from the output to the
// non-inverting input and 10k from there to earth, 10k from the output to
// the inverting input and `farads` from there to earth.
std::unique_ptr<CCircuit> BuildOpampRelaxation(double farads, double rate, C741** opamp = nullptr);

// One part of each class (the filament lamp also pictorial, the op-amp as
// both types, a display with lit segments), side by side and unwired.
std::unique_ptr<CCircuit> BuildLampsAndICsSample();
