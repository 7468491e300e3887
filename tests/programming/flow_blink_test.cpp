// The blocks on the chip's ports from outside: their pictures carry the
// terminals the classes make, and the blinking-LED flowchart switches its
// pin with the timing of its blocks, in the program and through the
// vexo-bench tool, and converts to a valid document.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "../core/solver/spice_network.h"
#include "../export/xml_check.h"
#include "components/electronic/diodes.h"
#include "core/design_file.h"
#include "core/headless_run.h"
#include "flowchart_fixture.h"
#include "graphics/visual/visual.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_decision.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_motor.h"
#include "programming/flowchart/flow_output.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_variable_tests.h"
#include "programming/flowchart/flow_variables.h"
#include "support/flowchart/chip_designs.h"

namespace {

using namespace flowchart_test;

class FlowBlinkTest : public FlowchartTest {};

TEST_F(FlowBlinkTest, EveryPortBlockHasItsPictureAndTerminals) {
    struct Case {
        std::function<CFlowObject*()> make;
        int terminals;
    };
    const Case blocks[] = {
        {[] { return new CFlowDecision; }, 3}, {[] { return new CFlowVariable; }, 2},
        {[] { return new CFlowIncrement; }, 2}, {[] { return new CFlowXanal; }, 2},
        {[] { return new CFlowOutput; }, 2},    {[] { return new CFlowMotor; }, 2},
        {[] { return new CFlowCheckVar; }, 3}, {[] { return new CFlowTestBit; }, 3},
    };
    for (const Case& c : blocks) {
        CFlowObject* block = Add(c.make());
        SCOPED_TRACE(block->GetRuntimeClass()->m_lpszClassName);
        CVisual* v = block->GetVisual();
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->LoadBitmaps()) << v->GetLoadError();
        EXPECT_EQ(v->GetFrameCount(), 3);
        EXPECT_EQ(block->GetTerminalCount(), c.terminals);
        EXPECT_EQ(block->GetTerminal(0)->orientation, 0);
        for (CTerminal* t : block->Terminals()) EXPECT_EQ(t->kind, kFlowWireKind);
        EXPECT_NE(block->GetCaptionChild(), nullptr);
    }
    // The two-exit blocks draw each orientation from a picture of its own.
    for (int set : {int{kFlowDecisionSet}, int{kFlowCheckVarSet}, int{kFlowTestBitSet}}) {
        CVisual* d = FlowPictures(set);
        ASSERT_NE(d, nullptr);
        for (int o = 0; o < 4; ++o) EXPECT_NE(d->GetBitmap(o), nullptr) << set << " " << o;
    }
}

// The steps at which a pin's value crosses 1 V, from a list of values.
std::vector<int> Crossings(const std::vector<double>& values) {
    std::vector<int> at;
    for (size_t i = 1; i < values.size(); ++i)
        if ((values[i] > 1.0) != (values[i - 1] > 1.0)) at.push_back(static_cast<int>(i));
    return at;
}

TEST_F(FlowBlinkTest, ThePinFollowsTheTimelineOfItsBlocksAndTheLedLightsInTheHighHalf) {
    BlinkFlowchart b = BuildBlinkFlowchart(50.0, 0.5);
    ASSERT_EQ(b.start->checkFailed, 0);
    // Each block is lit for its own number of steps and hands on in its
    // last: the output blocks for the block time, the waits for their time.
    const int outputSteps = FlowStepCount(50.0, b.on->GetDuration());
    const int waitSteps = FlowStepCount(50.0, 0.5);
    ASSERT_EQ(outputSteps, 10);
    ASSERT_EQ(waitSteps, 25);
    CTerminal* pin = b.chip->OutputTerminals()[0];
    CLED* led = Find<CLED>(*b.design);
    ASSERT_NE(led, nullptr);
    HeadlessRun run(*b.design);
    b.start->Start();
    std::vector<double> values{0.0};
    std::vector<double> currents{0.0};
    for (int step = 1; step <= 400; ++step) {
        ASSERT_EQ(run.Run(1), 1);
        values.push_back(pin->Value());
        currents.push_back(std::abs(led->GetTerminal(0)->Current()));
    }
    const std::vector<int> at = Crossings(values);
    ASSERT_GE(at.size(), 6u);
    for (size_t i = 1; i < at.size(); ++i)
        EXPECT_EQ(at[i] - at[i - 1], outputSteps + waitSteps) << "crossing " << i;
    EXPECT_GT(values[static_cast<size_t>(at[0])], 1.0);  // the first change is up
    for (size_t i = 1; i < values.size(); ++i) {
        if (values[i] > 1.0) EXPECT_GT(currents[i], 1e-3) << i;
        else EXPECT_LT(currents[i], 1e-6) << i;
    }
}

