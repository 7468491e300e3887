// The shipped examples of the sliding parts: the mass on its spring run
// by the program's own bench tool follows the closed-form recurrence, both
// examples convert leaving their parts out, and render.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "../../core/solver/spice_network.h"
#include "../../export/xml_check.h"
#include "mechanical_fixture.h"
#include "spring_mass_closed_form.h"
#include "support/mechanical/sliding_designs.h"

namespace {

using namespace mechanical_test;

std::string Example(const char* name) { return std::string(VEXO_SOURCE_DIR) + "/examples/" + name; }

class SlidingExampleTest : public MechanicalTest {};

TEST_F(SlidingExampleTest, BenchToolPrintsThePlaceOfTheRecurrence) {
    spicecheck::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const int steps = 2000;
    const spicecheck::ProcessResult r = spicecheck::RunProcess(
        {std::string(VEXO_TOOLS_DIR) + "/vexo-bench", Example("mass-on-spring.wzn"), "--rate", "1000", "--steps",
         std::to_string(steps)},
        dir.Path());
    ASSERT_TRUE(r.started);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const double expected =
        Oscillator::PlaceAfter(steps, kExampleMassKg, kExampleStiffness, 1000.0, kExampleMomentum, kEulerSteps);
    std::map<int, double> forces;
    int massTerminals = 0;
    int joint = 0;
    for (const BenchTerminalLine& t : ParseBenchOutput(r.output)) {
        const auto& [cls, number, index] = t.key;
        forces[t.node] += t.current;
        if (cls == "CSpringFixed") joint = t.node;
        if (cls != "CMassComp") continue;
        ++massTerminals;
        // Printed with 9 significant digits.
        EXPECT_NEAR(t.value, expected, 1e-9 * std::fabs(expected) + 1e-15) << cls << " " << number << " " << index;
    }
    EXPECT_EQ(massTerminals, 2);
    // At the joint the spring's force and the mass's cancel.
    ASSERT_NE(joint, 0);
    EXPECT_NEAR(forces[joint], 0.0, 1e-6);
}

TEST_F(SlidingExampleTest, ExamplesConvertLeavingTheirPartsOutAndRender) {
    for (const char* name : {"mass-on-spring.wzn", "carts.wzn"}) {
        SCOPED_TRACE(name);
        spicecheck::TempDir dir;
        ASSERT_TRUE(dir.Ok());
        const spicecheck::ProcessResult r =
            spicecheck::RunProcess({std::string(VEXO_BINARY_DIR) + "/vexo", Example(name)}, dir.Path());
        ASSERT_TRUE(r.started);
        // 0x20: components that have no element of their own were left out.
        EXPECT_EQ(r.exitCode, 0x20) << r.output;
        EXPECT_EQ(xmlcheck::Validate(r.output), "");
        const std::filesystem::path png = dir.Path() / "example.png";
        const spicecheck::ProcessResult render =
            spicecheck::RunProcess({std::string(VEXO_TOOLS_DIR) + "/vexo-render", Example(name), png.string()}, dir.Path());
        ASSERT_TRUE(render.started);
        EXPECT_EQ(render.exitCode, 0) << render.output;
        ASSERT_TRUE(std::filesystem::exists(png));
        EXPECT_GT(std::filesystem::file_size(png), 1000u);
    }
}

}  // namespace
