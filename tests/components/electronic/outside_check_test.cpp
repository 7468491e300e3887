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

#include "../../core/solver/spice_network.h"
#include "components/electronic/handles.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "electronic_fixture.h"

namespace {

using namespace electronic_test;

class OutsideCheck : public ElectronicTest {
protected:
    // Joins two terminal ends by a wire that runs down to a row of its own
    // and back up, so that it meets nothing else on the way.
    void Tie(ElectronicLayout& lay, CPoint a, CPoint b) {
        const int row = 2000 + 16 * ties_++;
        lay.Path({a, CPoint(a.x, row), CPoint(b.x, row), b});
    }
    static CPoint End(CComponent* c, int terminal) { return ElectronicLayout::FarEnd(*c, terminal); }

    // Saves the design, steps it once with vexo-bench and compares every
    // terminal's value with ngspice's voltage of its net.
    void Check() {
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
            EXPECT_NEAR(t.value, expected, 1e-3) << cls << "[" << number << "] terminal " << index << "\n" << deck;
            ++compared;
        }
        EXPECT_EQ(compared, static_cast<int>(nets.size())) << bench.output;
        EXPECT_GT(compared, 0);
        if (std::getenv("VEXO_SHOW_OUTSIDE_CHECK")) std::fprintf(stderr, "%s%s", deck.c_str(), bench.output.c_str());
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

}  // namespace
