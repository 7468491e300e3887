// The resize frame: handle geometry and hit rules, the stored form, and
// resizing its owner by dragging a handle within the size limits, the
// sheet and the other parts.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "core/circuit.h"
#include "core/context.h"
#include "core/part_resize.h"
#include "platform/archive.h"
#include "support/core/design_bytes.h"

namespace {

// A rectangle-shaped part that keeps a frame as its first child.
CPartCircuit* NewFramedPart(CCircuit* design, const CRect& r) {
    // The rectangle is set before the frame is built, and the frame learns its owner through the
    // constructor as well as by becoming its child. The caller has to hand the returned part on;
    // the fixture gives it to the design.
    auto* part = new CPartCircuit;
    part->bounds = r;
    part->circuit = design;
    part->AddChild(new CPartResize(part));
    return part;
}

class ResizeFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        design_.InitDefaults();
        design_.SetExtent(CRect(0, 0, 800, 600));
        // Snapping is the design's choice; these tests move by exact units.
        design_.SetFlags2(design_.GetFlags2() & ~0x4u);
        owner_ = NewFramedPart(&design_, CRect(100, 100, 200, 150));
        design_.AddChild(owner_);
        frame_ = FindResizeFrame(owner_);
        ASSERT_NE(frame_, nullptr);
        // The handles show (and answer) while the owner is selected.
        owner_->selected = 1;
    }
    void TearDown() override { ResetCoreContext(); }

    // Presses the handle at its centre and drags it to the point.
    void Drag(int handle, CPoint to) {
        // The press lands on the handle's centre, not on the edge: for the right handle that is
        // (204, 125) while the edge is at 200. The dragged edge still goes to the pointer's own
        // coordinate, so those 4 units are not carried along.
        const CPoint at = frame_->GetHandleRect(handle).CenterPoint();
        frame_->OnMouseDown(&design_, at.x, at.y);
        ASSERT_EQ(frame_->activeHandle, handle);
        frame_->OnMouseDrag(&design_, to.x, to.y);
    }

    CCircuit design_;
    CPartCircuit* owner_ = nullptr;
    CPartResize* frame_ = nullptr;
};

TEST_F(ResizeFrameTest, HandleRectanglesSitOutsideTheCornersAndEdgeMiddles) {
    struct Case {
        int code;
        CRect rect;
    } cases[] = {
        {kHandleTop, {146, 92, 154, 100}},         {kHandleRight, {200, 121, 208, 129}},
        {kHandleBottom, {146, 150, 154, 158}},     {kHandleLeft, {92, 121, 100, 129}},
        {kHandleTopLeft, {92, 92, 100, 100}},      {kHandleTopRight, {200, 92, 208, 100}},
        {kHandleBottomRight, {200, 150, 208, 158}}, {kHandleBottomLeft, {92, 150, 100, 158}},
        {kHandleNone, {0, 0, 0, 0}},               {kHandleBand, {0, 0, 0, 0}},
    };
    // The owner's middles are x 150 and y 125. With a handle size of 8, the top handle runs from
    // 150 - 4 = 146 to 154 and ends at y 100, touching the edge from outside. The none and band
    // codes have no rectangle of their own.
    for (const Case& c : cases) EXPECT_EQ(frame_->GetHandleRect(c.code), c.rect) << c.code;
}

