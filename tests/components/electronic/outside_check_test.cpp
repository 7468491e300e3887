// An outside check of the sources, rails and resistive parts: designs built
// here are saved through the program's own save path, stepped by the
// vexo-bench tool, and compared node by node with ngspice's operating point
// of the same circuit written as a SPICE deck.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <utility>

#include "../../core/solver/spice_network.h"
#include "components/electronic/generators.h"
#include "components/electronic/handles.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/headless_run.h"
#include "components/electronic/diodes.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/handles.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "components/electronic/transistors.h"
#include "electronic_fixture.h"
#include "support/electronic/junction_spice.h"
#include "text/value_label.h"

namespace {

using namespace electronic_test;

class OutsideCheck : public ElectronicTest {
protected:
    // Joins two terminal ends by a wire that runs down to a row of its own
    // and back up, so that it meets nothing else on the way. The wires run
    // from left to right: the layout joins a wire's ends in the order it
    // meets them, its left end first.
    void Tie(ElectronicLayout& lay, CPoint a, CPoint b) {
        if (b.x < a.x) std::swap(a, b);
        const int row = 2000 + 16 * ties_++;
        lay.Path({a, CPoint(a.x, row), CPoint(b.x, row), b});
    }
    static CPoint End(CComponent* c, int terminal) { return ElectronicLayout::FarEnd(*c, terminal); }

    // Saves the design, steps it once with vexo-bench and compares every
    // terminal's value with ngspice's voltage of its net, within an
    // absolute tolerance plus a share of the expected value.
    void Check(double absolute = 1e-3, double relative = 0.0) {
        std::map<TerminalKey, int> nets;
        const std::string deck = ElectronicSpiceDeck(*design, &nets);
        spicecheck::TempDir dir;
        ASSERT_TRUE(dir.Ok());
        const std::string path = (dir.Path() / "design.wzn").string();
        std::string error;
        ASSERT_TRUE(SaveDesignFile(*design, path, &error)) << error;
        const spicecheck::ProcessResult bench =
            spicecheck::RunProcess({std::string(VEXO_TOOLS_DIR) + "/vexo-bench", path, "--steps", "1"}, dir.Path());
        ASSERT_TRUE(bench.started);
        ASSERT_EQ(bench.exitCode, 0) << bench.output;
        const spicecheck::SpiceRun spice = spicecheck::RunNgspice(deck);
        ASSERT_TRUE(spice.op.has_value()) << spice.error << "\n" << deck;
        int compared = 0;
        for (const BenchTerminalLine& t : ParseBenchOutput(bench.output)) {
            const auto& [cls, number, index] = t.key;
            auto net = nets.find(t.key);
            ASSERT_NE(net, nets.end()) << cls << "[" << number << "] terminal " << index;
            const double expected = net->second == 0 ? 0.0 : spice.op->voltages.at(net->second);
            EXPECT_NEAR(t.value, expected, absolute + relative * std::fabs(expected)) << cls << "[" << number << "] terminal " << index << "\n" << deck;
            ++compared;
        }
        EXPECT_EQ(compared, static_cast<int>(nets.size())) << bench.output;
        EXPECT_GT(compared, 0);
        if (std::getenv("VEXO_SHOW_OUTSIDE_CHECK")) std::fprintf(stderr, "%s%s", deck.c_str(), bench.output.c_str());
    }

    // Every terminal of the parts is joined to a net.
    static void ExpectConnected(std::initializer_list<CComponent*> parts) {
        for (CComponent* c : parts)
            for (CTerminal* t : c->Terminals()) EXPECT_TRUE(t->IsConnected()) << c->GetRuntimeClass()->m_lpszClassName;
    }

