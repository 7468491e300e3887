// Editing across the design view and its block view: a drag and the
// delete tool handed from one to the other as the pointer crosses, the
// locked block's message, a rubber band over a locked group box, and the
// delete tool on a destroyed part.
#include <gtest/gtest.h>

#include "components/electronic/ctrl_block.h"
#include "core/part_resize.h"
#include "core/view_frame_link.h"
#include "platform/string_table.h"
#include "text/group_box.h"
#include "view_editing_fixture.h"

namespace {

class BlockPaneFrame : public ViewFrameLink {
public:
    bool IsBlockPaneShown() const override { return true; }
};

class ViewBlockEditingTest : public shelltest::ViewEditingFixture {
protected:
    void SetUp() override {
        ViewEditingFixture::SetUp();
        Ctx().frameLink = &frame;
        block = new CCtrlBlock;
        block->AttachToCircuit(Design());
        Design()->AddChild(block);
        block->AssignNumber(Design());
        page = Design()->GetSizeManager().GetBlockRect(block);
        ASSERT_FALSE(page.IsRectEmpty());
        blockView = std::make_unique<CVexoView>(&blockWindow);
        blockView->SetDocument(&doc);
        doc.AddView(blockView.get());
        blockView->OnUpdate(1);
        blockView->SetOwner(view.get());
        blockView->SetShownBlock(block);
        blockView->UpdateScrollSizes(true);
    }
    void TearDown() override {
        if (blockView) {
            blockView->SetShownBlock(nullptr);
            doc.RemoveView(blockView.get());
        }
        blockView.reset();
        Ctx().frameLink = nullptr;
        ViewEditingFixture::TearDown();
    }
    // Device point of the block view for a logical one.
    CPoint BlockDev(CPoint logical) {
        const CPoint s = blockView->GetScrollPosition();
        return CPoint(logical.x - s.x, logical.y - s.y);
    }
    void ActivateBlockView() { blockView->OnActivateView(true, blockView.get(), view.get()); }

    BlockPaneFrame frame;
    CCtrlBlock* block = nullptr;
    CRect page;
    RecordingViewWindow blockWindow{CSize(300, 200)};
    std::unique_ptr<CVexoView> blockView;
};

TEST_F(ViewBlockEditingTest, ADragLeavingTheBlockViewGoesOnInItsOwnerAndLandsThere) {
    Design()->gridSize = 8;
    CTestConductance* part = AddPart(page.TopLeft() + CSize(40, 40));
    ActivateBlockView();
    const CPoint grip = part->bounds.CenterPoint();
    blockWindow.pointer = BlockDev(grip);
    blockView->OnLButtonDown(0, BlockDev(grip));
    ASSERT_TRUE(part->IsSelected());
    ASSERT_EQ(ViewCtx().captureView, blockView.get());
    blockView->OnMouseMove(0, BlockDev(grip + CSize(16, 16)));  // lifts it

    // The pointer leaves the block view over the owner.
    blockWindow.pointer = CPoint(20, -30);
    window.underPointer = true;
    blockView->OnMouseMove(0, CPoint(20, -30));
    EXPECT_EQ(ViewCtx().captureView, view.get());
    EXPECT_EQ(ViewCtx().activeView, view.get());
    EXPECT_TRUE(window.HasCapture());
    EXPECT_FALSE(blockWindow.HasCapture());
    EXPECT_EQ(part->highlight, blockView.get()) << "the carried parts are highlighted";

    // The owner carries it on and drops it where the pointer is.
    const CPoint target(200, 160);
    Move(target + CSize(3, 1));
    Move(target);
    Release(target);
    EXPECT_TRUE(Design()->ContainsPart(part));
    EXPECT_EQ(part->bounds.CenterPoint(), target);
    EXPECT_FALSE(window.HasCapture());
    EXPECT_EQ(ViewCtx().captureView, nullptr);
}

TEST_F(ViewBlockEditingTest, TheDeleteToolGoesOverToTheOwnerAndBack) {
    ActivateBlockView();
    blockView->DeleteCommand();
    ASSERT_EQ(blockView->GetToolMode(), 1);
    // Dragged with the tool: tracking.
    blockWindow.pointer = CPoint(100, 100);
    blockView->OnMouseMove(0, CPoint(100, 100));
    ASSERT_EQ(blockView->GetToolMode(), 2);
    // Out over the owner: the owner has the tool, the block view none.
    window.underPointer = true;
    blockWindow.pointer = CPoint(100, -20);
    blockView->OnMouseMove(0, CPoint(100, -20));
    EXPECT_EQ(blockView->GetToolMode(), 0);
    EXPECT_EQ(view->GetToolMode(), 2);
    EXPECT_EQ(ViewCtx().captureView, view.get());

    // The owner's tool goes back below its bottom edge into the block pane.
    view->OnActivateView(true, view.get(), blockView.get());
    window.underPointer = false;
    window.pointer = CPoint(100, 700);
    view->OnMouseMove(0, CPoint(100, 700));
    EXPECT_EQ(view->GetToolMode(), 0);
    EXPECT_EQ(blockView->GetToolMode(), 2);
    EXPECT_EQ(ViewCtx().captureView, blockView.get());

    // Leaving the owner sideways ends the tool without handing it on.
    blockView->SetToolMode(0);
    view->SetToolMode(2);
    view->SetCaptureView();
    window.pointer = CPoint(-50, 100);
    view->OnMouseMove(0, CPoint(-50, 100));
    EXPECT_EQ(view->GetToolMode(), 0);
    EXPECT_EQ(blockView->GetToolMode(), 0);
}

TEST_F(ViewBlockEditingTest, APressOnALockedBlockShowsItsMessageWithItsCaption) {
    block->editingEnabled = 0;
    CTestConductance* part = AddPart(page.TopLeft() + CSize(40, 40));
    ActivateBlockView();
    blockView->OnLButtonDown(0, BlockDev(part->bounds.CenterPoint()));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], LoadStringResource(59409));
    EXPECT_EQ(ui.messages[0],
              "The contents of the block are locked.\nCheck the 'Enable editing' option in the block's\ncontrol panel to edit this block.");
    ASSERT_EQ(ui.captions.size(), 1u);
    EXPECT_EQ(ui.captions[0], "Locked block contents");
    EXPECT_FALSE(part->IsSelected());
}

