// An outside check of the solver: random networks of resistors, voltage
// sources and current sources solved by the solver and by ngspice's
// operating-point analysis must agree on every node voltage and on the
// current of every voltage source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/solver/matrix.h"
#include "tests/core/solver/spice_network.h"

namespace {

using namespace spicecheck;

TEST(RawFileTest, ReadsBinaryAndAsciiOperatingPoints) {
    std::string header =
        "Title: t\nDate: x\nPlotname: Operating Point\nFlags: real\nNo. Variables: 3\nNo. Points: 1\n"
        "Variables:\n\t0\tv(1)\tvoltage\n\t1\tV(12)\tvoltage\n\t2\ti(v3)\tcurrent\n";
    std::string binary = header + "Binary:\n";
    const double values[3] = {1.5, -2.25, 1e-3};
    binary.append(reinterpret_cast<const char*>(values), sizeof values);
    const std::string ascii = header + "Values:\n 0\t1.5\n\t-2.25\n\t1e-3\n\n";
    for (const std::string& raw : {binary, ascii}) {
        auto op = ParseRawFile(raw);
        ASSERT_TRUE(op);
        EXPECT_EQ(op->voltages.at(1), 1.5);
        EXPECT_EQ(op->voltages.at(12), -2.25);
        EXPECT_EQ(op->sourceCurrents.at(3), 1e-3);
    }
    // Cut short or of another form: refused, never read past the bytes.
    EXPECT_FALSE(ParseRawFile(binary.substr(0, binary.size() - 4)));
    EXPECT_FALSE(ParseRawFile(header));
    EXPECT_FALSE(ParseRawFile("No. Variables: 99999999999\nVariables:\n"));
}

struct NetworkCase {
    int nodes;
    uint32_t seed;
};

class NgspiceTest : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(NgspiceTest, OperatingPointMatches) {
    const NetworkCase k = GetParam();
    const Network net = MakeRandomNetwork(k.nodes, k.seed, k.nodes / 20 + 2, k.nodes / 10 + 1);
    StampedNetwork stamped(net);
    CMatrix m;
    ASSERT_TRUE(stamped.SolveStep(m));

    const SpiceRun run = RunNgspice(SpiceDeck(net));
    ASSERT_TRUE(run.op) << run.error;
    ASSERT_EQ(static_cast<int>(run.op->voltages.size()), net.nodes) << run.process.output;

    for (const auto& [node, volts] : run.op->voltages) {
        ASSERT_GE(node, 1);
        ASSERT_LE(node, net.nodes);
        EXPECT_NEAR(m.GetValue(static_cast<unsigned>(node)), volts, 1e-6 * std::max(std::fabs(volts), 1e-3))
            << "node " << node;
    }
    // ngspice's source current flows into the source's + terminal, which is
    // what the solver reports at the source's first terminal.
    ASSERT_EQ(run.op->sourceCurrents.size(), net.vsources.size());
    double scale = 0.0;
    for (const auto& [index, amps] : run.op->sourceCurrents) scale = std::max(scale, std::fabs(amps));
    for (const auto& [index, amps] : run.op->sourceCurrents) {
        ASSERT_GE(index, 1);
        ASSERT_LE(index, static_cast<int>(net.vsources.size()));
        EXPECT_NEAR(stamped.vsourceTerms[index - 1][0].acc, amps, 1e-6 * std::max(std::fabs(amps), 1e-3 * scale))
            << "V" << index;
    }
}

INSTANTIATE_TEST_SUITE_P(RandomNetworks, NgspiceTest,
                         ::testing::Values(NetworkCase{50, 1}, NetworkCase{50, 2}, NetworkCase{120, 3},
                                           NetworkCase{200, 4}, NetworkCase{300, 5}, NetworkCase{300, 6}),
                         [](const ::testing::TestParamInfo<NetworkCase>& info) {
                             return "Nodes" + std::to_string(info.param.nodes) + "Seed" +
                                    std::to_string(info.param.seed);
                         });

}  // namespace