    int ties_ = 0;
};

TEST_F(OutsideCheck, ABatteryAcrossADividerWithItsNegativeEarthed) {
    ElectronicLayout lay(*design);
    auto* battery = lay.Place(new CBattery, CPoint(96, 96));
    auto* upper = lay.Place(new CResistor, CPoint(200, 96));
    SetLabelValue(*upper, 10.0, kPrefixKilo);
    auto* lower = lay.Place(new CResistor, CPoint(300, 96));
    SetLabelValue(*lower, 4.7, kPrefixKilo);
    auto* earth = lay.Place(new CEarth, CPoint(400, 96));
    Tie(lay, End(battery, 0), End(upper, 0));
    Tie(lay, End(upper, 1), End(lower, 0));
    Tie(lay, End(lower, 1), End(battery, 1));
    Tie(lay, End(battery, 1), End(earth, 0));
    Check();
}

TEST_F(OutsideCheck, PotentiometersBetweenARailAndEarthInBothOrientations) {
    struct Case {
        int orientation;
        int position;  // of the slider, 3 to 23
    };
    for (const Case& c : {Case{0, 10}, Case{2, 10}, Case{0, 3}, Case{2, 23}, Case{1, 17}, Case{3, 6}}) {
        SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation << ", slider " << c.position);
        design = NewElectronicDesign();
        ties_ = 0;
        ElectronicLayout lay(*design);
        auto* rail = lay.Place(new CVoltRail, CPoint(96, 96));
        SetLabelValue(*rail, 12.0, kPrefixNone);
        auto* pot = lay.Place(new CPot, CPoint(200, 96), c.orientation);
        dynamic_cast<CSlider*>(pot->GetSliderChild())->SetPosition(design.get(), c.position);
        auto* load = lay.Place(new CResistor, CPoint(400, 96));
        SetLabelValue(*load, 2.2, kPrefixKilo);
        auto* top = lay.Place(new CEarth, CPoint(500, 96));
        auto* bottom = lay.Place(new CEarth, CPoint(600, 96));
        Tie(lay, End(rail, 0), End(pot, 0));
        Tie(lay, End(pot, 1), End(top, 0));
        Tie(lay, End(pot, 2), End(load, 0));
        Tie(lay, End(load, 1), End(bottom, 0));
        Check();
    }
}

TEST_F(OutsideCheck, BatteriesInSeriesWithInternalResistanceFeedANetwork) {
    for (bool internal : {false, true}) {
        SCOPED_TRACE(internal ? "with internal resistance" : "ideal batteries");
        design = NewElectronicDesign();
        ties_ = 0;
        const uint32_t f = design->GetStoredFlags();
        design->SetStoredFlags(internal ? f | kBatteryResistance : f & ~uint32_t{kBatteryResistance});
        ElectronicLayout lay(*design);
        auto* cell = lay.Place(new CBattery, CPoint(96, 96));
        SetLabelValue(*cell, 4.5, kPrefixNone);
        auto* nine = lay.Place(new CBattery9V, CPoint(200, 96));
        auto* r1 = lay.Place(new CResistor, CPoint(300, 96));
        SetLabelValue(*r1, 100.0, kPrefixNone);
        auto* r2 = lay.Place(new CResistor, CPoint(400, 96));
        SetLabelValue(*r2, 330.0, kPrefixNone);
        auto* r3 = lay.Place(new CResistor, CPoint(500, 96));
        SetLabelValue(*r3, 47.0, kPrefixNone);
        auto* earth = lay.Place(new CEarth, CPoint(600, 96));
        Tie(lay, End(cell, 1), End(earth, 0));
        Tie(lay, End(cell, 0), End(nine, 0));  // the cell's positive to the 9 V battery's negative
        Tie(lay, End(nine, 1), End(r1, 0));
        Tie(lay, End(r1, 1), End(r2, 0));
        Tie(lay, End(r2, 1), End(earth, 0));
        Tie(lay, End(r1, 1), End(r3, 0));
        Tie(lay, End(r3, 1), End(earth, 0));
        Check();
    }
}

TEST_F(OutsideCheck, AnAdjustableRailThroughAVariableResistorConnectorAndFuse) {
    ElectronicLayout lay(*design);
    auto* slide = lay.Place(new CVSlide, CPoint(96, 96));
    dynamic_cast<CSlider*>(slide->GetSliderChild())->SetPosition(design.get(), 8);
    auto* vr = lay.Place(new CVResistor, CPoint(200, 96));
    SetLabelValue(*vr, 1.0, kPrefixKilo);
    dynamic_cast<CSlider*>(vr->GetSliderChild())->SetPosition(design.get(), 11);
    auto* thru = lay.Place(new CRailThru, CPoint(300, 96));
    auto* fuse = lay.Place(new CFuse, CPoint(400, 96));
    auto* load = lay.Place(new CResistor, CPoint(500, 96));
    SetLabelValue(*load, 680.0, kPrefixNone);
    auto* zero = lay.Place(new CVZero, CPoint(600, 96));
    auto* rail = lay.Place(new CVoltRail, CPoint(700, 96));
    auto* other = lay.Place(new CResistor, CPoint(800, 96));
    Tie(lay, End(slide, 0), End(vr, 0));
    Tie(lay, End(vr, 1), End(thru, 0));
    Tie(lay, End(thru, 1), End(fuse, 0));
    Tie(lay, End(fuse, 1), End(load, 0));
    Tie(lay, End(load, 1), End(zero, 0));
    // A second source on its own net, returned through the zero-volt rail.
    Tie(lay, End(rail, 0), End(other, 0));
    Tie(lay, End(other, 1), End(zero, 0));
    Check();
}

