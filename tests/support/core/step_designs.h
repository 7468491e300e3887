// Designs of the step components (step_components.h) made in code, for the
// tests, the benchmarks and the vexo-bench tool: RC ladders, resistor grids
// and diode chains, laid out on the sheet with their terminals joined end
// to end or by wires as a user would join them, so that they can be saved
// through the program's own save path and loaded again. Every design is
// driven by one ideal source whose second terminal is the reference node.
#pragma once

#include <memory>
#include <string>

class CCircuit;

// n sections of a series resistor and a capacitor to the reference,
// driven by a steady source: n unknowns.
std::unique_ptr<CCircuit> MakeRcLadder(int sections, double ohms = 1000.0, double farads = 1e-6, double volts = 5.0,
                                       double rate = 1000.0);
// A rows x cols grid of nodes joined by resistors; the source drives the
// first corner against the opposite one, which is the reference.
std::unique_ptr<CCircuit> MakeResistorGrid(int rows, int cols, double ohms = 1000.0, double volts = 5.0,
                                           double rate = 1000.0);
// A sine source (steady part `volts`), a series resistor and n diodes in
// series to the reference.
std::unique_ptr<CCircuit> MakeDiodeChain(int diodes, double ohms = 1000.0, double volts = 0.0, double amplitude = 40.0,
                                         double frequency = 20.0, double rate = 1000.0);
// n sections of a series diode and a resistor to the reference, driven by
// a sine of a few volts: the diodes near the source conduct on every
// positive half wave and change segment every few steps, the others move
// between off and below the knee.
std::unique_ptr<CCircuit> MakeDiodeLadder(int sections, double ohms = 1000.0, double amplitude = 5.0,
                                          double frequency = 20.0, double rate = 1000.0);

// n sections fed from one rail (the source's sine, `amplitude` volts): each
// section a resistor from the rail and a capacitor to the reference, its
// diode to the next section, in chains of ten whose last diode feeds a load
// resistor to the reference. The diodes conduct and change segment every
// few steps. The parts are placed kind by kind and the diodes in a shuffled
// order, as a user building it up would, so that the node numbers follow
// that history rather than the ladder: node order is a wide envelope.
std::unique_ptr<CCircuit> MakeRailDiodeLadder(int sections, double ohms = 1000.0, double farads = 1e-6,
                                              double amplitude = 5.0, double frequency = 20.0, double rate = 1000.0);

// By name: "rc" (n sections), "grid" (about n nodes, as square as n
// allows), "diodes" (n diodes), "dladder" (n diode sections), "rladder"
// (n sections fed from a rail). Null for an unknown name or n < 1.
std::unique_ptr<CCircuit> MakeStepDesign(const std::string& kind, int n, double rate = 1000.0);
// rows x cols with rows * cols = n, rows the largest divisor up to sqrt(n).
void GridShape(int n, int& rows, int& cols);

// The design as a SPICE deck with a transient analysis of `steps` steps of
// 1 / rate, the step held fixed and the integration backward Euler, from
// zero initial conditions; run statistics are printed at the end.
std::string SpiceTransientDeck(CCircuit& design, double rate, int steps);
// The element cards of the design (nodes by the design's node numbers,
// node 0 the reference), without an analysis or ".end".
std::string SpiceCards(CCircuit& design);
