// SPICE cards of the junction devices and transistors, for the outside
// check of their operating points.
//
// The program's junction is a chain of lines whose conductance doubles
// every 17.8 mV above the knee, each line's current at its lower bound
// being 2.2962e-8 A x 2^n at the knee plus n steps. The one exponential
// that passes through those points is IS exp(V / (N Vt)) with
// N Vt = 17.8 mV / ln 2 (about 25.7 mV per e-fold) and
// IS = 2.2962e-8 A x exp(-knee / (N Vt)); its line segments lie within one
// segment width (17.8 mV) of it. The bipolar transistors are the transport
// model of two such junctions with a forward gain of the gain label and a
// reverse gain of 5; the MOSFETs are square-law channels of
// 1 A/V^2 (KP = 2) and a threshold of 1 V.
#pragma once

#include <functional>
#include <string>

class CComponent;

namespace junction_spice {

// Ngspice's default temperature, 27 degrees C, as the fit assumes it.
constexpr double kThermalVoltage = 8.617333262e-5 * 300.15;
// The e-fold voltage of the junction (N x Vt).
double EFoldVoltage();
// IS and N of the junction with the knee.
double SaturationCurrent(double knee);
double EmissionCoefficient();
// The .model card of a diode of that knee, named `name`.
std::string DiodeModel(const std::string& name, double knee);

// When the part is one of the junction devices or transistors, appends its
// cards to `deck` and their models to `models` (once each) and answers
// true. `net` gives the SPICE node of a terminal index; `element` numbers
// the cards and `spare` gives fresh nodes.
bool AppendCards(CComponent& part, const std::function<int(int)>& net, int& element, int& spare, std::string& deck,
                 std::string& models);

}  // namespace junction_spice