TEST_F(OutsideCheck, CurrentSourcesIntoTheResistorNetwork) {
    // 1 mA through one resistor of a network (pin 4 to pin 13), the other
    // pins left open; 25 mA into the eight of a second network side by side.
    ElectronicLayout lay(*design);
    auto* source = lay.Place(new CCurrent, CPoint(96, 96));
    SetLabelValue(*source, 1.0, kPrefixMilli);
    auto* single = lay.Place(new CResistors, CPoint(200, 96));
    SetLabelValue(*single, 470.0, kPrefixNone);
    auto* earth = lay.Place(new CEarth, CPoint(300, 96));
    Tie(lay, End(source, 0), End(single, 3));
    Tie(lay, End(single, 12), End(earth, 0));
    Tie(lay, End(source, 1), End(earth, 0));

    auto* big = lay.Place(new CCurrent, CPoint(500, 96));
    SetLabelValue(*big, 25.0, kPrefixMilli);
    auto* parallel = lay.Place(new CResistors, CPoint(600, 96));
    auto* ground = lay.Place(new CEarth, CPoint(700, 96));
    for (int k = 0; k < CResistors::kPairs; ++k) {
        Tie(lay, End(big, 0), End(parallel, k));
        Tie(lay, End(parallel, 15 - k), End(ground, 0));
    }
    Tie(lay, End(big, 1), End(ground, 0));
    Check();
}

TEST_F(OutsideCheck, OneMilliampereIntoNothingStaysNearAThousandVolts) {
    // The closed form: below the knee the model conducts 2.2962e-8 / 1000 S,
    // so the current drives it over 1000 V, into the segments above the knee
    // whose conductance doubles every 17.8 mV; the voltage ends where their
    // current reaches 1 mA.
    ElectronicLayout lay(*design);
    auto* source = lay.Place(new CCurrent, CPoint(96, 96));
    SetLabelValue(*source, 1.0, kPrefixMilli);
    lay.Place(new CEarth, End(source, 1));
    HeadlessRun run(*design);
    ASSERT_EQ(run.Run(2), 2);
    const double v = source->GetTerminal(0)->Value() - source->GetTerminal(1)->Value();
    const CDiodeModel& m = source->compliance;
    EXPECT_GT(v, 1000.0);
    EXPECT_LT(v, 1000.0 + CDiodeModel::kOnSpan);
    // The model's line at that voltage carries the whole current.
    EXPECT_NEAR(m.Evaluate(v), 1e-3, 1e-9);
    EXPECT_GE(v, m.m_lower - 1e-9);
    EXPECT_LE(v, m.m_upper + 1e-9);
}

// --- Junction devices and transistors ---
//
// The junctions are chains of lines within one segment (17.8 mV) of the
// exponential the deck's models fit to them, and the MOSFET's channel is a
// grid of 50 mV cells: node voltages agree within 20 mV (junction
// voltages) plus 1 % (the currents those voltages set through resistors).
constexpr double kJunctionVolts = 0.02;
constexpr double kJunctionShare = 0.01;

TEST(JunctionFit, TheFittedDiodeFollowsTheDoublingSteps) {
    // About 25.7 mV per e-fold: the current doubles every 17.8 mV.
    EXPECT_NEAR(junction_spice::EFoldVoltage(), 0.02568, 0.00001);
    const double is = junction_spice::SaturationCurrent(0.35);
    const double nvt = junction_spice::EFoldVoltage();
    // At the knee plus n steps the exponential meets the line's current
    // at its lower bound, 2.2962e-8 A x 2^n.
    for (int n : {0, 5, 20}) {
        const double v = 0.35 + n * CDiodeModel::kStep;
        EXPECT_NEAR(is * std::exp(v / nvt) / (2.2962e-8 * std::ldexp(1.0, n)), 1.0, 1e-9) << n;
    }
}

