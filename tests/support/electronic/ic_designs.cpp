#include "support/electronic/ic_designs.h"


#include "components/electronic/drivers.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/lamps.h"
#include "components/electronic/reactive.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "components/electronic/timer_opamp.h"
#include "support/electronic/electronic_designs.h"
#include "platform/numbers/number.h"
#include "text/value_label.h"

namespace {

// Sets the label's value with the prefix that shows it best (so that its
// text follows).
template <class C>
C* WithValue(C* part, double value) {
    int prefix = kPrefixNone;
    double mantissa = value;
    const double a = value < 0 ? -value : value;
    if (a >= 1000.0) {
        prefix = kPrefixKilo;
        mantissa = value / 1000.0;
    } else if (a > 0.0 && a < 1e-3) {
        prefix = kPrefixMicro;
        mantissa = value * 1e6;
    } else if (a > 0.0 && a < 1.0) {
        prefix = kPrefixMilli;
        mantissa = value * 1e3;
    }
    SetLabelValue(*part, mantissa, prefix);
    return part;
}

}  // namespace

std::unique_ptr<CCircuit> BuildAstable(double r1, double r2, double farads, double rate, AstableParts* parts) {
    auto design = NewElectronicDesign();
    design->SetTitle("A 555 astable flashing a lamp");
    design->SetSampleRate(rate);
    ElectronicLayout lay(*design);
    // The timer's pins: Vcc and reset on top, discharge, threshold and
    // trigger down its left side, ground and control below, the output on
    // its right. Wires meet only at terminal ends, at most two at an end and
    // never continuing one another, so that every joint is a clear junction.
    auto* timer = lay.Place(new C555, CPoint(400, 128));
    const CPoint vcc = ElectronicLayout::FarEnd(*timer, C555::kVcc);
    const CPoint reset = ElectronicLayout::FarEnd(*timer, C555::kReset);
    const CPoint discharge = ElectronicLayout::FarEnd(*timer, C555::kDischarge);
    const CPoint threshold = ElectronicLayout::FarEnd(*timer, C555::kThreshold);
    const CPoint trigger = ElectronicLayout::FarEnd(*timer, C555::kTrigger);
    const CPoint output = ElectronicLayout::FarEnd(*timer, C555::kOutput);
    // The rail stands above Vcc; R1 and below it R2 stand in a column left
    // of the timer, R1's lower end level with discharge; the capacitor
    // continues the column.
    const CPoint supply(vcc.x, vcc.y - 48);
    WithValue(lay.Place(new CVoltRail, supply), 9.0);
    const int column = discharge.x - 112;
    auto* upper = WithValue(lay.Place(new CResistor, CPoint(column, discharge.y), 0, 1), r1);
    auto* lower = WithValue(lay.Place(new CResistor, CPoint(column, discharge.y + 32)), r2);
    const CPoint timing = ElectronicLayout::FarEnd(*lower, 1);
    auto* cap = WithValue(lay.Place(new CCapacitor, timing), farads);
    auto* lamp = lay.Place(new CBulb, CPoint(output.x + 96, output.y));
    // The supply: down to Vcc, across to reset, and along the top to R1.
    const CPoint top = ElectronicLayout::FarEnd(*upper, 0);
    lay.Wire(supply, vcc);
    lay.Wire(vcc, reset);
    lay.Path({top, CPoint(top.x, supply.y), supply});
    // Discharge between the resistors.
    const CPoint middle = ElectronicLayout::FarEnd(*upper, 1);
    lay.Wire(middle, discharge);
    lay.Wire(middle, ElectronicLayout::FarEnd(*lower, 0));
    // Threshold and trigger together, and from trigger to the capacitor.
    lay.Wire(threshold, trigger);
    const int bend = (column + trigger.x) / 2;
    lay.Path({timing, CPoint(bend, timing.y), CPoint(bend, trigger.y), trigger});
    lay.Wire(output, ElectronicLayout::FarEnd(*lamp, 0));
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*cap, 1));
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*timer, C555::kGround));
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*lamp, 1));
    if (parts) *parts = {timer, lamp, cap};
    return design;
}

std::unique_ptr<CCircuit> BuildOpampRelaxation(double farads, double rate, C741** opamp) {
    auto design = NewElectronicDesign();
    design->SetTitle("An op-amp relaxation oscillator");
    design->SetSampleRate(rate);
    ElectronicLayout lay(*design);
    auto* op = lay.Place(new C741, CPoint(320, 160));
    op->SetModelType(C741::k741, true);
    op->SetControlState(nullptr, 0);
    auto* feedback = WithValue(lay.Place(new CResistor, CPoint(480, 96)), 10000.0);
    auto* divider = WithValue(lay.Place(new CResistor, CPoint(544, 96)), 10000.0);
    auto* timing = WithValue(lay.Place(new CResistor, CPoint(160, 96)), 10000.0);
    auto* cap = WithValue(lay.Place(new CCapacitor, CPoint(96, 96)), farads);
    lay.Tie(*op, 2, *feedback, 0);
    lay.Tie(*feedback, 1, *op, 1);
    lay.Tie(*divider, 0, *op, 1);
    lay.Tie(*op, 2, *timing, 0);
    lay.Tie(*timing, 1, *op, 0);
    lay.Tie(*cap, 0, *op, 0);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*divider, 1));
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*cap, 1));
    if (opamp) *opamp = op;
    return design;
}

std::unique_ptr<CCircuit> BuildLampsAndICsSample() {
    auto design = NewElectronicDesign();
    design->SetTitle("Lamps, display and ICs");
    ElectronicLayout lay(*design);
    auto* pictorial = new CFilament;
    pictorial->SetPictorial();
    auto* display = new CSevenSegmentDisplay;
    auto* op741 = new C741;
    CComponent* parts[] = {new CBulb, new CFilament, pictorial, display, new C555, new C741, op741, new C2803A, new C293};
    int x = 96;
    for (CComponent* part : parts) {
        lay.Place(part, CPoint(x, 96));
        x += 112;
    }
    op741->SetModelType(C741::k741, true);
    display->Segment(0).displayState = 4;
    display->Segment(6).displayState = 4;
    return design;
}
