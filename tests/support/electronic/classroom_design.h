// A classroom's worth of small circuits in one design, for the step
// benchmarks: desks of mixed parts side by side, each desk a circuit of its
// own, and one 555 astable lighting an LED for the whole room.
#pragma once

#include <memory>

#include "core/circuit.h"

// `desks` desks of 11 parts each (a logic clock through an inverter to an
// indicator; the clock switching an NPN through 10 kohm, whose collector
// sinks a red LED's 470 ohm from a 9 V rail and is loaded by 1 kohm from a
// 5 V rail and 100 nF to earth) and the 555 astable of 10 parts. At the
// rate the parts ask for. 90 desks make 1,000 parts.
std::unique_ptr<CCircuit> BuildClassroom(int desks = 90);

// `rows` rows of indicators, each fed from a 6 V rail of its own: a red
// LED through 470 ohm, and a signal lamp through a fuse, both to earth.
// At the rate the parts ask for.
std::unique_ptr<CCircuit> BuildIndicatorBoard(int rows);