using ViewBandTest = shelltest::ViewEditingFixture;
using ViewDeleteToolTest = shelltest::ViewEditingFixture;

TEST_F(ViewDeleteToolTest, OnADestroyedPartTheToolRepairsItAndWhileItHoldsTheRunDoesNothing) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    a->Destroy(2.0, 1.0, 0, 'W');
    ASSERT_TRUE(a->IsDestroyed());
    // While the destroyed part holds the run the tool is not armed.
    Design()->explosionHold = 1;
    view->OnCommand(kCmdDeleteKey);
    EXPECT_EQ(view->GetToolMode(), 0);
    Design()->explosionHold = 0;

    ui.answers = {MessageAnswer::Yes};  // replace it
    view->OnCommand(kCmdDeleteKey);
    ASSERT_EQ(view->GetToolMode(), 1);
    Press(a->bounds.CenterPoint());
    Move(a->bounds.CenterPoint() + CSize(1, 0));
    Release(a->bounds.CenterPoint() + CSize(1, 0));
    EXPECT_TRUE(Design()->ContainsPart(a)) << "repaired, not deleted";
    EXPECT_FALSE(a->IsDestroyed());
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(ViewBandTest, ABandOverPartsInALockedGroupBoxSelectsThemOnlyWithTheBox) {
    auto* box = new CGroupBox;
    box->SetCircuit(Design());
    Design()->AddChild(box);
    box->AttachToCircuit(Design());
    box->bounds = CRect(100, 100, 400, 300);
    box->GetResizeFrame()->bounds = box->bounds;
    CTestConductance* inside = AddPart(CPoint(150, 150));
    CTestConductance* outside = AddPart(CPoint(600, 150));
    box->SetLocked(true);
    ASSERT_EQ(inside->FindLockedGroupBox(), box);
    struct Row {
        const char* band;
        CRect rect;
        bool box, inside, outside;
    };
    // Every band starts left of the box (a press inside a locked box takes
    // the box).
    const Row rows[] = {
        {"over the inner part only", CRect(50, 140, 260, 260), false, false, false},
        {"over the inner part and one beside the box", CRect(50, 140, 700, 260), false, false, true},
        {"over the whole box", CRect(90, 90, 410, 310), true, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.band);
        view->DeselectAll(true, true);
        Press(r.rect.TopLeft());
        ASSERT_TRUE(view->IsBandActive());
        Move(r.rect.BottomRight());
        Release(r.rect.BottomRight());
        EXPECT_EQ(box->IsSelected(), r.box);
        EXPECT_EQ(inside->IsSelected(), r.inside);
        EXPECT_EQ(outside->IsSelected(), r.outside);
    }
    // Unlocked, the box no longer binds its parts.
    box->SetLocked(false);
    view->DeselectAll(true, true);
    Press(CPoint(50, 140));
    Move(CPoint(260, 260));
    Release(CPoint(260, 260));
    EXPECT_TRUE(inside->IsSelected());
}

}  // namespace
