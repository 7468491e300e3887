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
#include "programming/flowchart/flow_read_write.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_viewers.h"

namespace {

using namespace flowchart_test;

class FlowOutsideTest : public FlowchartTest {
protected:
    // Saves the design, converts it with the program and checks that it
    // converted whole (exit 0, no warning) to a document the grammar takes.
    void ConvertAndValidate(CCircuit& d, const std::string& fileName) {
        spicecheck::TempDir dir;
        ASSERT_TRUE(dir.Ok());
        const std::string path = (std::filesystem::path(dir.Path()) / fileName).string();
        std::string error;
        ASSERT_TRUE(SaveDesignFile(d, path, &error)) << error;
        const spicecheck::ProcessResult r =
            spicecheck::RunProcess({std::string(VEXO_BINARY_DIR) + "/vexo", path}, dir.Path());
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(xmlcheck::Validate(r.output), "");
    }
};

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
        {[] { return new CFlowRead; }, 2},
        {[] { return new CFlowWrite; }, 2},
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
    ConvertAndValidate(*f.design, "flowchart.wzn");
}

TEST_F(FlowOutsideTest, ViewersAndReadWriteBlocksLeaveTheDocumentValid) {
    // They have no element of their own: the document stays what the
    // grammar accepts, and nothing counts as left out.
    StartWaitStop f = BuildStartWaitStop(5.0, 1.0);
    FlowchartLayout more(*f.design);
    more.Head(new CFlowStart, CPoint(400, 100));
    more.Next(new CFlowRead);
    more.Next(new CFlowWrite);
    for (CTextLabel* t : {static_cast<CTextLabel*>(new CMonitor), static_cast<CTextLabel*>(new CWriteBox),
                          static_cast<CTextLabel*>(new CInputBox)}) {
        t->AttachToCircuit(f.design.get());
        f.design->AddChild(t);
    }
    ConvertAndValidate(*f.design, "viewers.wzn");
}

}  // namespace
