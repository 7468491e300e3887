// Designs of the junction devices and transistors made in code: the two
// shipped examples and a sample that holds one part of every class, for the
// design fuzz seeds.
#pragma once

#include <memory>

#include "core/circuit.h"
#include "support/electronic/electronic_designs.h"

// Parts in a row on the sheet, 120 units apart, tied together by wires that
// run down to a row of their own and back up.
class TiedLayout {
public:
    explicit TiedLayout(CCircuit& design) : lay_(design) {}

    template <class C>
    C* Put(C* part, int orientation = 0) {
        column_ += 120;
        return lay_.Place(part, CPoint(column_, 96), orientation);
    }
    // Joins two terminals by a wire of its own. The wires run from left to
    // right: the layout joins a wire's ends in the order it meets them, its
    // left end first.
    void Tie(CComponent* a, int ta, CComponent* b, int tb);

private:
    ElectronicLayout lay_;
    int column_ = 0;
    int ties_ = 0;
};

// The red LED's series resistor: about 15 mA from 9 V with the LED's
// 1.9 V at that current.
constexpr double kLedExampleOhms = 470.0;

// A 9 V battery lights a red LED through 470 ohms, its negative end earthed.
std::unique_ptr<CCircuit> BuildRedLedExample();

// A 9 V rail across a 10k potentiometer; the wiper drives an NPN's base
// through 10k; the collector lights a red LED through 470 ohms from a
// second 9 V rail.
std::unique_ptr<CCircuit> BuildTransistorSwitchExample();

// One part of each junction and transistor class, the LEDs also in their
// pictorial form, side by side and unwired.
std::unique_ptr<CCircuit> BuildJunctionPartsSample();

// A ladder of NPN inverters on 5 V rails: each collector through 1 kohm
// from the rail, each base through 10 kohm from the collector before it
// (the first from the rail), each emitter earthed.
std::unique_ptr<CCircuit> BuildInverterLadder(int stages);

// A chain of diodes to earth from 9 V: resistor, then a diode from its end
// to earth and the next resistor on from there, `count` times.
std::unique_ptr<CCircuit> BuildDiodeChain(int count);
