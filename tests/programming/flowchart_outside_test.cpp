// Checks from outside the program: the flowchart parts' pictures carry the
// terminals their classes make, and a design with a flowchart converts to a
// document that the grammar accepts.
#include <filesystem>

#include "../core/solver/spice_network.h"
#include "../export/xml_check.h"
#include "core/design_file.h"
#include "flowchart_fixture.h"
#include "graphics/visual/visual.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_start.h"

namespace {

using namespace flowchart_test;

class FlowOutsideTest : public FlowchartTest {};

TEST_F(FlowOutsideTest, EveryBlockAndKeyHasItsPicture) {
    struct Case {
        std::function<CFlowObject*()> make;
        int terminals;
    };
    const Case blocks[] = {
        {[] { return new CFlowStart; }, 1},
        {[] { return new CFlowStop; }, 1},
        {[] { return new CFlowWait; }, 2},
        {[] { return new CFlowBeep; }, 2},
    };
    for (const Case& c : blocks) {
        CFlowObject* block = Add(c.make());
        SCOPED_TRACE(block->GetRuntimeClass()->m_lpszClassName);
        CVisual* v = block->GetVisual();
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->LoadBitmaps()) << v->GetLoadError();
        // Idle, lit and error.
        EXPECT_EQ(v->GetFrameCount(), 3);
        EXPECT_EQ(block->GetTerminalCount(), c.terminals);
        EXPECT_EQ(static_cast<int>(v->FindMarks().size()), c.terminals);
        for (CTerminal* t : block->Terminals()) EXPECT_EQ(t->kind, kFlowWireKind);
        // Heads have only their exit, at the bottom; other blocks their
        // input on top.
        const bool head = dynamic_cast<CFlowStart*>(block) != nullptr;
        EXPECT_EQ(block->GetTerminal(0)->orientation, head ? 2 : 0);
        if (c.terminals > 1) EXPECT_EQ(block->GetTerminal(1)->orientation, 2);
    }
    for (int set : {kFlowStartButtonSet, kFlowRecordButtonSet, kFlowSubmitButtonSet, kFlowMoreArrowSet}) {
        CVisual* v = FlowPictures(set);
        ASSERT_NE(v, nullptr) << set;
        EXPECT_TRUE(v->LoadBitmaps()) << set;
        EXPECT_GE(v->GetFrameCount(), set == kFlowSubmitButtonSet ? 3 : 2);
    }
}

TEST_F(FlowOutsideTest, ADesignWithAFlowchartConvertsToAValidDocument) {
    StartWaitStop f = BuildStartWaitStop(5.0, 1.0);
    spicecheck::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = (std::filesystem::path(dir.Path()) / "flowchart.wzn").string();
    std::string error;
    ASSERT_TRUE(SaveDesignFile(*f.design, path, &error)) << error;
    const spicecheck::ProcessResult r = spicecheck::RunProcess({std::string(VEXO_BINARY_DIR) + "/vexo", path}, dir.Path());
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(xmlcheck::Validate(r.output), "");
}

}  // namespace
