// Steps of generated designs against ngspice as an outside check: the
// resistor grid's operating point, and an RC ladder's transient with the
// same fixed step and backward Euler.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "core/circuit.h"
#include "core/context.h"
#include "core/terminal.h"
#include "platform/services.h"
#include "support/core/step_components.h"
#include "support/core/step_designs.h"
#include "tests/core/solver/spice_network.h"

namespace {

// Node values after the last step, by node number.
std::map<int, double> NodeValues(CCircuit& d) {
    std::map<int, double> out;
    CPartIterator it(&d);
    while (CPart* p = it.Next())
        if (auto* c = dynamic_cast<CComponent*>(p))
            for (CTerminal* t : c->Terminals()) out[t->node] = t->Value();
    return out;
}

class StepSpiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        ResetRunPacing();
    }
    void TearDown() override { ResetCoreContext(); }
    ScriptedUiService ui;
    ServiceScope scope{&ui};
};

TEST_F(StepSpiceTest, GridOperatingPointAgreesWithNgspice) {
    for (int n : {6, 30, 99}) {
        auto d = MakeStepDesign("grid", n, 1000.0);
        ASSERT_NE(d, nullptr);
        d->OrderNodes();
        ASSERT_TRUE(d->Step());
        const spicecheck::SpiceRun run = spicecheck::RunNgspice(SpiceCards(*d) + ".op\n.end\n");
        ASSERT_TRUE(run.op) << run.error;
        for (const auto& [node, value] : NodeValues(*d)) {
            if (node == 0) continue;
            ASSERT_TRUE(run.op->voltages.count(node)) << node;
            EXPECT_NEAR(value, run.op->voltages.at(node), 1e-9) << "grid " << n << " node " << node;
        }
    }
}

TEST_F(StepSpiceTest, RcLadderTransientAgreesWithNgspice) {
    const int steps = 50;
    auto d = MakeRcLadder(4, 1000.0, 10e-6, 5.0, 1000.0);
    d->OrderNodes();
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(d->Step());
    std::string deck = SpiceCards(*d) + ".options method=gear maxord=1\n.control\ntran 1m 50m 0 1m uic\n";
    deck += "let last = length(time) - 1\n";
    const std::map<int, double> ours = NodeValues(*d);
    for (const auto& [node, value] : ours)
        if (node) deck += fmt::format("print v({})[last]\n", node);
    deck += ".endc\n.end\n";
    const spicecheck::SpiceRun run = spicecheck::RunNgspice(deck, false);
    ASSERT_TRUE(run.process.started) << run.error;
    for (const auto& [node, value] : ours) {
        if (!node) continue;
        const std::string key = fmt::format("v({})[last] =", node);
        const size_t at = run.process.output.find(key);
        ASSERT_NE(at, std::string::npos) << run.process.output;
        const size_t eol = run.process.output.find('\n', at);
        const auto theirs = spicecheck::detail::ParseDouble(
            std::string_view(run.process.output).substr(at + key.size(), eol - at - key.size()));
        ASSERT_TRUE(theirs.has_value());
        // ngspice begins with shorter steps than the fixed one, so the two
        // agree to about a thousandth of the source voltage rather than exactly.
        EXPECT_NEAR(value, *theirs, 2e-3) << "node " << node;
    }
}

}  // namespace
