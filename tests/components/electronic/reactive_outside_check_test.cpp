// An outside check of the capacitors, the inductor and the switches over
// time: designs built here are saved through the program's own save path,
// stepped by the vexo-bench tool, and compared node by node with ngspice's
// transient analysis of the same circuit at the design's step, integrated
// by backward Euler (gear of order 1) as the program integrates.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../core/solver/spice_network.h"
#include "components/electronic/contacts.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/reactive.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "electronic_fixture.h"
#include "text/value_label.h"

namespace {

using namespace electronic_test;

class ReactiveOutsideCheck : public ElectronicTest {
protected:

    // ngspice's node voltages at the given step counts: the deck's
    // operating point replaced by a transient analysis at the design's
    // step, sampled on that step's grid.
    std::map<int, std::map<int, double>> SpiceTransient(const std::string& opDeck, const std::vector<int>& steps,
                                                        std::vector<int>& nodes) {
        const double h = 1.0 / design->sampleRate;
        const int last = steps.back();
        std::string deck = opDeck;
        const size_t op = deck.find(".op\n");
        EXPECT_NE(op, std::string::npos);
        std::string probes;
        for (int n : nodes) probes += fmt::format(" v({})", n);
        deck.replace(op, 4,
                     fmt::format(".options method=gear maxord=1\n.tran {:.17g} {:.17g} 0 {:.17g} uic\n"
                                 ".control\nset wr_singlescale\nrun\nlinearize{}\nwrdata tran.txt{}\nquit\n.endc\n",
                                 h, h * last, h, probes, probes));
        deck_ = deck;
        spicecheck::TempDir dir;
        EXPECT_TRUE(dir.Ok());
        {
            std::ofstream out(dir.Path() / "deck.cir", std::ios::binary);
            out << deck;
        }
        const spicecheck::ProcessResult run = spicecheck::RunProcess({"ngspice", "-b", "deck.cir"}, dir.Path());
        EXPECT_TRUE(run.started);
        std::map<int, std::map<int, double>> at;  // step -> node -> volts
        std::ifstream in(dir.Path() / "tran.txt");
        EXPECT_TRUE(in.good()) << run.output << "\n" << deck;
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            double t = 0.0;
            if (!(fields >> t)) continue;
            const int step = static_cast<int>(std::lround(t / h));
            if (std::fabs(t - step * h) > 1e-3 * h) continue;
            for (int n : nodes) {
                double v = 0.0;
                fields >> v;
                at[step][n] = v;
            }
        }
        return at;
    }

    // Steps the saved design with vexo-bench for each step count and
    // compares every terminal with ngspice's voltage of its net.
    void Check(const std::vector<int>& steps, double absolute, double relative) {
        std::map<TerminalKey, int> nets;
        const std::string deck = ElectronicSpiceDeck(*design, &nets);
        std::vector<int> nodes;
        for (const auto& [key, net] : nets)
            if (net != 0 && std::find(nodes.begin(), nodes.end(), net) == nodes.end()) nodes.push_back(net);
        const auto spice = SpiceTransient(deck, steps, nodes);
        spicecheck::TempDir dir;
        ASSERT_TRUE(dir.Ok());
        const std::string path = (dir.Path() / "design.wzn").string();
        std::string error;
        ASSERT_TRUE(SaveDesignFile(*design, path, &error)) << error;
        for (int n : steps) {
            SCOPED_TRACE(::testing::Message() << "after " << n << " steps");
            const auto row = spice.find(n);
            ASSERT_NE(row, spice.end()) << deck_;
            const spicecheck::ProcessResult bench = spicecheck::RunProcess(
                {std::string(VEXO_TOOLS_DIR) + "/vexo-bench", path, "--steps", std::to_string(n)}, dir.Path());
            ASSERT_EQ(bench.exitCode, 0) << bench.output;
            int compared = 0;
            for (const BenchTerminalLine& t : ParseBenchOutput(bench.output)) {
                const auto& [cls, number, index] = t.key;
                auto net = nets.find(t.key);
                ASSERT_NE(net, nets.end()) << cls << "[" << number << "] terminal " << index;
                const double expected = net->second == 0 ? 0.0 : row->second.at(net->second);
                EXPECT_NEAR(t.value, expected, absolute + relative * std::fabs(expected))
                    << cls << "[" << number << "] terminal " << index << "\n" << deck_;
                ++compared;
            }
            EXPECT_EQ(compared, static_cast<int>(nets.size()));
        }
        if (std::getenv("VEXO_SHOW_OUTSIDE_CHECK")) std::fprintf(stderr, "%s", deck_.c_str());
    }