TEST_F(ResizeFrameTest, PointsFindEdgesAndHandles) {
    struct Case {
        CPoint p;
        bool selected;
        // The two searches may differ for one point: at (96, 96) HitEdge reports the left edge,
        // not the top one, while HandleAt reports the corner.
        int edge, handle;
    } cases[] = {
        // Inside the margin of 2 at the right edge; on it, where the handle
        // begins.
        {{198, 125}, false, kHandleRight, kHandleBand},
        {{200, 125}, false, kHandleRight, kHandleRight},
        {{199, 120}, false, kHandleRight, kHandleBand},
        // Outside: the thin tolerance (1) unselected, the handle size selected.
        {{201, 125}, false, kHandleRight, kHandleRight},
        {{204, 125}, false, kHandleNone, kHandleNone},
        {{204, 125}, true, kHandleRight, kHandleRight},
        // The top band between the corner and the middle handle.
        {{120, 98}, true, kHandleTop, kHandleBand},
        {{96, 96}, true, kHandleLeft, kHandleTopLeft},
        {{150, 95}, true, kHandleTop, kHandleTop},
        // Deep inside the part is not on the frame.
        {{150, 125}, true, kHandleNone, kHandleNone},
    };
    for (const Case& c : cases) {
        owner_->selected = c.selected;
        EXPECT_EQ(frame_->HitEdge(c.p), c.edge) << c.p.x << "," << c.p.y;
        EXPECT_EQ(frame_->HandleAt(c.p), c.handle) << c.p.x << "," << c.p.y;
        // The frame covers its rim, not its whole rectangle, so (150, 125) is not contained
        // although it lies within the bounds.
        EXPECT_EQ(frame_->ContainsPoint(c.p), c.edge != kHandleNone);
    }
}

TEST_F(ResizeFrameTest, HandleCursors) {
    // Codes pair up on one cursor: 0 with 2, 1 with 3, 10 with 12 and 11 with 13. Codes 7 and 9
    // give 0.
    const int cursors[][2] = {{0, 22}, {2, 22}, {1, 18}, {3, 18}, {10, 23}, {12, 23}, {11, 24}, {13, 24}, {7, 0}, {9, 0}};
    for (const auto& c : cursors) EXPECT_EQ(CPartResize::GetHandleCursor(c[0]), c[1]) << c[0];
}

TEST_F(ResizeFrameTest, DraggingTheRightHandleStopsAtTheSmallestWidth) {
    Drag(kHandleRight, CPoint(170, 125));
    EXPECT_EQ(owner_->bounds, CRect(100, 100, 170, 150));
    EXPECT_EQ(frame_->GetCursor(), kCursorResizeWE);

    // Following the pointer would leave a width of 10. The right edge stops at 124 instead, 24
    // from the fixed left edge.
    frame_->OnMouseDrag(&design_, 110, 125);  // 90 left of the start
    EXPECT_EQ(owner_->bounds.Width(), 24);
    EXPECT_EQ(owner_->bounds.left, 100);
    EXPECT_EQ(frame_->GetCursor(), kCursorNoDrop);
}

TEST_F(ResizeFrameTest, TheLargestSizeMovesTheDraggedEdgesBack) {
    frame_->maxWidth = 150;
    frame_->maxHeight = 80;
    // Following the pointer would give 190 by 140. Right and bottom stay, so left becomes 200 -
    // 150 = 50 and top becomes 150 - 80 = 70.
    Drag(kHandleTopLeft, CPoint(10, 10));
    // The left and top edges are the ones held back.
    EXPECT_EQ(owner_->bounds, CRect(50, 70, 200, 150));
    EXPECT_EQ(frame_->GetCursor(), kCursorNoDrop);
}

TEST_F(ResizeFrameTest, TheSheetPinsADraggedCornerButNotTheOtherEdge) {
    // The two axes are limited separately: x -40 is off the sheet and stops at 0, while y 60 is
    // followed. One held axis is enough for the no-drop cursor.
    Drag(kHandleTopLeft, CPoint(-40, 60));
    EXPECT_EQ(owner_->bounds.left, 0);
    EXPECT_EQ(owner_->bounds.top, 60);
    EXPECT_EQ(owner_->bounds.right, 200);
    EXPECT_EQ(frame_->GetCursor(), kCursorNoDrop);
}

TEST_F(ResizeFrameTest, ABodyPartMayNotGrowOverAnotherPart) {
    auto* other = new CPartCircuit;
    other->bounds = CRect(250, 100, 280, 150);
    design_.AddChild(other);
    Drag(kHandleRight, CPoint(240, 125));
    EXPECT_EQ(owner_->bounds.right, 240);
    // At 260 the owner would cover 10 units of the other part. The whole step is refused, not
    // shortened to 250.
    frame_->OnMouseDrag(&design_, 260, 125);
    // The rectangle stays where it was before the refused move.
    EXPECT_EQ(owner_->bounds.right, 240);
    EXPECT_EQ(frame_->GetCursor(), kCursorNoDrop);
}