TEST_F(OutsideCheck, ADiodeAndAZenerWithResistors) {
    ElectronicLayout lay(*design);
    auto* rail = lay.Place(new CVoltRail, CPoint(96, 96));
    SetLabelValue(*rail, 12.0, kPrefixNone);
    auto* r1 = lay.Place(new CResistor, CPoint(200, 96));
    SetLabelValue(*r1, 2.2, kPrefixKilo);
    auto* diode = lay.Place(new CDiode, CPoint(300, 96));
    auto* r2 = lay.Place(new CResistor, CPoint(400, 96));
    SetLabelValue(*r2, 1.0, kPrefixKilo);
    auto* zener = lay.Place(new CZener, CPoint(500, 96));
    auto* r3 = lay.Place(new CResistor, CPoint(600, 96));
    SetLabelValue(*r3, 4.7, kPrefixKilo);
    auto* earth = lay.Place(new CEarth, CPoint(700, 96));
    // Rail - 2.2k - diode - 1k - zener (reverse) - earth, with 4.7k across
    // the zener.
    Tie(lay, End(rail, 0), End(r1, 0));
    Tie(lay, End(r1, 1), End(diode, 0));
    Tie(lay, End(diode, 1), End(r2, 0));
    Tie(lay, End(r2, 1), End(zener, 0));
    Tie(lay, End(zener, 1), End(earth, 0));
    Tie(lay, End(zener, 0), End(r3, 0));
    Tie(lay, End(r3, 1), End(earth, 0));
    ExpectConnected({diode, zener});
    Check(kJunctionVolts, kJunctionShare);
}

TEST_F(OutsideCheck, BipolarTransistorsActiveAndSaturated) {
    struct Case {
        bool pnp;
        double baseOhms;  // 1 Mohm: about 11 uA, active; 10 kohm: saturated
    };
    for (const Case& c : {Case{false, 1e6}, Case{false, 1e4}, Case{true, 1e6}, Case{true, 1e4}}) {
        SCOPED_TRACE(::testing::Message() << (c.pnp ? "PNP" : "NPN") << " base " << c.baseOhms);
        design = NewElectronicDesign();
        ties_ = 0;
        ElectronicLayout lay(*design);
        CNPN* q = c.pnp ? lay.Place(new CPNP, CPoint(96, 96)) : lay.Place(new CNPN, CPoint(96, 96));
        auto* rail = lay.Place(new CVoltRail, CPoint(200, 96));
        SetLabelValue(*rail, 12.0, kPrefixNone);
        auto* rb = lay.Place(new CResistor, CPoint(300, 96));
        ValueLabelOf(*rb)->number.SetValue(c.baseOhms);
        auto* rc = lay.Place(new CResistor, CPoint(400, 96));
        SetLabelValue(*rc, 1.0, kPrefixKilo);
        auto* earth = lay.Place(new CEarth, CPoint(500, 96));
        const int collector = c.pnp ? 2 : 0, emitter = c.pnp ? 0 : 2;
        // NPN: base and collector fed from the rail, emitter earthed; PNP:
        // emitter on the rail, base and collector returned to earth.
        CComponent* feed = c.pnp ? static_cast<CComponent*>(earth) : rail;
        CComponent* common = c.pnp ? static_cast<CComponent*>(rail) : earth;
        Tie(lay, End(feed, 0), End(rb, 0));
        Tie(lay, End(rb, 1), End(q, 1));
        Tie(lay, End(feed, 0), End(rc, 0));
        Tie(lay, End(rc, 1), End(q, collector));
        Tie(lay, End(common, 0), End(q, emitter));
        ExpectConnected({q});
        Check(kJunctionVolts, kJunctionShare);
    }
}

TEST_F(OutsideCheck, AnNChannelMosfetAgainstALevelOneModel) {
    // On cell bounds of the overdrive (saturated) and far into the triode
    // region.
    for (double gate : {1.05, 1.1, 1.15, 3.0}) {
        SCOPED_TRACE(gate);
        design = NewElectronicDesign();
        ties_ = 0;
        ElectronicLayout lay(*design);
        auto* m = lay.Place(new CMOSFETn, CPoint(96, 96));
        auto* supply = lay.Place(new CVoltRail, CPoint(200, 96));
        SetLabelValue(*supply, 10.0, kPrefixNone);
        auto* bias = lay.Place(new CVoltRail, CPoint(300, 96));
        SetLabelValue(*bias, gate, kPrefixNone);
        auto* load = lay.Place(new CResistor, CPoint(400, 96));
        SetLabelValue(*load, 1.0, kPrefixKilo);
        auto* earth = lay.Place(new CEarth, CPoint(500, 96));
        Tie(lay, End(supply, 0), End(load, 0));
        Tie(lay, End(load, 1), End(m, 0));
        Tie(lay, End(bias, 0), End(m, 1));
        Tie(lay, End(earth, 0), End(m, 2));
        ExpectConnected({m});
        Check(0.02, kJunctionShare);
    }
}

}  // namespace