    std::string deck_;
};

TEST_F(ReactiveOutsideCheck, AnRcLadderCharges) {
    // Three sections of 1k and 100 uF from a 5 V rail, at 1000 steps a
    // second: the first time constant is a tenth of a second.
    design->SetSampleRate(1000.0);
    ElectronicLayout lay(*design);
    auto* rail = lay.Place(new CVoltRail, CPoint(96, 96));
    ValueLabelOf(*rail)->number.SetValue(5.0);
    auto* earth = lay.Place(new CEarth, CPoint(200, 96));
    CComponent* from = rail;
    int fromTerminal = 0;
    for (int k = 0; k < 3; ++k) {
        auto* r = lay.Place(new CResistor, CPoint(300 + 200 * k, 96));
        auto* c = lay.Place(new CCapacitor, CPoint(400 + 200 * k, 96));
        SetLabelValue(*r, 1.0, kPrefixKilo);
        ValueLabelOf(*c)->number.SetValue(100e-6);
        lay.Tie(*from, fromTerminal, *r, 0);
        lay.Tie(*r, 1, *c, 0);
        lay.Tie(*c, 1, *earth, 0);
        from = r;
        fromTerminal = 1;
    }
    Check({10, 60, 300}, 2e-3, 1e-2);
}

TEST_F(ReactiveOutsideCheck, AnRlCircuitBuildsItsCurrent) {
    design->SetSampleRate(10000.0);
    ElectronicLayout lay(*design);
    auto* rail = lay.Place(new CVoltRail, CPoint(96, 96));
    ValueLabelOf(*rail)->number.SetValue(10.0);
    auto* earth = lay.Place(new CEarth, CPoint(200, 96));
    auto* r = lay.Place(new CResistor, CPoint(300, 96));
    SetLabelValue(*r, 100.0, kPrefixNone);
    auto* l = lay.Place(new CInductor, CPoint(500, 96));
    ValueLabelOf(*l)->number.SetValue(1.0);
    lay.Tie(*rail, 0, *r, 0);
    lay.Tie(*r, 1, *l, 0);
    lay.Tie(*l, 1, *earth, 0);
    Check({20, 100, 400}, 2e-3, 1e-2);
}

TEST_F(ReactiveOutsideCheck, ACapacitorChargedTheOtherWayAcrossASwitchedSource) {
    // A 5 V rail through a closed switch and 1k into 10 uF charged to -2 V;
    // an open switch from the capacitor to earth stamps nothing.
    design->SetSampleRate(10000.0);
    ElectronicLayout lay(*design);
    auto* rail = lay.Place(new CVoltRail, CPoint(96, 96));
    ValueLabelOf(*rail)->number.SetValue(5.0);
    auto* earth = lay.Place(new CEarth, CPoint(200, 96));
    auto* closed = lay.Place(new CSPST, CPoint(300, 96));
    closed->displayState = 1;
    auto* open = lay.Place(new CSPST, CPoint(400, 96));
    auto* r = lay.Place(new CResistor, CPoint(500, 96));
    SetLabelValue(*r, 1.0, kPrefixKilo);
    auto* c = lay.Place(new CCapacitor, CPoint(600, 96));
    ValueLabelOf(*c)->number.SetValue(10e-6);
    c->charge = 10e-6 * -2.0;
    lay.Tie(*rail, 0, *closed, 0);
    lay.Tie(*closed, 1, *r, 0);
    lay.Tie(*r, 1, *c, 0);
    lay.Tie(*c, 0, *open, 0);
    lay.Tie(*open, 1, *earth, 0);
    lay.Tie(*c, 1, *earth, 0);
    Check({1, 30, 200}, 2e-3, 1e-2);
}

}  // namespace
