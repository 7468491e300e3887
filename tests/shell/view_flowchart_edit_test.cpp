// Editing a running flowchart through the view: a move or a new line that
// leaves every block joined as before resets the run and starts it again
// from the head, so that the saved design blinks step for step as a copy
// restarted from its head does; an edit that breaks a join leaves the
// flowchart stopped, and its head says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/terminal.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_start.h"
#include "support/core/file_text.h"
#include "view_editing_fixture.h"

namespace {

constexpr int kCmdFlowWait = 33853;

class ViewFlowchartEdit : public shelltest::ViewEditingFixture {
protected:
    void SetUp() override {
        ViewEditingFixture::SetUp();
        example = std::string(VEXO_SOURCE_DIR) + "/examples/flowchart-blink.wzn";
        copy = OpenCopy(example);
    }
    template <typename T>
    std::vector<T*> PartsOf() {
        std::vector<T*> out;
        CPartIterator it(Design());
        while (CPart* p = it.Next())
            if (auto* t = dynamic_cast<T*>(p)) out.push_back(t);
        return out;
    }
    CFlowStart* Head() {
        const auto heads = PartsOf<CFlowStart>();
        return heads.empty() ? nullptr : heads.front();
    }
    // The lower of the two waits.
    CFlowWait* LowerWait() {
        auto waits = PartsOf<CFlowWait>();
        if (waits.size() != 2) return nullptr;
        return waits[0]->bounds.top > waits[1]->bounds.top ? waits[0] : waits[1];
    }
    void Drag(CPoint from, CSize by) {
        Press(from);
        Move(from + CSize(by.cx / 2, by.cy / 2));
        Move(from + by);
        Release(from + by);
    }
    // vexo-bench's trace of the chip's LED pin, one line per step.
    std::string Trace(const std::string& path) {
        const CommandOutput run = RunShellCommand(std::string(VEXO_BINARY_DIR) + "/tools/vexo-bench '" + path +
                                                  "' --steps 60 --rate 20 --trace CChip:1:7 2>/dev/null");
        EXPECT_EQ(run.code, 0) << path;
        return run.out;
    }
    static int Changes(const std::string& trace) {
        std::vector<double> values;
        size_t at = 0;
        while (at < trace.size()) {
            const size_t tab = trace.find('\t', at), end = trace.find('\n', at);
            if (tab == std::string::npos || end == std::string::npos) break;
            values.push_back(std::stod(trace.substr(tab + 1, end - tab - 1)));
            at = end + 1;
        }
        int n = 0;
        for (size_t i = 1; i < values.size(); ++i) n += (values[i] > 1.0) != (values[i - 1] > 1.0);
        return n;
    }
    std::string Save(const std::string& name) {
        const std::string path = Folder() + "/" + name;
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }

