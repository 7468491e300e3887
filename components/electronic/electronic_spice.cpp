// The SPICE cards of the electronic parts that carry a value or a state
// into their subcircuit ("PARAMS:" pairs that the subcircuits of nom.lib
// declare), and of the parts that write cards of their own.
#include <fmt/format.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "components/electronic/contacts.h"
#include "components/electronic/ctrl_block.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/generators.h"
#include "components/electronic/lamps.h"
#include "components/electronic/logic_gates.h"
#include "components/electronic/meters.h"
#include "components/electronic/reactive.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "components/electronic/transistors.h"
#include "core/circuit.h"
#include "core/terminal.h"
#include "export/spice_netlist.h"
#include "text/value_label.h"

namespace {

std::string Pair(const char* key, double value) { return fmt::format("{}={}", key, SpiceValue(value)); }

std::string Resistance(double ohms) { return Pair("R", ohms); }

std::string Closed(bool closed) { return closed ? "S=1" : "S=0"; }

}  // namespace

std::string CBattery::GetSpiceParams() {
    const bool internal = circuit && (circuit->GetFlags() & kBatteryResistance) != 0;
    return Pair("V", LabelValue(ValueLabelOf(*this))) + (internal ? " RI=1" : " RI=0");
}

std::string CPot::GetSpiceParams() {
    // w/20 of the track lies between A and the wiper; A is t1, or t2 in
    // orientations 2 and 3.
    const double r = LabelValue(ValueLabelOf(*this));
    const double nearA = GetWiper() * r / kSteps, nearB = (kSteps - GetWiper()) * r / kSteps;
    const bool swapped = orientation == 2 || orientation == 3;
    return Pair("RA", swapped ? nearB : nearA) + " " + Pair("RB", swapped ? nearA : nearB);
}

std::string CFuse::GetSpiceParams() { return Closed(!IsDestroyed()); }

std::string CLDR::GetSpiceParams() {
    const double g = GetConductance();
    return Resistance(g > 0.0 ? 1.0 / g : 1e12);
}

std::string CLDR_Lamp::GetSpiceParams() { return Resistance(LabelValue(ValueLabelOf(*this))); }

std::string CThermistor::GetSpiceParams() { return Resistance(EffectiveLabelValue(ValueLabelOf(*this))); }

std::string CResistors::GetSpiceParams() { return Resistance(LabelValue(ValueLabelOf(*this))); }

std::string CSPST::GetSpiceParams() { return Closed(displayState == 1); }

std::string CSPDT::GetSpiceParams() {
    // The common terminal joins the "on" or the "off" terminal.
    const bool on = displayState == 1;
    const int common = IsPictorial() ? 1 : 0, other = IsPictorial() ? (on ? 0 : 2) : (on ? 1 : 2);
    auto joined = [&](int a, int b) { return (a == common && b == other) || (b == common && a == other) ? 1 : 0; };
    return fmt::format("AB={} AC={} BC={}", joined(0, 1), joined(0, 2), joined(1, 2));
}

std::string CPushMake::GetSpiceParams() { return Closed(IsClosed()); }

std::string CFloatSwitch::GetSpiceParams() { return Closed(displayState > kClosedAbove); }

std::string CRelaySPDT::GetSpiceParams() { return Closed(displayState == 1); }

std::string CTransformer::GetSpiceParams() {
    const double n = GetRatio();
    return Pair("N", n > 0.0 ? n : 1.0);
}

std::string CMotor::GetSpiceParams() {
    // The companion model of the present step: I = G V + I0 from t1 to t2.
    return Pair("G", conductance > 0.0 ? conductance : 1e-12) + " " + Pair("I0", sourceCurrent);
}

std::string CFilament::GetSpiceParams() { return Pair("K", CurrentScale()); }

std::string CPhotoQ::GetSpiceParams() { return Pair("IL", LabelValue(ValueLabelOf(*this))); }

std::string CLogicIn::GetSpiceParams() { return Closed(displayState != 0); }

std::string CClock::GetSpiceParams() {
    // Five accepted steps a period, high for counts 3 and 4.
    const double rate = circuit && circuit->sampleRate > 0.0 ? circuit->sampleRate : 5.0;
    const double dt = 1.0 / rate;
    const int count = counter % 5;
    const bool high = count >= 3;
    // Until the next change, then the other level for its whole length.
    const double until = (high ? 5 - count : 3 - count) * dt;
    return fmt::format("H0={} TD={} PW={} T={}", high ? 1 : 0, SpiceValue(until), SpiceValue((high ? 3 : 2) * dt),
                       SpiceValue(5 * dt));
}

void CVPulse::WriteSpiceCard(std::ostream& out, SpiceNetlist& netlist) {
    const std::vector<int> nodes = SpiceNodesOf(*this);
    if (nodes.empty()) return;
    CSineValue* label = GetLabel();
    const std::string wave = label ? SpiceWaveform(signalType, GetFrequency(), label->amplitude.GetValue(),
                                                   label->amplitudeOffset.GetValue(), label->phaseOffset)
                                   : std::string();
    WriteSpiceVoltageCard(out, netlist, nodes, wave.empty() ? "    DC     0" : wave);
}

void CCtrlBlock::WriteSpiceCard(std::ostream& out, SpiceNetlist& netlist) {
    // Each outline terminal is joined to its rail, as the block stamps.
    PairRails();
    bool first = true;
    for (const auto& [outline, rail] : shorts_) {
        if (!outline || !rail) continue;
        if (!first) out << '\n';
        first = false;
        WriteSpiceVoltageCard(out, netlist, {static_cast<int>(outline->GetNode()), static_cast<int>(rail->GetNode())},
                              "    DC     0");
    }
}
