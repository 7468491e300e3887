// The shipped example designs: each converts with the program (exit 0,
// a document valid against the project's grammar) and, run, does what it
// shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../../core/solver/spice_network.h"
#include "../../export/xml_check.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/headless_run.h"
#include "electronic_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace electronic_test;

std::string Example(const char* name) { return std::string(VEXO_SOURCE_DIR) + "/examples/" + name; }

// The whole file; empty when it cannot be read.
std::vector<char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ExamplesTest : public ElectronicTest {
protected:
    std::unique_ptr<CCircuit> Load(const char* name) {
        DesignLoadResult loaded = LoadDesignFile(Example(name));
        EXPECT_TRUE(loaded.error.empty()) << loaded.error;
        EXPECT_TRUE(loaded.warnings.empty());
        return std::move(loaded.design);
    }
};

TEST_F(ExamplesTest, EveryExampleConvertsToAValidDocument) {
    int converted = 0;
    for (const auto& entry : fs::directory_iterator(std::string(VEXO_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".wzn") continue;
        SCOPED_TRACE(entry.path().filename().string());
        spicecheck::TempDir dir;
        ASSERT_TRUE(dir.Ok());
        // The program writes the document to standard output; the log holds
        // it with whatever went to standard error.
        const spicecheck::ProcessResult r =
            spicecheck::RunProcess({std::string(VEXO_BINARY_DIR) + "/vexo", entry.path().string()}, dir.Path());
        ASSERT_TRUE(r.started);
        // Mechanical parts have no element: their designs report them left out.
        const int expected = entry.path().filename() == "flywheel-coupling.wzn" ? 0x20 : 0;
        EXPECT_EQ(r.exitCode, expected) << r.output;
        EXPECT_EQ(xmlcheck::Validate(r.output), "");
        ++converted;
    }
    EXPECT_GE(converted, 4);
}

TEST_F(ExamplesTest, TheShippedExamplesAreWhatTheGeneratorWritesNow) {
    // An example left behind by a change of the save path or of a builder
    // would ship a design that this build no longer writes.
    spicecheck::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const spicecheck::ProcessResult r =
        spicecheck::RunProcess({std::string(VEXO_TOOLS_DIR) + "/examplegen", dir.Path().string()}, dir.Path());
    ASSERT_TRUE(r.started);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int written = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        if (entry.path().extension() != ".wzn") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++written;
        EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(Example(name.c_str())))
            << "run examplegen " << VEXO_SOURCE_DIR << "/examples";
    }
    EXPECT_GT(written, 0);
    // And every shipped example comes from the generator.
    for (const auto& entry : fs::directory_iterator(std::string(VEXO_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() == ".wzn") {
            EXPECT_TRUE(fs::exists(dir.Path() / entry.path().filename())) << entry.path().filename();
        }
    }
}

TEST_F(ExamplesTest, TheVoltageDividerSplitsNineVolts) {
    auto d = Load("voltage-divider.wzn");
    ASSERT_NE(d, nullptr);
    HeadlessRun run(*d);
    ASSERT_EQ(run.Run(1), 1);
    auto* lower = Find<CResistor>(*d);
    ASSERT_NE(lower, nullptr);
    // The resistor whose value is 4.7k carries the lower part of the split.
    if (LabelValue(ValueLabelOf(*lower)) != 4700.0) lower = Find<CResistor>(*d, 1);
    ASSERT_EQ(LabelValue(ValueLabelOf(*lower)), 4700.0);
    const double across = std::fabs(lower->GetTerminal(0)->value - lower->GetTerminal(1)->value);
    EXPECT_NEAR(across, 9.0 * 4.7 / 14.7, 1e-9);
}

TEST_F(ExamplesTest, ThePotentiometerSetsTheLoadVoltage) {
    auto d = Load("potentiometer-rail.wzn");
    ASSERT_NE(d, nullptr);
    HeadlessRun run(*d);
    ASSERT_EQ(run.Run(1), 1);
    auto* pot = Find<CPot>(*d);
    ASSERT_NE(pot, nullptr);
    // 5k over 5k in parallel with 1k, from 9 V.
    const double lowerPart = 1.0 / (1.0 / 5000.0 + 1.0 / 1000.0);
    EXPECT_NEAR(pot->GetTerminal(2)->value, 9.0 * lowerPart / (5000.0 + lowerPart), 1e-9);
}

TEST_F(ExamplesTest, TheFuseBlowsOnTheFirstStep) {
    auto d = Load("fuse-blows.wzn");
    ASSERT_NE(d, nullptr);
    auto* fuse = Find<CFuse>(*d);
    ASSERT_NE(fuse, nullptr);
    EXPECT_FALSE(fuse->IsDestroyed());
    HeadlessRun run(*d);
    run.Run(1);
    EXPECT_TRUE(fuse->IsDestroyed());
}

}  // namespace
