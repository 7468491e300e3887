// Drawing wires and flowchart lines on the desktop with the real pointer,
// as a user does: pins taken on their ticks, lines let go a few pixels
// beside a block's entry. A line ends on a new block's entry and the chart
// runs; a route the design allows between wired pins is made; a refused
// route says why in the status bar and leaves no "*" and no undo step.
// After every gesture the pins are wired as in the design saved and opened
// again.
#include <gtest/gtest.h>

#include <wx/app.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/vexo_doc.h"
#include "core/component.h"
#include "core/context.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "desktop_fixture.h"
#include "gui_harness.h"
#include "platform/string_table.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_start.h"
#include "shell/view_commands.h"
#include "support/core/file_text.h"
#include "support/core/wiring_checks.h"

namespace {

namespace fs = std::filesystem;
using gui_harness::Pump;

constexpr int kCmdFlowWait = 33853;
constexpr int kIdsWireSameNet = 63041;

class WireGuiTest : public gui_desktop::DesktopFixture {
protected:
    // Opens a copy of an example in the test's folder.
    void OpenCopy(const char* name) {
        const fs::path copy = dir / name;
        fs::copy_file(gui_desktop::Example(name), copy, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(Open(copy.string())) << copy;
        Settle();
    }
    CComponent* FirstOfClass(const char* name, int skip = 0) { return NthComponentOfClass(design, name, skip); }
    static CPoint OnPin(CTerminal* pin, int inward) { return PointOnPin(pin, inward); }
    // A drag of the real pointer on the sheet: pressed at `from`, through
    // `via`, let go at `to`.
    void Drag(CPoint from, const std::vector<CPoint>& via, CPoint to) {
        sim.MouseMove(OnScreen(from));
        Pump(150);
        sim.MouseDown();
        Pump(150);
        for (const CPoint& p : via) {
            sim.MouseMove(OnScreen(p));
            Pump(120);
        }
        sim.MouseMove(OnScreen(to));
        Pump(150);
        sim.MouseUp();
        Settle();
    }
    bool Modified() { return view->GetDocument()->IsModified(); }
    bool TitleHasStar() { return frame->GetTitle().utf8_string().find('*') != std::string::npos; }
    int UndoEnabled() {
        gui_desktop::FakeUpdate undo(kCmdUndo);
        view->OnCmdMsg(kCmdUndo, -1, &undo);
        return undo.enabled;
    }
    // The pins' nets equal those of the design saved and opened again.
    void ExpectNetsAsSaved(const char* name) {
        SCOPED_TRACE(name);
        const std::vector<int> shown = PinNets(design);
        const fs::path saved = dir / name;
        ASSERT_TRUE(view->GetDocument()->OnSaveDocument(saved.string()));
        CVexoDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(saved.string()));
        EXPECT_EQ(PinNets(reopened.GetDesign()), shown);
    }
};

// In a copy of the blinking flowchart the line under the lower wait is
// deleted; a new wait comes from the Insert command and is placed below;
// a line dragged from the lower wait's exit and let go a few pixels beside
// the new wait's entry ends there, and a line from the new wait's exit,
// laid in two drags round the chart and let go beside the first output's
// entry, closes the loop. The chart runs.
TEST_F(WireGuiTest, AFlowchartLineLetGoBesideANewBlocksEntryJoinsAndTheChartRuns) {
    OpenCopy("flowchart-blink.wzn");
    auto* head = dynamic_cast<CFlowStart*>(FirstOfClass("CFlowStart"));
    ASSERT_NE(head, nullptr);
    CTerminal* lowerExit = FirstOfClass("CFlowWait", 1)->GetTerminal(1);
    // The line under the lower wait: clicked, then the Delete key.
    const CPoint onLine = lowerExit->GetFarEnd() + CSize(0, 6);
    ClickAt(OnScreen(onLine));
    sim.Char(WXK_DELETE);
    Settle();
    ASSERT_NE(head->checkFailed, 0) << "the chart is broken";
    ExpectNetsAsSaved("broken.wzn");

    ASSERT_TRUE(Main().RouteCommand(kCmdFlowWait));
    Pump(200);
    CPart* held = view->GetHeldNewPart();
    ASSERT_NE(held, nullptr);
    auto* added = dynamic_cast<CFlowWait*>(held);
    ASSERT_NE(added, nullptr);
    // Carried to where its top-left lies at (176, 424) (it follows the
    // pointer from the placing point), and placed by a click.
    const CPoint placing = view->DeviceToLogical(CPoint(0, 8));
    const CPoint to = placing + CSize(176 - held->bounds.left, 424 - held->bounds.top);
    for (int i = 1; i <= 4; ++i) {
        sim.MouseMove(OnScreen(CPoint(to.x - 30 * (4 - i), to.y - 20 * (4 - i))));
        Pump(120);
    }
    sim.MouseClick();
    Settle();
    ASSERT_TRUE(design->ContainsPart(added)) << "the new wait was placed";
    ClickAt(OnScreen(CPoint(600, 500)));  // nothing selected
    CTerminal* entry = added->GetTerminal(0);

    // The exit taken on its tick, let go beside the entry.
    const CPoint from = OnPin(lowerExit, 3);
    Drag(from, {from + CSize(0, 8), from + CSize(0, 16)}, entry->GetFarEnd() + CSize(3, -2));
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr) << "the line ended on the entry";
    EXPECT_EQ(lowerExit->node, entry->node);
    ExpectNetsAsSaved("first-line.wzn");

