// A document with one active design view on an 800 x 600 recording window
// over a 1600 x 1200 page, and synthetic mouse input in logical units.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "core/terminal.h"
#include "graphics/drawing_context.h"
#include "platform/archive.h"
#include "platform/services.h"
#include "shell/view_commands.h"
#include "shell/view_context.h"
#include "shell/vexo_view.h"
#include "support/core/fake_cmd_ui.h"
#include "support/core/net_fixtures.h"
#include "support/core/step_hosts.h"
#include "support/core/test_components.h"
#include "support/shell/recording_view_window.h"

namespace shelltest {

constexpr unsigned kMouseShiftFlag = 0x4;

// A second document, with a view of its own on a window of its own, for
// the tests that switch between designs; it is shown by activating its view.
struct OtherDesign {
    OtherDesign() {
        EXPECT_TRUE(doc.OnNewDocument());
        view.SetDocument(&doc);
        doc.AddView(&view);
        view.OnUpdate(1);
    }
    ~OtherDesign() { doc.RemoveView(&view); }
    OtherDesign(const OtherDesign&) = delete;
    OtherDesign& operator=(const OtherDesign&) = delete;
    CVexoDoc doc;
    RecordingViewWindow window{CSize(800, 600)};
    CVexoView view{&window};
};

class ViewEditingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        ResetViewContext();
        RegisterTestPictures();
        ASSERT_TRUE(doc.OnNewDocument());
        view = std::make_unique<CVexoView>(&window);
        view->SetDocument(&doc);
        doc.AddView(view.get());
        view->OnUpdate(1);
        Design()->SetExtent(CRect(0, 0, 1600, 1200));
        view->UpdateScrollSizes(false);
        view->ScrollToPosition(CPoint(0, 0));
        view->OnActivateView(true, view.get(), nullptr);
    }
    void TearDown() override {
        SetFocusedTextField(nullptr);
        if (view) doc.RemoveView(view.get());
        view.reset();
        ResetViewContext();
        ResetCoreContext();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
        folder_.clear();
    }
    // A folder of the test's own, made at the first call and removed after
    // the test.
    const std::string& Folder() {
        if (folder_.empty()) {
            char pattern[] = "/tmp/vexo-view-test-XXXXXX";
            if (::mkdtemp(pattern)) folder_ = pattern;
        }
        return folder_;
    }
    // Opens a copy of the design file, made in the test's folder, in the
    // fixture's document and view; answers the copy's path.
    std::string OpenCopy(const std::string& source) {
        const std::string copy = Folder() + "/" + std::filesystem::path(source).filename().string();
        std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
        EXPECT_TRUE(doc.OnOpenDocument(copy)) << copy;
        view->OnUpdate(1);
        view->OnActivateView(true, view.get(), nullptr);
        return copy;
    }
    CCircuit* Design() { return doc.GetDesign(); }
    // The bytes a save of the document writes now, but for the run's own
    // state (a step asked for, recording, the buzzer), which comes and goes
    // as the design runs.
    std::vector<uint8_t> SavedBytes() {
        CCircuit* design = Design();
        const int run[] = {design->idleStepRequest, design->recording, design->buzzerOn};
        design->idleStepRequest = design->recording = design->buzzerOn = 0;
        std::vector<uint8_t> bytes;
        {
            CArchive ar(bytes);
            doc.Serialize(ar);
        }
        design->idleStepRequest = run[0];
        design->recording = run[1];
        design->buzzerOn = run[2];
        return bytes;
    }
    CTestConductance* AddPart(CPoint at) {
        auto* part = new CTestConductance;
        part->AttachToCircuit(Design());
        part->Offset(CSize(at.x - part->bounds.left, at.y - part->bounds.top));
        Design()->AddChild(part);
        return part;
    }
    CWire* AddWire(CPoint a, CPoint b) { return AddTestWire(*Design(), a, b, Design()->AllocateNode()); }
    int ComponentCount() {
        int n = 0;
        for (CPart* p = Design()->GetGroup(kGroupComponents)->firstChild; p; p = p->next) ++n;
        return n;
    }
    // Device point of a logical one.
    CPoint Dev(CPoint logical) {
        const CPoint s = view->GetScrollPosition();
        return CPoint(logical.x - s.x, logical.y - s.y);
    }
    void Press(CPoint logical, unsigned flags = 0) {
        window.pointer = Dev(logical);
        view->OnLButtonDown(flags, Dev(logical));
    }
    void Move(CPoint logical, unsigned flags = 0) {
        window.pointer = Dev(logical);
        view->OnMouseMove(flags, Dev(logical));
    }
    void Release(CPoint logical, unsigned flags = 0) {
        window.pointer = Dev(logical);
        view->OnLButtonUp(flags, Dev(logical));
    }
    void Click(CPoint logical, unsigned flags = 0) {
        Press(logical, flags);
        Release(logical, flags);
    }
    // The design's nets: for each net, its components' terminals, named by
    // the component's class, its place among the components and the
    // terminal's index.
    static std::set<std::set<std::string>> NetsOf(CCircuit* design) {
        std::map<int, std::set<std::string>> byNode;
        int place = 0;
        for (CPart* p = design->GetGroup(kGroupComponents)->firstChild; p; p = p->next, ++place)
            if (auto* c = dynamic_cast<CComponent*>(p)) {
                const std::vector<CTerminal*>& list = c->Terminals();
                for (size_t i = 0; i < list.size(); ++i)
                    byNode[list[i]->node].insert(std::string(c->GetRuntimeClass()->m_lpszClassName) + "#" +
                                                 std::to_string(place) + ":" + std::to_string(i));
            }
        std::set<std::set<std::string>> nets;
        for (auto& [node, members] : byNode) nets.insert(std::move(members));
        return nets;
    }
    // The design's nets equal those of the design saved and opened again.
    void ExpectNetsAsStored(const std::string& name) {
        const std::string path = Folder() + "/" + name;
        ASSERT_TRUE(doc.OnSaveDocument(path));
        CVexoDoc reloaded;
        ASSERT_TRUE(reloaded.OnOpenDocument(path));
        EXPECT_EQ(NetsOf(Design()), NetsOf(reloaded.GetDesign()));
    }
    int WireCount() {
        int n = 0;
        for (CPart* w = Design()->GetGroup(kGroupWires)->firstChild; w; w = w->next) ++n;
        return n;
    }
    // Adds a part by its command and drops it where its top-left reaches
    // the point; the part stays selected.
    template <typename T>
    T* AddByCommand(int id, CPoint topLeft) {
        EXPECT_TRUE(view->OnCommand(id));
        CCircuit* holder = view->GetSelection();
        if (!holder) return nullptr;
        auto* part = dynamic_cast<T*>(holder->GetFirstPart());
        if (!part) return nullptr;
        const CPoint placing = view->DeviceToLogical(CPoint(0, 8));
        const CPoint to = placing + CSize(topLeft.x - part->bounds.left, topLeft.y - part->bounds.top);
        Move(to);
        Click(to);
        EXPECT_TRUE(Design()->ContainsPart(part));
        return part;
    }
    // Draws from the terminal's end out to a row of its own, then across to
    // the other end: two drags, the first ending in free space. Without
    // moves, only the presses and releases reach the view (as when the
    // toolkit leaves the moves out), the second drag ended by a click.
    void Connect(CPoint from, CPoint to, int row, bool moves = true) {
        Press(from);
        if (moves) Move(CPoint(from.x, row));
        Release(CPoint(from.x, row));
        ASSERT_NE(Ctx().wireDraw.wire, nullptr) << "the path goes on from the row";
        if (moves) Move(to);
        else Press(to);
        Release(to);
        EXPECT_EQ(Ctx().wireDraw.wire, nullptr);
        EXPECT_FALSE(window.HasCapture());
    }
    int Enabled(int id) {
        FakeCmdUI ui(id);
        view->OnCmdMsg(id, kCmdCodeUpdate, &ui);
        return ui.enabled;
    }

    ScriptedUiService ui;
    ManualClock clock;
    FakeStepHost host;
    Clipboard clipboard;
    ServiceScope scope{&ui, &clock, &host, &clipboard};
    CVexoDoc doc;
    RecordingViewWindow window{CSize(800, 600)};
    std::unique_ptr<CVexoView> view;

private:
    std::string folder_;
};

}  // namespace shelltest
