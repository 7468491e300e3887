// Shared pieces of the mechanical parts' tests: the electronic fixture (a
// design and fake services), and a part that applies a constant torque or
// force to another part's terminal, as a torque or force source would.
#pragma once

#include "../electronic/electronic_fixture.h"
#include "components/mechanical/mech_comp.h"
#include "components/mechanical/mechanical_conventions.h"

namespace mechanical_test {

using electronic_test::ElectronicTest;
using electronic_test::Find;
using electronic_test::RoundTrip;

// Pushes a constant torque (or force) into the node of a terminal of
// another part: positive values act towards increasing angle.
class CTorqueStamp : public CMechComp {
public:
    CTorqueStamp(CTerminal* target, double torque) : target_(target), torque_(torque) {}
    void Stamp(CMatrix& m) override { StampToReference(m, 0.0, -torque_, target_); }
    // Of the kind of a source: never the design's reference.
    int GetElementKind() override { return 5; }

private:
    CTerminal* target_;
    double torque_;
};

class MechanicalTest : public ElectronicTest {};

}  // namespace mechanical_test