    CTerminal* exit = added->GetTerminal(1);
    CTerminal* top = FirstOfClass("CFlowOutput", 0)->GetTerminal(0);
    const CPoint out = exit->GetFarEnd(), corner(out.x - 72, out.y + 11);
    Drag(OnPin(exit, 2), {out + CSize(0, 8), out + CSize(-24, 11)}, corner);
    ASSERT_NE(Ctx().wireDraw.wire, nullptr) << "the line goes on from the free point";
    Drag(corner, {CPoint(corner.x, corner.y - 8), CPoint(corner.x, top->GetFarEnd().y)}, top->GetFarEnd() + CSize(2, 2));
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr) << "the line ended on the entry";
    EXPECT_EQ(exit->node, top->node);
    EXPECT_EQ(head->checkFailed, 0);
    EXPECT_TRUE(Modified());
    ExpectNetsAsSaved("mended.wzn");
    EXPECT_GE(LedPinChanges((dir / "mended.wzn").string()), 2) << "the chart runs";
}

// The line under the upper wait of the blinking flowchart deleted (a click
// and the Delete key) and drawn again with the pointer from the wait's exit
// to the output's entry below, which lies between grid points, let go a
// pixel or two beside it: the line ends there and the chart blinks as
// before.
TEST_F(WireGuiTest, ALineLetGoBesideAnEntryBetweenGridPointsEndsThere) {
    OpenCopy("flowchart-blink.wzn");
    const std::vector<int> whole = PinNets(design);
    auto* head = dynamic_cast<CFlowStart*>(FirstOfClass("CFlowStart"));
    ASSERT_NE(head, nullptr);
    CTerminal* exit = FirstOfClass("CFlowWait", 0)->GetTerminal(1);
    ClickAt(OnScreen(exit->GetFarEnd() + CSize(0, 6)));
    sim.Char(WXK_DELETE);
    Settle();
    ASSERT_NE(head->checkFailed, 0) << "the chart is broken";
    CTerminal* entry = FirstOfClass("CFlowOutput", 1)->GetTerminal(0);
    ASSERT_NE(entry->GetFarEnd().y % 8, 0) << "the entry lies between grid points";
    const CPoint from = OnPin(exit, 3);
    Drag(from, {from + CSize(0, 7), from + CSize(1, 12)}, entry->GetFarEnd() + CSize(2, 1));
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr) << "the line ended on the entry";
    EXPECT_EQ(exit->node, entry->node);
    EXPECT_EQ(PinNets(design), whole);
    EXPECT_EQ(head->checkFailed, 0);
    ExpectNetsAsSaved("redrawn.wzn");
    EXPECT_EQ(LedPinChanges((dir / "redrawn.wzn").string()), 4) << "the chart blinks as before";
}

// red-led.wzn: a wire from the resistor's upper pin to the battery's upper
// pin (one net) is refused: the status bar says why, the tab shows no "*"
// and Undo stays off. A wire from the resistor's lower pin to the
// battery's lower pin, both wired already (two nets), is made.
TEST_F(WireGuiTest, ARefusedWireSaysWhyAndAnAllowedOneIsMade) {
    // What the status bar's message pane shows, in turn (an information
    // tip that comes up over the pin later puts its own text there).
    auto said = std::make_shared<std::vector<std::string>>();
    Main().WatchStatusPanes([said](int pane, const std::string& text) {
        if (pane == 0) said->push_back(text);
    });
    OpenCopy("red-led.wzn");
    CComponent* resistor = FirstOfClass("CResistor");
    CComponent* battery = FirstOfClass("CBattery");
    ASSERT_TRUE(resistor && battery);
    const std::vector<int> before = PinNets(design);
    ASSERT_FALSE(TitleHasStar());

    CTerminal* upper = resistor->GetTerminal(0);
    Drag(OnPin(upper, 4), {upper->GetFarEnd() + CSize(-16, 0), upper->GetFarEnd() + CSize(-48, 0)},
         OnPin(battery->GetTerminal(0), 4));
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr);
    EXPECT_NE(std::find(said->begin(), said->end(), LoadStringResource(kIdsWireSameNet)), said->end())
        << "the status bar said why";
    EXPECT_EQ(PinNets(design), before);
    EXPECT_FALSE(Modified());
    EXPECT_FALSE(TitleHasStar());
    EXPECT_EQ(UndoEnabled(), 0);
    ExpectNetsAsSaved("refused.wzn");

    CTerminal* lower = resistor->GetTerminal(1);
    CTerminal* battLower = battery->GetTerminal(1);
    ASSERT_NE(lower->node, battLower->node);
    Drag(OnPin(lower, 9), {lower->GetFarEnd() + CSize(-16, 0), lower->GetFarEnd() + CSize(-48, 0)}, OnPin(battLower, 9));
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr);
    EXPECT_EQ(lower->node, battLower->node) << "the wire was made";
    EXPECT_TRUE(Modified());
    EXPECT_TRUE(TitleHasStar());
    EXPECT_EQ(UndoEnabled(), 1);
    ExpectNetsAsSaved("made.wzn");
}

}  // namespace
int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "test_gui_wires"); }
