/*
 * Builds small circuits of diodes, LEDs and transistors in code, some as drawn examples and some
 * as chains of any length. The two examples put parts end to end on the sheet, so that touching
 * terminals join with few wires or none. The ladder and the chain go through TiedLayout instead:
 * parts are put down first and then joined by terminal number, each tie on a row of its own. Both
 * of these carry the driving part from one pass of the loop to the next.
 */
#include "support/electronic/junction_designs.h"

#include <utility>

#include "components/electronic/diodes.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "components/electronic/transistors.h"
#include "support/electronic/electronic_designs.h"
#include "platform/numbers/number.h"

// The LED is placed on the resistor's lower end and so needs no wire. Only the supply side and the
// return are drawn.
std::unique_ptr<CCircuit> BuildRedLedExample() {
    auto design = NewElectronicDesign();
    design->SetTitle("A red LED on a 9 V battery");
    ElectronicLayout lay(*design);
    // The battery stands at x = 96 with its positive end up; the resistor
    // and below it the LED stand at x = 192.
    auto* battery = lay.Place(new CBattery, CPoint(96, 96));
    const CPoint minus = ElectronicLayout::FarEnd(*battery, 1);
    auto* resistor = lay.Place(new CResistor, CPoint(192, 96));
    SetLabelValue(*resistor, kLedExampleOhms, kPrefixNone);
    auto* led = lay.Place(new CLED, ElectronicLayout::FarEnd(*resistor, 1));
    const CPoint bottom = ElectronicLayout::FarEnd(*led, 1);
    lay.Wire(CPoint(96, 96), CPoint(192, 96));
    // Runs down from the battery's negative end to the level of the LED's lower end, then across.
    // The earth goes on the corner and joins there.
    lay.Path({minus, CPoint(minus.x, bottom.y), bottom});
    lay.Place(new CEarth, CPoint(minus.x, bottom.y));
    return design;
}

// Uses no wires: each part is anchored on an end of one placed before it, so the order of the
// calls is fixed. Changing the anchor or orientation of one part moves everything placed after it.
std::unique_ptr<CCircuit> BuildTransistorSwitchExample() {
    auto design = NewElectronicDesign();
    design->SetTitle("A transistor switch");
    ElectronicLayout lay(*design);
    auto* rail = lay.Place(new CVoltRail, CPoint(96, 96));
    auto* pot = lay.Place(new CPot, ElectronicLayout::FarEnd(*rail, 0));
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*pot, 1));
    // The base resistor lies on its side from the wiper to the base.
    auto* base = lay.Place(new CResistor, ElectronicLayout::FarEnd(*pot, 2), 1, 1);
    SetLabelValue(*base, 10.0, kPrefixKilo);
    // Anchored by terminal 1, the base; terminal 0 is the collector and terminal 2 the emitter.
    auto* q = lay.Place(new CNPN, ElectronicLayout::FarEnd(*base, 0), 0, 1);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*q, 2));
    // Above the collector: the LED, its resistor and the second rail.
    auto* led = lay.Place(new CLED, ElectronicLayout::FarEnd(*q, 0), 0, 1);
    auto* load = lay.Place(new CResistor, ElectronicLayout::FarEnd(*led, 0), 0, 1);
    SetLabelValue(*load, kLedExampleOhms, kPrefixNone);
    lay.Place(new CVoltRail, ElectronicLayout::FarEnd(*load, 0));
    return design;
}