TEST_F(ResizeFrameTest, SnappingToTheGridOrToHalfTheGrid) {
    design_.SetFlags2(design_.GetFlags2() | 0x4u);
    // 173 is nearer to 22 * 8 = 176 than to 168; with a step of 4 it is nearest to 43 * 4 = 172.
    // The edge is rounded, not the width, which becomes 76 here.
    Drag(kHandleRight, CPoint(173, 125));
    EXPECT_EQ(owner_->bounds.right, 176);  // grid 8
    frame_->fineSnap = 1;
    frame_->OnMouseDrag(&design_, 173, 125);
    EXPECT_EQ(owner_->bounds.right, 172);  // half the grid
}

TEST_F(ResizeFrameTest, AResizeNeedsTheOwnerAloneSelectedAndMovable) {
    const CPoint at = frame_->GetHandleRect(kHandleRight).CenterPoint();
    auto* other = new CPartCircuit;
    // Placed far from the owner, so that its selection, not an overlap, is what refuses the press.
    other->bounds = CRect(400, 400, 420, 420);
    other->selected = 1;
    design_.AddChild(other);
    frame_->OnMouseDown(&design_, at.x, at.y);
    EXPECT_EQ(frame_->activeHandle, kHandleNone);

    other->selected = 0;
    design_.SetStoredFlags(design_.GetStoredFlags() | kFileLocked);
    frame_->OnMouseDown(&design_, at.x, at.y);
    EXPECT_EQ(frame_->activeHandle, kHandleNone);

    design_.SetStoredFlags(design_.GetStoredFlags() & ~kFileLocked);
    frame_->OnMouseDown(&design_, at.x, at.y);
    EXPECT_EQ(frame_->activeHandle, kHandleRight);
    EXPECT_TRUE(owner_->IsSelected());
    // The band between handles moves the part instead.
    frame_->OnMouseDown(&design_, 120, 100);
    // The press before this one left the right handle active, so a press on the band also has to
    // clear it.
    EXPECT_EQ(frame_->activeHandle, kHandleNone);
    EXPECT_EQ(frame_->GetToolTip(CPoint(120, 100), 0, &design_), kCursorMove);
    EXPECT_EQ(frame_->GetToolTip(CPoint(201, 125), 0, &design_), kCursorResizeWE);
}

TEST_F(ResizeFrameTest, APressStopsTheDesignForEditingAndItsEndEndsTheDrag) {
    ASSERT_FALSE(design_.GetFlags() & kEditSuspends);
    EXPECT_EQ(frame_->OnMouseUp(&design_, 0, 0), 0);
    Drag(kHandleBottom, CPoint(150, 190));
    EXPECT_TRUE(design_.GetFlags() & kEditSuspends);
    EXPECT_EQ(owner_->bounds.bottom, 190);
    // The release answers 8 after a drag, but 0 when no handle was pressed.
    EXPECT_EQ(frame_->OnMouseUp(&design_, 150, 190), 8);
    frame_->OnEditSuspendToggled();
    EXPECT_EQ(frame_->activeHandle, kHandleNone);
}

TEST_F(ResizeFrameTest, HitClassIsTheOwnersOrTextBoxes) {
    EXPECT_EQ(frame_->GetHitClass(), owner_->GetHitClass());
    EXPECT_TRUE(frame_->ForwardsClickToParent());
    CPartResize alone;
    EXPECT_EQ(alone.GetHitClass(), 0x10u);
    EXPECT_FALSE(alone.ForwardsClickToParent());
}

TEST_F(ResizeFrameTest, AFrameForgetsAnOwnerThatGoesFirst) {
    auto* owner = new CPartCircuit;
    // The frame is not made a child, so deleting the owner does not delete it too and the
    // unique_ptr remains its one owner.
    auto frame = std::make_unique<CPartResize>(owner);
    delete owner;
    EXPECT_EQ(frame->GetOwner(), nullptr);
    EXPECT_EQ(frame->GetHitClass(), 0x10u);
}

