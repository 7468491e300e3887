// Circuits for the tests of the junction devices and transistors: parts
// placed in a row on the sheet, tied together by wires that run down to a
// row of their own and back up, rails and resistors made in one call, and
// the design run headless.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/explode.h"
#include "core/headless_run.h"
#include "electronic_fixture.h"
#include "text/value_label.h"

namespace electronic_test {

class JunctionTest : public ElectronicTest {
public:
    void SetUp() override {
        ElectronicTest::SetUp();
        lay_ = std::make_unique<ElectronicLayout>(*design);
    }
    void TearDown() override {
        lay_.reset();
        ElectronicTest::TearDown();
    }
    // Starts over with an empty design.
    void Fresh() {
        lay_.reset();
        design = NewElectronicDesign();
        lay_ = std::make_unique<ElectronicLayout>(*design);
        ties_ = 0;
        column_ = 0;
    }

    template <class C>
    C* Put(C* part, int orientation = 0) {
        column_ += 120;
        return lay_->Place(part, CPoint(column_, 96), orientation);
    }
    static CPoint End(CComponent* c, int terminal) { return ElectronicLayout::FarEnd(*c, terminal); }
    // Joins two terminals by a wire of its own.
    // The wires run from left to right: a wire's ends are joined in the
    // order the layout meets them, its left end first.
    void Tie(CComponent* a, int ta, CComponent* b, int tb) {
        CPoint p = End(a, ta), q = End(b, tb);
        if (q.x < p.x) std::swap(p, q);
        const int row = 2000 + 16 * ties_++;
        lay_->Path({p, CPoint(p.x, row), CPoint(q.x, row), q});
    }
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

    std::unique_ptr<ElectronicLayout> lay_;
    int ties_ = 0;
    int column_ = 0;
};

}  // namespace electronic_test
