// Group boxes: a new box, locking and the marks of the parts inside, the
// presses a locked box takes or hands to a handle inside it, its point and
// overlap rules, the property page and the stored form.
#include <gtest/gtest.h>

#include <memory>

#include "core/circuit.h"
#include "core/part_resize.h"
#include "question_support.h"
#include "text/group_box.h"
#include "text_part_support.h"

namespace {

using namespace question_test;

// A handle part (a switch lever): it records the presses it gets.
class CTestLever : public CPartCircuit {
public:
    bool IsControlHandle() override { return true; }
    int OnMouseDown(CCircuit*, int, int) override {
        ++presses;
        return 0;
    }
    void OnMouseDrag(CCircuit*, int, int) override { ++drags; }
    // An unusual result, so that a caller returning 42 must have passed on the lever's own answer.
    int OnMouseUp(CCircuit*, int, int) override { return 42; }
    int presses = 0;
    int drags = 0;
};

// Sets up one design with a box, a plain part and a lever wholly inside it, and a part well clear
// of it, so that a test can see both what the box affects and what it must leave alone.
class GroupBoxTest : public QuestionStateTest {
protected:
    void SetUp() override {
        QuestionStateTest::SetUp();
        box_ = Add(new CGroupBox);
        box_->bounds = CRect(100, 100, 300, 200);
        // The frame keeps a rectangle of its own, so bounds assigned directly to the box are
        // copied to it here.
        box_->GetResizeFrame()->bounds = box_->bounds;
        resistor_ = Add(new CPartCircuit);
        resistor_->bounds = CRect(120, 120, 160, 140);
        lever_ = Add(new CTestLever);
        lever_->bounds = CRect(200, 150, 216, 166);
        outside_ = Add(new CPartCircuit);
        outside_->bounds = CRect(400, 400, 440, 420);
    }

