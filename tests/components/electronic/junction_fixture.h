// Circuits for the tests of the junction devices and transistors: parts
// placed in a row on the sheet, tied together by wires that run down to a
// row of their own and back up, rails and resistors made in one call, and
// the design run headless.
#pragma once

#include <gtest/gtest.h>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/explode.h"
#include "core/headless_run.h"
#include "electronic_fixture.h"
#include "support/electronic/junction_designs.h"
#include "text/value_label.h"

namespace electronic_test {

class JunctionTest : public ElectronicTest {
public:
    void SetUp() override {
        ElectronicTest::SetUp();
        lay_ = std::make_unique<TiedLayout>(*design);
    }
    void TearDown() override {
        lay_.reset();
        ElectronicTest::TearDown();
    }
    // Starts over with an empty design.
    void Fresh() {
        lay_.reset();
        design = NewElectronicDesign();
        lay_ = std::make_unique<TiedLayout>(*design);
    }

    template <class C>
    C* Put(C* part, int orientation = 0) {
        return lay_->Put(part, orientation);
    }
    void Tie(CComponent* a, int ta, CComponent* b, int tb) { lay_->Tie(a, ta, b, tb); }
    // A rail of `volts`, a resistor of `ohms`, an earth.
    CVoltRail* Rail(double volts) {
        auto* r = Put(new CVoltRail);
        ValueLabelOf(*r)->number.SetValue(volts);
        return r;
    }
    CResistor* Res(double ohms) {
        auto* r = Put(new CResistor);
        ValueLabelOf(*r)->number.SetValue(ohms);
        return r;
    }
    CEarth* Earth() { return Put(new CEarth); }
    // A resistor from the rail (or earth) part's terminal 0 to a terminal.
    CResistor* Feed(CComponent* source, CComponent* part, int terminal, double ohms) {
        CResistor* r = Res(ohms);
        Tie(source, 0, r, 0);
        Tie(r, 1, part, terminal);
        return r;
    }
    // A wire from the rail (or earth) part's terminal 0 to a terminal.
    void Wire(CComponent* source, CComponent* part, int terminal) { Tie(source, 0, part, terminal); }

    // Runs `steps` accepted steps (all must be accepted).
    void Run(int steps = 3) {
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(steps), steps);
    }
    // The destroyed-part marker of a part, or null.
    static CExplode* MarkerOf(CComponent* c) { return c->IsDestroyed() ? dynamic_cast<CExplode*>(c->firstChild) : nullptr; }

    std::unique_ptr<TiedLayout> lay_;
};

}  // namespace electronic_test
