#include "support/electronic/ic_designs.h"


#include "components/electronic/drivers.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/lamps.h"
#include "components/electronic/reactive.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "components/electronic/timer_opamp.h"
#include "support/electronic/electronic_designs.h"
#include "text/numbers/number.h"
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
    auto* rail = WithValue(lay.Place(new CVoltRail, CPoint(96, 64)), 9.0);
    auto* timer = lay.Place(new C555, CPoint(400, 96));
    auto* upper = WithValue(lay.Place(new CResistor, CPoint(208, 96)), r1);
    auto* lower = WithValue(lay.Place(new CResistor, CPoint(272, 96)), r2);
    auto* cap = WithValue(lay.Place(new CCapacitor, CPoint(176, 256)), farads);
    auto* lamp = lay.Place(new CBulb, CPoint(560, 160));
    // Every tie is a wire of its own from terminal to terminal.
    lay.Tie(*rail, 0, *upper, 0);
    lay.Tie(*rail, 0, *timer, C555::kVcc);
    lay.Tie(*rail, 0, *timer, C555::kReset);
    lay.Tie(*upper, 1, *timer, C555::kDischarge);
    lay.Tie(*upper, 1, *lower, 0);
    lay.Tie(*lower, 1, *timer, C555::kThreshold);
    lay.Tie(*lower, 1, *timer, C555::kTrigger);
    lay.Tie(*lower, 1, *cap, 0);
    lay.Tie(*timer, C555::kOutput, *lamp, 0);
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
