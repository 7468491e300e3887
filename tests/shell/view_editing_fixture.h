// A document with one active design view on an 800 x 600 recording window
// over a 1600 x 1200 page, and synthetic mouse input in logical units.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/context.h"
#include "graphics/drawing_context.h"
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
    }
    CCircuit* Design() { return doc.GetDesign(); }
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
};

}  // namespace shelltest
