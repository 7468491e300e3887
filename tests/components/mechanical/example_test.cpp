// The shipped mechanical example: the network it makes (angles at the
// nodes, torques at the terminals, every node balanced), the closed form it
// follows when the program's own tools run it, its conversion and its
// picture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "../../core/solver/spice_network.h"
#include "../../export/xml_check.h"
#include "components/mechanical/rotating.h"
#include "core/headless_run.h"
#include "mechanical_fixture.h"
#include "support/mechanical/mechanical_designs.h"

namespace {

using namespace mechanical_test;

const std::string kExample = std::string(VEXO_SOURCE_DIR) + "/examples/flywheel-coupling.wzn";

// The flywheels' angle after n steps at rate r: a motor driving the summed
// inertia through its spring of 1000 N m/rad.
double ClosedFormAngle(int n, double r) {
    const double J = 2 * kExampleFlywheelGramMetres / 1000.0;
    const double q = J * r * r / (1000.0 + J * r * r);
    const double w = kExampleMotorRpm * 6.2831853071796 / 60.0;
    double angle = 0.0;
    for (int k = 1; k <= n; ++k) angle += w * (1.0 - std::pow(q, k)) / r;
    return angle;
}

class ExampleTest : public MechanicalTest {};

TEST_F(ExampleTest, EveryNodeBalancesItsTorques) {
    FlywheelCouplingParts parts;
    design = BuildFlywheelCoupling(&parts);
    HeadlessRun run(*design);
    ASSERT_EQ(run.Run(6), 6);
    std::map<unsigned, double> sums;
    std::map<unsigned, double> values;
    int terminals = 0;
    for (CComponent* c : {static_cast<CComponent*>(parts.motor), static_cast<CComponent*>(parts.first),
                          static_cast<CComponent*>(parts.coupling), static_cast<CComponent*>(parts.second)}) {
        for (CTerminal* t : c->Terminals()) {
            ++terminals;
            // Mechanical nodes are numbers of the design's counter, never
            // the reference.
            EXPECT_GT(t->node, 0);
            EXPECT_LT(t->node, design->AllocateNode());
            sums[t->node] += t->Current();
            // One node, one angle.
            if (values.count(t->node)) {
                EXPECT_EQ(values[t->node], t->Value());
            }
            values[t->node] = t->Value();
        }
    }
    EXPECT_EQ(terminals, 7);
    // Four nets: the motor's shaft with the first flywheel's lower shaft,
    // its upper shaft with the coupling's first end, the coupling's second
    // end with the second flywheel's lower shaft, and its free upper shaft.
    // The parts tie them with ideal links, not by sharing nodes.
    EXPECT_EQ(sums.size(), 4u);
    for (const auto& [node, sum] : sums) EXPECT_NEAR(sum, 0.0, 1e-9) << node;
    // The angle turned is the flywheels' angle.
    EXPECT_NEAR(parts.second->GetTerminal(0)->Value(), ClosedFormAngle(6, design->sampleRate), 1e-9);
}

TEST_F(ExampleTest, BenchToolPrintsTheAnglesOfTheClosedForm) {
    spicecheck::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const int steps = 25;
    const double rate = 10.0;
    const spicecheck::ProcessResult r = spicecheck::RunProcess(
        {std::string(VEXO_TOOLS_DIR) + "/vexo-bench", kExample, "--steps", std::to_string(steps), "--rate", "10"},
        dir.Path());
    ASSERT_TRUE(r.started);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int flywheelTerminals = 0;
    for (const BenchTerminalLine& t : ParseBenchOutput(r.output)) {
        const auto& [cls, number, index] = t.key;
        if (cls != "CFlywheel") continue;
        ++flywheelTerminals;
        EXPECT_NEAR(t.value, ClosedFormAngle(steps, rate), 1e-6) << cls << " " << number << " " << index;
    }
    EXPECT_EQ(flywheelTerminals, 4);
}

TEST_F(ExampleTest, ConvertsLeavingTheMechanicalPartsOutAndRenders) {
    spicecheck::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const spicecheck::ProcessResult r = spicecheck::RunProcess({std::string(VEXO_BINARY_DIR) + "/vexo", kExample}, dir.Path());
    ASSERT_TRUE(r.started);
    // 0x20: components that have no element of their own were left out.
    EXPECT_EQ(r.exitCode, 0x20) << r.output;
    EXPECT_EQ(xmlcheck::Validate(r.output), "");
    const std::filesystem::path png = dir.Path() / "example.png";
    const spicecheck::ProcessResult render =
        spicecheck::RunProcess({std::string(VEXO_TOOLS_DIR) + "/vexo-render", kExample, png.string()}, dir.Path());
    ASSERT_TRUE(render.started);
    EXPECT_EQ(render.exitCode, 0) << render.output;
    ASSERT_TRUE(std::filesystem::exists(png));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

}  // namespace

namespace {

using namespace mechanical_test;

const std::string kGearsExample = std::string(VEXO_SOURCE_DIR) + "/examples/chain-and-gears.wzn";

// The angle of a class's terminal in vexo-bench's lines.
double BenchAngle(const std::vector<BenchTerminalLine>& lines, const std::string& cls, int index) {
    for (const BenchTerminalLine& l : lines)
        if (std::get<0>(l.key) == cls && std::get<2>(l.key) == index) return l.value;
    ADD_FAILURE() << "no line for " << cls << " " << index;
    return 0.0;
}

TEST(ChainAndGearsExample, BenchToolPrintsShaftAnglesInTheRatiosOfTheDrives) {
    spicecheck::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const spicecheck::ProcessResult r = spicecheck::RunProcess(
        {std::string(VEXO_TOOLS_DIR) + "/vexo-bench", kGearsExample, "--steps", "30"}, dir.Path());
    ASSERT_TRUE(r.started);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<BenchTerminalLine> lines = ParseBenchOutput(r.output);
    const double motor = BenchAngle(lines, "CVelSource", 0);
    const double big = BenchAngle(lines, "CChain", kDriveSecondLower);
    const double small = BenchAngle(lines, "CChain", kDriveFirstLower);
    const double cog8 = BenchAngle(lines, "CTwoCogs", kDriveFirstLower);
    const double cog40 = BenchAngle(lines, "CTwoCogs", kDriveSecondLower);
    const double flywheel = BenchAngle(lines, "CFlywheel", kFlywheelLowerShaft);
    // 60 rpm for 3 s, less the lag of the motor's spring under its load.
    EXPECT_NEAR(motor, 6 * M_PI, 0.01);
    EXPECT_EQ(big, motor);
    // The tool prints nine significant digits.
    EXPECT_NEAR(small, 3.0 * big, 1e-8 * std::fabs(small));
    EXPECT_EQ(cog8, small);
    EXPECT_NEAR(cog40, -cog8 * 8.0 / 40.0, 1e-8 * std::fabs(cog40));
    EXPECT_EQ(flywheel, cog40);
}

TEST(ChainAndGearsExample, ConvertsLeavingTheDrivesOutAndRenders) {
    spicecheck::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const spicecheck::ProcessResult r =
        spicecheck::RunProcess({std::string(VEXO_BINARY_DIR) + "/vexo", kGearsExample}, dir.Path());
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0x20) << r.output;
    EXPECT_EQ(xmlcheck::Validate(r.output), "");
    const std::filesystem::path png = dir.Path() / "gears.png";
    const spicecheck::ProcessResult render =
        spicecheck::RunProcess({std::string(VEXO_TOOLS_DIR) + "/vexo-render", kGearsExample, png.string()}, dir.Path());
    ASSERT_TRUE(render.started);
    EXPECT_EQ(render.exitCode, 0) << render.output;
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

}  // namespace
