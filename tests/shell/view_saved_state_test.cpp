// The tab's "*" against the state the design's file holds: a design that
// was saved, opened again and run, then changed and taken back by Undo, is
// unmodified again, whatever it holds (a probe, a group box, neither), and
// its file would hold the same bytes as before. Redo marks it again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "core/part_geometry.h"
#include "core/terminal.h"
#include "platform/archive.h"
#include "shell/view_commands.h"
#include "shell/vexo_view.h"
#include "text/text_label.h"
#include "view_editing_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCmdTextBox = 33522;
constexpr int kCmdGroupBox = 33523;

class SavedStateTest : public shelltest::ViewEditingFixture {
protected:
    // The first resistor (`last`: the last one).
    CComponent* Resistor(bool last = false) {
        CComponent* found = nullptr;
        for (CPart* p = Design()->GetGroup(kGroupComponents)->firstChild; p; p = p->next)
            if (std::string(p->GetRuntimeClass()->m_lpszClassName) == "CResistor") {
                found = static_cast<CComponent*>(p);
                if (!last) break;
            }
        return found;
    }
    // The design runs a few steps, as it does on the desktop.
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) Design()->Step();
    }
    CPart* Held(int id) {
        EXPECT_TRUE(view->OnCommand(id));
        return view->GetHeldNewPart();
    }
    void PutDown(CPart* part, CPoint from, CPoint to) {
        ASSERT_NE(part, nullptr);
        const CPoint at = Ctx().drag.lastPoint + CSize(to.x - from.x, to.y - from.y);
        Move(at);
        Click(at);
        ASSERT_TRUE(Design()->ContainsPart(part));
    }
};

TEST_F(SavedStateTest, UndoBackToTheSavedDesignClearsTheMarkWhateverTheDesignHolds) {
    struct Holds {
        const char* what;
        std::function<void()> add;  // adds it to the divider, may be empty
    };
    const Holds holds[] = {
        {"nothing more", nullptr},
        {"a probe on a resistor",
         [this] {
             CPart* probe = Held(kCmdProbe);
             ASSERT_NE(probe, nullptr);
             PutDown(probe, CPoint(probe->bounds.left - 1, probe->bounds.bottom),
                     SnapPointToGrid(Resistor()->bounds.CenterPoint(), Design()));
         }},
        {"a group box", [this] { ASSERT_NE(AddByCommand<CPart>(kCmdGroupBox, CPoint(400, 320)), nullptr); }},
    };
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"a text box inserted", [this] { ASSERT_NE(AddByCommand<CTextLabel>(kCmdTextBox, CPoint(400, 160)), nullptr); }},
        {"a resistor moved",
         [this] {
             CComponent* r = Resistor(true);  // the one without the probe
             ASSERT_NE(r, nullptr);
             const CPoint from = r->bounds.CenterPoint();
             Press(from);
             Move(from + CSize(40, 0));
             Move(from + CSize(80, 0));
             Release(from + CSize(80, 0));
             ASSERT_NE(r->bounds.CenterPoint(), from);
         }},
    };
    const std::string source = std::string(VEXO_SOURCE_DIR) + "/examples/voltage-divider.wzn";
    const std::string path = Folder() + "/lesson.wzn";
    for (const Holds& h : holds)
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(h.what) + ", " + c.what);
            fs::copy_file(source, path, fs::copy_options::overwrite_existing);
            ASSERT_TRUE(doc.OnOpenDocument(path));
            view->OnUpdate(1);
            view->OnActivateView(true, view.get(), nullptr);
            view->ScrollToPosition(CPoint(0, 0));
            if (h.add) h.add();
            if (HasFatalFailure()) return;
            Run(3);
            ASSERT_TRUE(doc.OnSaveDocument(path));
            ASSERT_FALSE(doc.IsModified());

            // Opened again and run a while, as a lesson is.
            ASSERT_TRUE(doc.OnOpenDocument(path));
            view->OnUpdate(1);
            view->OnActivateView(true, view.get(), nullptr);
            view->ScrollToPosition(CPoint(0, 0));
            Run(5);
            // Saved again while it runs, as a user saves between lessons.
            ASSERT_TRUE(doc.OnSaveDocument(path));
            Run(2);
            const std::vector<uint8_t> saved = SavedBytes();
            c.make();
            if (HasFatalFailure()) return;
            Run(2);
            ASSERT_TRUE(doc.IsModified());
            ASSERT_EQ(Enabled(kCmdUndo), 1);
            ASSERT_TRUE(view->OnCommand(kCmdUndo));
            Run(2);
            EXPECT_FALSE(doc.IsModified()) << "the tab keeps its \"*\" at the saved design";
            EXPECT_EQ(SavedBytes() == saved, true) << "a save now writes other bytes";
            ASSERT_TRUE(view->OnCommand(kCmdRedo));
            EXPECT_TRUE(doc.IsModified());
        }
}

// A design made from File > New, saved while it ran (its stored sample rate
// is the one it runs at), runs as soon as it is opened again: the step
// timer runs, a switch opened stops the LED's current at the next tick,
// and saved and opened once more it steps to the same values and keeps
// its display options.
TEST_F(SavedStateTest, ADesignOpenedAgainRunsAtOnceAndStepsAsItDidWhenSaved) {
    const std::string path = Folder() + "/lesson.wzn";
    fs::copy_file(std::string(VEXO_SOURCE_DIR) + "/tests/shell/data/lesson-made-from-new.wzn", path);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    const auto open = [&] {
        ASSERT_TRUE(doc.OnOpenDocument(path));
        view->OnUpdate(1);
        view->OnActivateView(true, view.get(), nullptr);
    };
    const auto find = [&](const char* className) -> CComponent* {
        for (CPart* p = Design()->GetGroup(kGroupComponents)->firstChild; p; p = p->next)
            if (std::string(p->GetRuntimeClass()->m_lpszClassName) == className) return static_cast<CComponent*>(p);
        return nullptr;
    };
    const auto ledCurrent = [&] { return find("CLED")->GetTerminal(0)->Current(); };
    const auto tick = [&](int n) {
        for (int i = 0; i < n; ++i) Design()->RunControl(CCircuit::kRunTimer);
    };
    open();
    ASSERT_NE(find("CLED"), nullptr);
    ASSERT_NE(find("CSPST"), nullptr);
    EXPECT_EQ(Design()->stepTimer, 1) << "the opened design's step timer does not run";
    tick(2);
    const double lit = ledCurrent();
    ASSERT_GT(lit, 0.01);
    const uint32_t flags = Design()->GetStoredFlags();

    // The switch opened: the next tick takes the LED's current away.
    find("CSPST")->displayState = 0;
    tick(1);
    EXPECT_NEAR(ledCurrent(), 0.0, 1e-9) << "the design did not step";
    find("CSPST")->displayState = 1;
    tick(2);
    ASSERT_NEAR(ledCurrent(), lit, 1e-12);

    // Saved while running and opened again: the same run, the same options.
    ASSERT_TRUE(doc.OnSaveDocument(path));
    open();
    EXPECT_EQ(Design()->GetStoredFlags(), flags);
    EXPECT_EQ(Design()->stepTimer, 1);
    find("CSPST")->displayState = 0;
    tick(1);
    EXPECT_NEAR(ledCurrent(), 0.0, 1e-9);
    find("CSPST")->displayState = 1;
    tick(2);
    EXPECT_NEAR(ledCurrent(), lit, 1e-12);
}

}  // namespace