// --- Stored form ---

DesignBytes FrameFields(uint16_t first, uint16_t handle, uint16_t thin, uint16_t active, uint16_t minimum) {
    DesignBytes b;
    // The order of the words is the stored order. The owner reference stands between the active
    // handle and the smallest size.
    b.U16(first).U16(handle).U16(thin).U16(active);
    b.Null();  // no owner
    b.U16(minimum);
    return b;
}

// The frame's fields after the nested part form of this edition.
std::vector<uint8_t> FrameRecord(const DesignBytes& fields) {
    DesignBytes b;
    b.NewClass("CPartResize", 1);
    b.Null();  // no children
    b.Rect16(CRect(10, 20, 110, 70)).U16(0).U16(0).U16(0);
    b.BlockCopy(false);
    b.Append(fields.bytes);
    return b.bytes;
}

TEST(ResizeFrameStoredForm, FirstWordHoldsFineSnapAndTheMargin) {
    struct Case {
        uint16_t first;
        int fineSnap, margin;
    } cases[] = {{0x0115, 1, 2}, {0x0014, 0, 20}, {0x0003, 0, 3}, {0xFF00, 255, 0}};
    // The high byte is the fine snap and the low byte the margin. A margin of 0x14 = 20 is kept,
    // but 0x15 = 21 comes back as 2.
    for (const Case& c : cases) {
        Ctx().fileVersion = kThisFileVersion;
        const std::vector<uint8_t> bytes = FrameRecord(FrameFields(c.first, 6, 2, 7, 30));
        CArchive ar(bytes.data(), bytes.size());
        std::unique_ptr<CPartResize> frame(ar.ReadOwnedObjectOf<CPartResize>());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(ar.BytesLeft(), 0u);
        EXPECT_EQ(frame->fineSnap, c.fineSnap) << std::hex << c.first;
        EXPECT_EQ(frame->hitMargin, c.margin) << std::hex << c.first;
        EXPECT_EQ(frame->handleSize, 6);
        EXPECT_EQ(frame->thinSize, 2);
        EXPECT_EQ(frame->minSize, 30);
        // Neither value is among the frame's stored fields: the start rectangle comes from the
        // part's own rectangle, and the largest width is left without a limit.
        EXPECT_EQ(frame->startRect, CRect(10, 20, 110, 70));
        EXPECT_EQ(frame->maxWidth, INT_MAX);
    }
    // These tests have no fixture, so the file version set in the shared context has to be put
    // back here.
    ResetCoreContext();
}

TEST(ResizeFrameStoredForm, TheOwnerIsABackReferenceToThePartThatHoldsIt) {
    Ctx().fileVersion = kThisFileVersion;
    CPartCircuit owner;
    owner.bounds = CRect(5, 6, 50, 60);
    auto* frame = new CPartResize(&owner);
    frame->fineSnap = 1;
    frame->minSize = 16;
    owner.AddChild(frame);
    std::vector<uint8_t> bytes;
    {
        // The inner scope ends the writing archive before its bytes are read.
        CArchive ar(bytes);
        ar.WriteObject(&owner);
    }
    CArchive in(bytes.data(), bytes.size());
    std::unique_ptr<CPart> loaded(static_cast<CPart*>(in.ReadOwnedObject(RUNTIME_CLASS(CPart))));
    ASSERT_NE(loaded, nullptr);
    CPartResize* back = FindResizeFrame(loaded.get());
    ASSERT_NE(back, nullptr);
    // The reference must lead to the newly read part, which is still being loaded when its child
    // frame is read, and not to the part that was written.
    EXPECT_EQ(back->GetOwner(), loaded.get());
    EXPECT_EQ(back->fineSnap, 1);
    EXPECT_EQ(back->minSize, 16);
    EXPECT_EQ(back->bounds, owner.bounds);
    EXPECT_TRUE(loaded->IsResizable());
    ResetCoreContext();
}

}  // namespace