    CGroupBox* box_ = nullptr;
    CPartCircuit* resistor_ = nullptr;
    CTestLever* lever_ = nullptr;
    CPartCircuit* outside_ = nullptr;
};

TEST_F(GroupBoxTest, ANewBoxIsAnUnlockedFrame) {
    CGroupBox box;
    box.CreateDefaultChildren();
    EXPECT_EQ(box.bounds, CRect(-4, -4, 20, 20));
    EXPECT_FALSE(box.IsLocked());
    EXPECT_TRUE(box.IsResizable());
    EXPECT_EQ(box.propertyPageId, kGroupBoxPropertyPage);
    EXPECT_EQ(box.GetHitClass(), 0x60u);
    // Only the edges answer, not the inside.
    EXPECT_FALSE(box.ContainsPoint(CPoint(8, 8)));
    // The box spans -4 to 20, and the right edge is tried at 19 because a CRect's right bound is
    // exclusive.
    EXPECT_TRUE(box.ContainsPoint(CPoint(-4, 8)));
    EXPECT_TRUE(box.ContainsPoint(CPoint(19, 8)));
}

TEST_F(GroupBoxTest, LockingMarksThePartsInsideAndUnlockingClearsOnlyThose) {
    outside_->options |= kPartInLockedGroupBox;  // marked by another box
    box_->SetLocked(true);
    EXPECT_TRUE(box_->IsLocked());
    EXPECT_TRUE(resistor_->options & kPartInLockedGroupBox);
    EXPECT_TRUE(lever_->options & kPartInLockedGroupBox);
    // The mark is for the parts inside; the box does not mark itself.
    EXPECT_FALSE(box_->options & kPartInLockedGroupBox);
    EXPECT_FALSE(box_->IsResizable());
    // A part wholly inside a locked box finds it.
    EXPECT_EQ(resistor_->FindLockedGroupBox(), box_);

    box_->SetLocked(false);
    EXPECT_FALSE(resistor_->options & kPartInLockedGroupBox);
    EXPECT_FALSE(lever_->options & kPartInLockedGroupBox);
    // Unlocking must not sweep the whole design: a mark on a part outside this box belongs to
    // another box and has to survive.
    EXPECT_TRUE(outside_->options & kPartInLockedGroupBox);
    EXPECT_EQ(resistor_->FindLockedGroupBox(), nullptr);
}

TEST_F(GroupBoxTest, ALockedBoxHandsPressesOnAHandleToIt) {
    box_->SetLocked(true);
    // The point lies on the lever, which covers 200 to 216 across and 150 to 166 down. The 0 is
    // the lever's own result.
    EXPECT_EQ(box_->OnMouseDown(&design_, 205, 155), 0);
    EXPECT_EQ(lever_->presses, 1);
    // The box remembers the pressed handle, and the drag and release that follow are sent to it.
    EXPECT_EQ(box_->GetPressedHandle(), lever_);
    box_->OnMouseDrag(&design_, 206, 156);
    EXPECT_EQ(lever_->drags, 1);
    EXPECT_EQ(box_->OnMouseUp(&design_, 206, 156), 42);
    // A press handed to a handle leaves the group unselected, so working the lever does not start
    // a move.
    EXPECT_FALSE(box_->IsSelected());
    EXPECT_FALSE(resistor_->IsSelected());
}

TEST_F(GroupBoxTest, ALockedBoxTakesOtherPressesForTheWholeGroup) {
    box_->SetLocked(true);
    // This point is inside the box but on neither part, so the box takes the press itself and
    // answers 1 instead of the lever's 0.
    EXPECT_EQ(box_->OnMouseDown(&design_, 250, 120), 1);
    EXPECT_EQ(box_->GetPressedHandle(), nullptr);
    EXPECT_TRUE(box_->IsSelected());
    EXPECT_TRUE(resistor_->IsSelected());
    EXPECT_TRUE(lever_->IsSelected());
    EXPECT_FALSE(outside_->IsSelected());
    // Once the box is selected a press on the lever moves the group too.
    EXPECT_EQ(box_->OnMouseDown(&design_, 205, 155), 1);
    // The count is still 0 because the lever was bypassed in both presses, the second one although
    // it was right on the lever.
    EXPECT_EQ(lever_->presses, 0);
}

TEST_F(GroupBoxTest, ALockedBoxThatMayNotMoveSelectsNothing) {
    box_->SetLocked(true);
    // The lock flag is added to the flags already stored, so the design's other settings stay as
    // they were.
    design_.SetStoredFlags(design_.GetStoredFlags() | kFileLocked);
    // The press still counts as taken, with the result 1, even though nothing gets selected.
    EXPECT_EQ(box_->OnMouseDown(&design_, 250, 120), 1);
    EXPECT_FALSE(resistor_->IsSelected());
    // The handle still works in a locked design.
    EXPECT_EQ(box_->OnMouseDown(&design_, 205, 155), 0);
    EXPECT_EQ(lever_->presses, 1);
}

TEST_F(GroupBoxTest, AnUnlockedBoxPassesPressesToItsFrame) {
    box_->selected = 1;
    // The point is asked of the frame, so the test does not depend on the size or place of its
    // handles.
    const CPoint handle = box_->GetResizeFrame()->GetHandleRect(kHandleRight).CenterPoint();
    EXPECT_EQ(box_->OnMouseDown(&design_, handle.x, handle.y), 0);
    EXPECT_EQ(box_->GetResizeFrame()->activeHandle, kHandleRight);
    EXPECT_EQ(lever_->presses, 0);
    box_->OnMouseDrag(&design_, 320, handle.y);
    // The drag moves the right edge from 300 to the pointer's x of 320, and the frame passes the
    // new size on to the box.
    EXPECT_EQ(box_->bounds.right, 320);
}

TEST_F(GroupBoxTest, OverlapTestsIgnoreAnUnlockedBox) {
    // This rectangle lies wholly inside the box and touches none of its edges, so it is met only
    // when the box counts as a solid area, which it does once locked.
    const CRect r(150, 150, 170, 170);
    EXPECT_FALSE(box_->IntersectsRect(r.left, r.top, r.right, r.bottom));
    EXPECT_FALSE(box_->Overlaps(resistor_));
    EXPECT_FALSE(box_->TouchesWire(resistor_, &design_, nullptr));
    box_->SetLocked(true);
    EXPECT_TRUE(box_->IntersectsRect(r.left, r.top, r.right, r.bottom));
    EXPECT_TRUE(box_->Overlaps(resistor_));
}

TEST_F(GroupBoxTest, AnUnlockedBoxMayBeDroppedAnywhere) {
    // The bounds reach into negative coordinates. The same place is accepted while the box is
    // unlocked and refused once it is locked.
    box_->bounds = CRect(-50, -50, 10, 10);
    EXPECT_TRUE(box_->CanDropHere(&design_));
    box_->SetLocked(true);
    EXPECT_FALSE(box_->CanDropHere(&design_));
}

TEST_F(GroupBoxTest, PointTestsFollowTheHitFilter) {
    box_->SetLocked(true);
    struct Case {
        // Filter 1 takes the whole rectangle, the lever's area included, while 0x40 leaves that
        // area to the lever. With 0x100 the edge at x = 100 answers but the inside does not.
        uint32_t filter;
        CPoint point;
        bool inside;
    } cases[] = {
        {1, {250, 120}, true},      // the box's own rectangle
        {1, {205, 155}, true},
        {0x40, {205, 155}, false},  // a handle inside takes the point
        {0x40, {250, 120}, true},
        {0x20, {250, 120}, false},
        {0x100, {250, 120}, false},  // the frame only
        {0x100, {100, 150}, true},
    };
    for (const Case& c : cases) {
        Ctx().hitTest.classMask = c.filter;
        EXPECT_EQ(box_->ContainsPoint(c.point), c.inside) << std::hex << c.filter << " " << c.point.x;
        // The filter is state shared through Ctx(), so a point test has to leave it as it found
        // it, whatever it tries on the parts inside.
        EXPECT_EQ(Ctx().hitTest.classMask, c.filter);
    }
}

TEST_F(GroupBoxTest, DroppingAndVisibilityBringTheMarksInLine) {
    box_->SetLocked(true);
    // Added after the locking, so it has no mark yet although it lies inside the box. Marks are
    // not updated when a part is added or moved, only by calls such as those below.
    auto* moved = Add(new CPartCircuit);
    moved->bounds = CRect(130, 170, 150, 190);
    EXPECT_FALSE(moved->options & kPartInLockedGroupBox);
    box_->Drop(&design_);
    EXPECT_TRUE(moved->options & kPartInLockedGroupBox);
    // Showing the parts takes their marks away and returns 0; applying the visibility afterwards
    // sets them again and returns 1.
    EXPECT_EQ(box_->ShowContainedParts(&design_), 0);
    EXPECT_FALSE(moved->options & kPartInLockedGroupBox);
    EXPECT_EQ(box_->ApplyContainedVisibility(0), 1);
    EXPECT_TRUE(moved->options & kPartInLockedGroupBox);
}

TEST_F(GroupBoxTest, ThePageLocksTheBox) {
    FakeExchange show;
    box_->DoPropertyExchange(show);
    EXPECT_FALSE(show.checks[kIdGroupBoxLocked]);
    // An exchange built with true reads the page into the box; the default one above fills the
    // page from the box.
    FakeExchange apply(true);
    apply.checks[kIdGroupBoxLocked] = true;
    box_->DoPropertyExchange(apply);
    EXPECT_TRUE(box_->IsLocked());
    EXPECT_TRUE(lever_->options & kPartInLockedGroupBox);
    // The count covers both exchanges, so showing and applying together ask for one redraw.
    EXPECT_EQ(Log().invalidations, 1);
}

TEST_F(GroupBoxTest, StoredFormRoundTripsAndOldFilesMarkThePartsAgain) {
    for (bool locked : {false, true}) {
        CGroupBox box;
        box.bounds = CRect(8, 16, 208, 116);
        box.CreateDefaultChildren();
        box.SetLocked(locked);
        auto store = [](CGroupBox& b) {
            // The version is shared state that other code may change, so it is set before each
            // store.
            Ctx().fileVersion = kThisFileVersion;
            text_test::Bytes out;
            CArchive ar(out);
            ar.WriteObject(&b);
            return out;
        };
        const text_test::Bytes bytes = store(box);
        // The box's last fields: the label's background, the unlocked flag
        // and the design again.
        ASSERT_GE(bytes.size(), 8u);
        const std::vector<uint8_t> tail(bytes.end() - 8, bytes.end());
        // The file holds the opposite of IsLocked: 1 for an unlocked box and 0 for a locked one,
        // in four little-endian bytes.
        const uint8_t flag = locked ? 0 : 1;
        EXPECT_EQ(tail, (std::vector<uint8_t>{0xFE, 0xFE, 0xFE, 0x00, flag, 0, 0, 0}));
        CArchive in(bytes.data(), bytes.size());
        std::unique_ptr<CGroupBox> loaded(in.ReadOwnedObjectOf<CGroupBox>());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(in.BytesLeft(), 0u);
        EXPECT_EQ(loaded->IsLocked(), locked);
        EXPECT_EQ(loaded->bounds, box.bounds);
        ASSERT_NE(loaded->GetResizeFrame(), nullptr);
        // The frame's link must lead to the newly loaded box, not to the one that was stored.
        EXPECT_EQ(loaded->GetResizeFrame()->GetOwner(), loaded.get());
        EXPECT_EQ(loaded->GetResizeFrame()->next, nullptr);
        // Storing the loaded box again must give identical bytes, which also catches a lost field
        // that no check above names.
        EXPECT_EQ(store(*loaded), bytes);
    }

    box_->SetLocked(true);
    // Files before the option word do not carry the marks.
    resistor_->options = 0;
    Ctx().fileVersion = kThisFileVersion;
    // With the current version the stored option word is taken as it is, so the cleared mark stays
    // cleared. With version 3 the marks are worked out again from the parts inside the locked box.
    box_->AfterLoad(&design_, 0);
    EXPECT_FALSE(resistor_->options & kPartInLockedGroupBox);
    Ctx().fileVersion = 3;
    box_->AfterLoad(&design_, 0);
    EXPECT_TRUE(resistor_->options & kPartInLockedGroupBox);
}

}  // namespace