TEST_F(FlowBlinkTest, TheExampleTracesItsPinAndConvertsToAValidDocument) {
    spicecheck::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const spicecheck::ProcessResult made =
        spicecheck::RunProcess({std::string(VEXO_BINARY_DIR) + "/tools/examplegen", dir.Path()}, dir.Path());
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string path = (std::filesystem::path(dir.Path()) / "flowchart-blink.wzn").string();

    const spicecheck::ProcessResult converted =
        spicecheck::RunProcess({std::string(VEXO_BINARY_DIR) + "/vexo", path}, dir.Path());
    // Nothing is left out or reported: the flowchart's wires and their
    // joint have no place in the document.
    EXPECT_EQ(converted.exitCode, 0);
    EXPECT_EQ(xmlcheck::Validate(converted.output), "");
    EXPECT_EQ(converted.output.find("vexo:"), std::string::npos) << converted.output;

    DesignLoadResult loaded = LoadDesignFile(path);
    ASSERT_TRUE(loaded.design) << loaded.error;
    auto* chip = Find<KX_CHIP::CChip>(*loaded.design);
    ASSERT_NE(chip, nullptr);
    int index = -1;
    for (int t = 0; t < chip->GetTerminalCount(); ++t)
        if (chip->GetTerminal(t) == chip->OutputTerminals()[0]) index = t;
    ASSERT_GE(index, 0);
    const std::string target = "CChip:" + std::to_string(chip->componentNumber) + ":" + std::to_string(index);
    const spicecheck::ProcessResult traced = spicecheck::RunProcess(
        {std::string(VEXO_BINARY_DIR) + "/tools/vexo-bench", path, "--steps", "400", "--trace", target}, dir.Path());
    ASSERT_EQ(traced.exitCode, 0) << traced.output;
    std::istringstream lines(traced.output);
    std::vector<double> values{0.0};
    int step = 0;
    double v = 0.0;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        if (!(fields >> step >> v)) continue;  // the timing line on standard error
        if (std::string more; fields >> more) continue;  // the sanitizer's table of suppressions
        EXPECT_EQ(step, static_cast<int>(values.size()));
        values.push_back(v);
    }
    ASSERT_EQ(values.size(), 401u);
    const std::vector<int> at = Crossings(values);
    ASSERT_GE(at.size(), 6u);
    for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 35) << i;
    // The design's title tells the time on and off the trace shows (an
    // output block's own time included), not the waits' alone.
    char measured[64];
    std::snprintf(measured, sizeof measured, "%.1f s on, %.1f s off", (at[1] - at[0]) / loaded.design->sampleRate,
                  (at[2] - at[1]) / loaded.design->sampleRate);
    EXPECT_NE(loaded.design->GetTitle().find(measured), std::string::npos)
        << loaded.design->GetTitle() << " / " << measured;

    const spicecheck::ProcessResult wrong = spicecheck::RunProcess(
        {std::string(VEXO_BINARY_DIR) + "/tools/vexo-bench", path, "--trace", "CChip:99:0"}, dir.Path());
    EXPECT_EQ(wrong.exitCode, 1);
}

}  // namespace