    std::string example;
    std::string copy;
};

// The lower wait moved 100 to the right, and a new wait whose exit gets a
// line of its own: the flowchart runs again from its head, and the saved
// design traces its LED pin exactly as the unmoved copy does when its
// flowchart is started again at the same moment (the edit's reset starts
// it from the head at the design's own rate).
TEST_F(ViewFlowchartEdit, AnEditThatKeepsTheJoinsLeavesTheFlowchartRunning) {
    ASSERT_EQ(Changes(Trace(example)), 4);
    CFlowStart* unmoved = Head();
    ASSERT_NE(unmoved, nullptr);
    unmoved->Start();
    const std::string reference = Trace(Save("restarted.wzn"));
    ASSERT_EQ(Changes(reference), 4) << reference;
    struct Case {
        const char* name;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"the lower wait moved 100 to the right",
         [&] {
             CFlowWait* wait = LowerWait();
             ASSERT_NE(wait, nullptr);
             // Where the end-to-end script's pointer takes the block.
             EXPECT_EQ(wait->bounds.CenterPoint(), CPoint(200, 355));
             const CPoint from = wait->bounds.TopLeft();
             Drag(wait->bounds.CenterPoint(), CSize(100, 0));
             // To the grid point nearest the pointer.
             EXPECT_NEAR(wait->bounds.left, from.x + 100, 8);
             EXPECT_EQ(wait->bounds.top, from.y);
         }},
        {"a new wait with a line drawn from its exit",
         [&] {
             auto* wait = AddByCommand<CFlowWait>(kCmdFlowWait, CPoint(360, 400));
             ASSERT_NE(wait, nullptr);
             view->DeselectAll(true, true);
             const CPoint exit = wait->GetTerminal(1)->GetFarEnd();
             const int wires = WireCount();
             Press(exit);
             Move(exit + CSize(0, 24));
             Move(exit + CSize(0, 48));
             Release(exit + CSize(0, 48));
             // A double click where it was let go ends the line there.
             Click(exit + CSize(0, 48));
             Click(exit + CSize(0, 48));
             EXPECT_EQ(Ctx().wireDraw.wire, nullptr);
             EXPECT_GT(WireCount(), wires);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnOpenDocument(copy));
        view->OnUpdate(1);
        view->OnActivateView(true, view.get(), nullptr);
        c.edit();
        CFlowStart* head = Head();
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->checkFailed, 0);
        EXPECT_EQ(head->active, 1) << "the head starts the flowchart again";
        EXPECT_FALSE(head->HasInfoAt(0, 0));
        const std::string trace = Trace(Save("edited.wzn"));
        EXPECT_EQ(trace, reference) << "the saved design blinks as the restarted copy does";
        EXPECT_EQ(Changes(trace), 4);
    }
}

// A line of the flowchart deleted: the check fails, the flowchart stays
// stopped, and its head tells why (error picture, hover text, status bar),
// naming the faulty block when it is another; Undo brings back the running
// flowchart.
TEST_F(ViewFlowchartEdit, ABrokenJoinStopsTheFlowchartAndTheHeadSaysWhy) {
    struct Case {
        const char* line;
        std::function<CFlowObject*()> from;  // the block whose exit the line leaves
        const char* reason;
    };
    const Case cases[] = {
        {"the head's line", [&] { return Head(); }, "Error: Element not connected"},
        {"the upper wait's line",
         [&] {
             CFlowWait* lower = LowerWait();
             const auto waits = PartsOf<CFlowWait>();
             return lower == waits[0] ? waits[1] : waits[0];
         },
         "Error: Element not connected ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(doc.OnOpenDocument(copy));
        view->OnUpdate(1);
        view->OnActivateView(true, view.get(), nullptr);
        CFlowObject* from = c.from();
        ASSERT_NE(from, nullptr);
        const CPoint out = from->GetTerminal(from == Head() ? 0 : 1)->GetFarEnd();
        Click(CPoint(out.x, out.y + 8));
        bool several = false;
        CPart* picked = view->GetSelectedPart(several);
        ASSERT_NE(picked, nullptr);
        ASSERT_TRUE(picked->IsWire()) << picked->GetRuntimeClass()->m_lpszClassName;
        ASSERT_TRUE(view->OnCommand(kCmdDelete));
        CFlowStart* head = Head();
        ASSERT_NE(head, nullptr);
        EXPECT_NE(head->checkFailed, 0);
        EXPECT_EQ(head->active, 0);
        EXPECT_EQ(head->displayState, kFlowError);
        EXPECT_TRUE(head->HasInfoAt(0, 0));
        std::string said;
        head->Describe(said, 0, Design(), 0, 0);
        EXPECT_EQ(said.rfind(c.reason, 0), 0u) << said;
        EXPECT_EQ(ui.StatusText(), said);
        EXPECT_EQ(Changes(Trace(Save("broken.wzn"))), 0);

        ASSERT_TRUE(view->OnCommand(kCmdUndo));
        head = Head();
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->checkFailed, 0);
        EXPECT_FALSE(head->HasInfoAt(0, 0));
        EXPECT_EQ(Changes(Trace(Save("undone.wzn"))), 4);
    }
}

}  // namespace