std::unique_ptr<CCircuit> BuildJunctionPartsSample() {
    auto design = NewElectronicDesign();
    design->SetTitle("Junction devices and transistors");
    ElectronicLayout lay(*design);
    CComponent* parts[] = {new CDiode, new CLED,     new CLED_G,   new CLED_Y, new CZener,   new CThyristor,
                           new CNPN,   new CPNP,     new CMOSFETn, new CMOSFETp, new CPhotoQ, new CIsolator,
                           new CLED,   new CLED_G,   new CLED_Y};
    int x = 96;
    int n = 0;
    for (CComponent* part : parts) {
        // The first twelve parts keep their usual look and the last three, the LEDs listed again,
        // are pictorial. The choice goes by position, so a part added to the list must go before
        // those three and the 12 must rise with it.
        if (n++ >= 12) part->SetPictorial();
        lay.Place(part, CPoint(x, 96));
        x += 96;
    }
    return design;
}

// Draws a U: down from the left terminal, along the row and up to the right one. When ties_ is 2
// the row lies at 2032. The swap changes only the drawing order, as a tie has no direction. Both
// terminals must exist, since a missing one would read as (0, 0).
void TiedLayout::Tie(CComponent* a, int ta, CComponent* b, int tb) {
    CPoint p = ElectronicLayout::FarEnd(*a, ta), q = ElectronicLayout::FarEnd(*b, tb);
    if (q.x < p.x) std::swap(p, q);
    const int row = 2000 + 16 * ties_++;
    lay_.Path({p, CPoint(p.x, row), CPoint(q.x, row), q});
}

namespace {

CVoltRail* RailOf(TiedLayout& lay, double volts) {
    auto* rail = lay.Put(new CVoltRail);
    SetLabelValue(*rail, volts, kPrefixNone);
    return rail;
}

// The label takes plain ohms without a prefix, so 10 kohm is passed as 10000.
CResistor* ResistorOf(TiedLayout& lay, double ohms) {
    auto* r = lay.Put(new CResistor);
    SetLabelValue(*r, ohms, kPrefixNone);
    return r;
}

}  // namespace

// Each stage adds five parts and five ties, so three stages make 16 parts with the first rail.
// Every stage has its own 5 V rail and earth. With zero stages only the driving rail is left.
std::unique_ptr<CCircuit> BuildInverterLadder(int stages) {
    auto design = NewElectronicDesign();
    design->SetTitle("A ladder of transistor inverters");
    TiedLayout lay(*design);
    // Held as a plain component because it is a rail at first and a transistor later; terminal 0
    // is the driving end of both.
    CComponent* drive = RailOf(lay, 5.0);
    for (int i = 0; i < stages; ++i) {
        auto* base = ResistorOf(lay, 10000.0);
        auto* q = lay.Put(new CNPN);
        auto* load = ResistorOf(lay, 1000.0);
        CVoltRail* rail = RailOf(lay, 5.0);
        auto* earth = lay.Put(new CEarth);
        lay.Tie(drive, 0, base, 0);
        lay.Tie(base, 1, q, 1);
        lay.Tie(q, 0, load, 1);
        lay.Tie(load, 0, rail, 0);
        lay.Tie(q, 2, earth, 0);
        drive = q;  // its collector (terminal 0) drives the next base
    }
    return design;
}

// The resistors form the series line and each diode goes from its resistor's far end to earth, so
// the diodes are not in series with one another. A count of 3 makes 10 parts: the rail and three
// each of resistor, diode and earth.
std::unique_ptr<CCircuit> BuildDiodeChain(int count) {
    auto design = NewElectronicDesign();
    design->SetTitle("A chain of diodes");
    TiedLayout lay(*design);
    CComponent* from = RailOf(lay, 9.0);
    int fromTerminal = 0;
    for (int i = 0; i < count; ++i) {
        auto* r = ResistorOf(lay, 100.0);
        auto* d = lay.Put(new CDiode);
        auto* earth = lay.Put(new CEarth);
        lay.Tie(from, fromTerminal, r, 0);
        lay.Tie(r, 1, d, 0);
        lay.Tie(d, 1, earth, 0);
        // The next resistor starts at the joint of this resistor and its diode, terminal 1,
        // whereas the rail was tapped at terminal 0.
        from = r;
        fromTerminal = 1;
    }
    return design;
}
