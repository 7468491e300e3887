// The design as a part: its redraw passes, its selection page, drops of a
// selection holder, and the delete tool.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/context.h"
#include "core/explode.h"
#include "core/part_view.h"
#include "draw_test_util.h"
#include "platform/services.h"
#include "support/core/fake_property_page.h"
#include "support/core/net_fixtures.h"
#include "support/core/test_parts.h"

namespace {

// All recording parts write to this one list, so it shows the order of calls across parts. It is
// static and outlives a test, so SetUp empties it and a test clears it again between two redraws
// it wants to compare.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// A stand-in of a kind that records how it is asked to draw; one may ask
// for a second pass.
class CRecordingPart : public CTestPart {
public:
    CRecordingPart(TestPartKind kind, std::string name, const CRect& r) : CTestPart(kind), name_(std::move(name)) {
        bounds = r;
    }
    void Redraw(uint32_t) override {
        Log().push_back(name_ + " redraw");
        // The request goes through the shared context, not through a return value, so a single
        // part that sets the flag brings on a second pass for the parts of all groups.
        if (wantsSecondPass) Ctx().redrawSecondPass = true;
    }
    void RedrawInRect(uint32_t, int mode, const CRect*, CPart*) override {
        Log().push_back(name_ + " mode " + std::to_string(mode));
        // Asks again only from an ordinary pass. Mode 4 has bit 2 clear and sets the flag; mode 2
        // is the repeat itself and must not ask for another; mode 16 also has bit 2 clear (16 & 2
        // is 0), so it needs its own test.
        if (wantsSecondPass && !(mode & 2) && mode != 16) Ctx().redrawSecondPass = true;
    }
    int OnMouseUp(CCircuit*, int, int) override {
        Log().push_back(name_ + " up");
        return answer;
    }
    bool wantsSecondPass = false;
    int answer = 9;

private:
    std::string name_;
};

class CircuitEditTest : public ::testing::Test {
protected:
    // The design is made last, once the context is reset and the test part classes are registered.
    void SetUp() override {
        ResetCoreContext();
        RegisterTestPartClasses();
        Log().clear();
        design = NewTestDesign();
    }
    // Frees the design before the context is reset. Left to the destructor of the fixture, it
    // would go only after TearDown, when the context has already been cleared.
    void TearDown() override {
        design.reset();
        ResetCoreContext();
    }
    // Makes a 16 by 16 box at height 40. The design takes the part over, so the pointer answered
    // here is borrowed and a test must not delete it.
    CRecordingPart* Add(TestPartKind kind, const std::string& name, int x) {
        auto* p = new CRecordingPart(kind, name, CRect(x, 40, x + 16, 56));
        p->AttachToCircuit(design.get());
        design->AddChild(p);
        return p;
    }

    ScriptedUiService ui;
    // Holds the address of ui, so ui must be declared before it. Members are destroyed from the
    // bottom up, which takes the hooks and this scope away before the service they use.
    ServiceScope scope{&ui};
    ScopedTestPartHooks hooks;
    std::unique_ptr<CCircuit> design;
};

TEST_F(CircuitEditTest, RedrawGoesGroupByGroupThenTheSecondAndLastPasses) {
    // Added as wire, probe, flow object, component, the reverse of the expected order, and with x
    // positions that differ from it too. The log can therefore only come out right if the groups
    // decide.
    Add(TestPartKind::Wire, "W", 100);
    Add(TestPartKind::Probe, "P", 140);
    CRecordingPart* flow = Add(TestPartKind::FlowObject, "F", 60);
    Add(TestPartKind::Component, "C", 20);
    // Without a part asking for it there is no second pass.
    design->Redraw(0);
    // The component alone is asked for the last pass, mode 16; the other three kinds get their
    // ordinary redraw and nothing more.
    EXPECT_EQ(Log(), (std::vector<std::string>{"C redraw", "F redraw", "P redraw", "W redraw", "C mode 16"}));
    // Without a drawing context the second pass draws nothing.
    flow->wantsSecondPass = true;
    Log().clear();
    design->Redraw(0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"C redraw", "F redraw", "P redraw", "W redraw", "C mode 16"}));

    // Gives the redraw something to draw on. The flow part still asks for a second pass as before,
    // so the canvas is the one thing that changes between this redraw and the last.
    draw_test::Canvas canvas(200, 100);
    Log().clear();
    design->Redraw(0);
    // The mode 2 round goes through all groups before any mode 16 entry. The component then gets
    // mode 16 twice, against once when there is no second pass.
    EXPECT_EQ(Log(), (std::vector<std::string>{"C redraw", "F redraw", "P redraw", "W redraw", "C mode 2", "F mode 2",
                                               "P mode 2", "W mode 2", "C mode 16", "C mode 16"}));
    // A redraw in a rectangle repeats once with mode 2, not again.
    Log().clear();
    // Takes in the boxes of all four parts (x from 20 to 156, y from 40 to 56), so none is missing
    // from the log because of its place.
    const CRect r(0, 0, 200, 100);
    design->RedrawInRect(0, 4, &r, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"C mode 4", "F mode 4", "P mode 4", "W mode 4", "C mode 2", "F mode 2",
                                               "P mode 2", "W mode 2", "C mode 16", "C mode 16"}));
}

TEST_F(CircuitEditTest, TheSelectionPageShowsAndSetsTheLockBitsOfEveryPart) {
    std::vector<CRecordingPart*> parts = {Add(TestPartKind::Component, "A", 20), Add(TestPartKind::Component, "B", 60),
                                          Add(TestPartKind::Wire, "W", 100)};
    struct Case {
        uint16_t a, b, w;
        int moving, values, panel;
    };
    // Bit 0x1 is moving, 0x2 value changes, 0x4 the control panel. A box is ticked when all three
    // parts have its bit, so it shows the AND of the options: 0x1 & 0x3 & 0x5 is 0x1, which ticks
    // moving and leaves the other two empty.
    const Case cases[] = {
        {0x7, 0x7, 0x7, 1, 1, 1},
        {0x1, 0x3, 0x5, 1, 0, 0},
        {0x0, 0x7, 0x7, 0, 0, 0},
        {0x6, 0x6, 0x6, 0, 1, 1},
    };
    for (const Case& c : cases) {
        parts[0]->options = c.a;
        parts[1]->options = c.b;
        parts[2]->options = c.w;
        FakePropertyPage page;
        for (int id : {kIdEnableMoving, kIdEnableValueChanges, kIdEnableControlPanel}) page.AddControl(id);
        design->DoPropertyExchange(page);
        EXPECT_EQ(page.controls[kIdEnableMoving].check, c.moving);
        EXPECT_EQ(page.controls[kIdEnableValueChanges].check, c.values);
        EXPECT_EQ(page.controls[kIdEnableControlPanel].check, c.panel);
    }
    // Taken as it shows (an align button pressed, the page left), the page
    // leaves each part what it allows beyond the others.
    {
        parts[0]->options = 0x1;
        parts[1]->options = 0x3;
        parts[2]->options = 0x5;
        FakePropertyPage shown;
        for (int id : {kIdEnableMoving, kIdEnableValueChanges, kIdEnableControlPanel}) shown.AddControl(id);
        design->DoPropertyExchange(shown);
        // The same page now goes the other way, from boxes to parts. It shows 1, 0, 0, and writing
        // that out plainly would take 0x2 from the second part and 0x4 from the third; a box that
        // was not changed must leave the parts alone.
        shown.saving = true;
        design->DoPropertyExchange(shown);
        EXPECT_EQ(parts[0]->options, 0x1);
        EXPECT_EQ(parts[1]->options, 0x3);
        EXPECT_EQ(parts[2]->options, 0x5);
    }
    // Unticking "Enable moving and rotation" clears the bit everywhere;
    // ticking "Enable control panel" sets it everywhere.
    for (CRecordingPart* p : parts) p->options = 0x3 | 0x100;
    FakePropertyPage page;
    for (int id : {kIdEnableMoving, kIdEnableValueChanges, kIdEnableControlPanel}) page.AddControl(id);
    page.saving = true;
    page.controls[kIdEnableMoving].check = 0;
    page.controls[kIdEnableValueChanges].check = 1;
    page.controls[kIdEnableControlPanel].check = 1;
    design->DoPropertyExchange(page);
    // From 0x103 the moving bit 0x1 goes, 0x2 stays and 0x4 is added, which gives 0x106. Bit 0x100
    // belongs to none of the three boxes and has to survive the exchange.
    for (CRecordingPart* p : parts) EXPECT_EQ(p->options, 0x6 | 0x100);
}

TEST_F(CircuitEditTest, AlignButtonsNeedTwoAlignablePartsAndReachTheView) {
    struct Update : CmdUI {
        int Id() const override { return id; }
        void Enable(bool on) override { enabled = on; }
        void SetCheck(int) override {}
        int id = 0;
        bool enabled = false;
    } update;
    // Static because the hook below is a lambda without captures, which can still name a static
    // local. It keeps its contents if the test is run again in the same process, hence the clear.
    static std::vector<int> modes;
    modes.clear();
    CCircuit::alignSelectionHook = [](CCircuit*, int mode) { modes.push_back(mode); };
    FakePropertyPage page;
    for (int id : {kIdAlignLeft, kIdAlignTop, kIdAlignRight, kIdSameSize, kIdAlignBottom}) page.AddControl(id);
    design->InitPropertyPage(&page);
    EXPECT_EQ(page.controls[kIdAlignLeft].bitmap, 606);
    EXPECT_EQ(page.controls[kIdSameSize].bitmap, 615);
    EXPECT_TRUE(page.controls[kIdAlignBottom].panelButton);

    struct Placed : CRecordingPart {
        using CRecordingPart::CRecordingPart;
        uint32_t GetHitClass() override { return hitClass; }
        uint32_t hitClass = 0x10;
    };
    auto* a = new Placed(TestPartKind::Component, "A", CRect(0, 0, 8, 8));
    auto* b = new Placed(TestPartKind::Component, "B", CRect(20, 0, 28, 8));
    design->AddChild(a);
    design->AddChild(b);
    a->Select(kDrawNoRedraw);
    b->Select(kDrawNoRedraw);
    // With b at 0x80 only a counts as alignable and the button stays off; at 0x40 both count and
    // it comes on. Both parts stay selected all the while, so selection alone is not enough.
    b->hitClass = 0x80;
    design->DoPropertyExchange(page);
    update.id = kIdAlignLeft;
    design->OnUpdatePropertyControl(update);
    EXPECT_FALSE(update.enabled);
    b->hitClass = 0x40;
    design->DoPropertyExchange(page);
    design->OnUpdatePropertyControl(update);
    EXPECT_TRUE(update.enabled);
    // A locked file disables every control but the 46000 band.
    design->ToggleFlags(kFileLocked);
    design->OnUpdatePropertyControl(update);
    EXPECT_FALSE(update.enabled);
    // ToggleFlags flips the bit, so this second call unlocks the file again before the commands
    // below are sent.
    design->ToggleFlags(kFileLocked);

    // Adding 0 turns the constants into plain int, the type of 45010, because a braced list in a
    // range-for needs one element type.
    for (int id : {0 + kIdAlignLeft, 0 + kIdAlignTop, 0 + kIdAlignRight, 0 + kIdAlignBottom, 0 + kIdSameSize, 45010})
        design->OnPropertyCommand(&page, id);
    // Six commands give five modes: left 3, top 0, right 1, bottom 2, same size 9. Command 45010
    // is no align button and must not reach the hook.
    EXPECT_EQ(modes, (std::vector<int>{3, 0, 1, 2, 9}));
    // The hook is a static member shared by all designs, so it must not stay set for the tests
    // that follow.
    CCircuit::alignSelectionHook = nullptr;
    std::string name;
    EXPECT_EQ(design->GetDefaultName(name), "Multiple Select");
    EXPECT_EQ(design->GetToolButtons(0, 0), 3);
}

TEST_F(CircuitEditTest, DropsOfAHolderAnswerByTheParts) {
    // Several selected parts: a drop in which only wires answer keeps 5
    // and the drag image.
    CRecordingPart* w1 = Add(TestPartKind::Wire, "W1", 20);
    CRecordingPart* w2 = Add(TestPartKind::Wire, "W2", 60);
    w1->answer = 1;
    w2->answer = 1;
    w1->Select(kDrawNoRedraw);
    w2->Select(kDrawNoRedraw);
    // A reference into the shared context: the design reads and changes this very state during the
    // drop, so the checks see its result directly.
    CDragState& drag = Ctx().drag;
    drag.dragging = true;
    drag.sprite = std::make_unique<CPartSprite>();
    // Both wires answer 1, yet the design answers 5, a value neither of them gave. The log shows
    // that the first answer does not end the walk.
    EXPECT_EQ(design->OnMouseUp(design.get(), 0, 0), 5);
    EXPECT_TRUE(drag.sprite);
    EXPECT_EQ(Log(), (std::vector<std::string>{"W1 up", "W2 up"}));

    // A part outside the wires answers for the drop; 2 stops the walk.
    struct Case {
        int answer;
        int expect;
        bool keepsImage;
    };
    // The component's own answer comes back unchanged although both wires are still selected and
    // answer 1. Answers 3 and 4 keep the drag going with its image; 2 and 9 end it.
    const Case cases[] = {{3, 3, true}, {4, 4, true}, {2, 2, false}, {9, 9, false}};
    CRecordingPart* c = Add(TestPartKind::Component, "C", 100);
    c->Select(kDrawNoRedraw);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        Log().clear();
        c->answer = k.answer;
        drag.dragging = true;
        // Needs a new image each time round, because the drop before may have thrown the old one
        // away.
        drag.sprite = std::make_unique<CPartSprite>();
        EXPECT_EQ(design->OnMouseUp(design.get(), 0, 0), k.expect);
        EXPECT_EQ(static_cast<bool>(drag.sprite), k.keepsImage);
        EXPECT_EQ(drag.dragging, k.keepsImage);
        // The component was added last but is asked first, since the walk takes the components
        // before the wires. That lets answers 2 and 3 end it with a single log entry.
        EXPECT_EQ(Log().front(), "C up");
        if (k.answer == 2 || k.answer == 3) EXPECT_EQ(Log().size(), 1u);
    }

    // A holder without parts answers 0 and ends the drag.
    CCircuit holder;
    // These two fields make a plain circuit a selection holder; the link names the design its
    // parts would come from.
    holder.singleList = 1;
    holder.mainDesign = 0;
    holder.linkedCircuit = design.get();
    // The holder has no parts of its own, and after this the linked design has none selected
    // either.
    for (CRecordingPart* p : {w1, w2, c}) p->Deselect(kDrawNoRedraw);
    drag.dragging = true;
    drag.sprite = std::make_unique<CPartSprite>();
    EXPECT_EQ(holder.OnMouseUp(design.get(), 0, 0), 0);
    EXPECT_FALSE(drag.sprite);
    EXPECT_FALSE(drag.dragging);
}

TEST_F(CircuitEditTest, AHolderWithMoreBlocksThanFreePagesIsRefused) {
    auto target = NewTestDesign();
    const int free = target->GetSizeManager().GetFreePageCount();
    ASSERT_GT(free, 0);
    CCircuit holder;
    // The holder was not set up with InitDefaults, so it needs its groups before parts can be
    // added to them.
    holder.CreateMissingGroups();
    // Exactly as many blocks as there are free pages, the largest number that may still be
    // dropped.
    for (int i = 0; i < free; ++i) holder.AddChild(NewTestPart(TestPartKind::CtrlBlock, CRect(i * 40, 0, i * 40 + 20, 20)));
    struct AcceptAll : CTestPart {
        AcceptAll() : CTestPart(TestPartKind::Component) {}
        bool CanDropHere(CCircuit*) override { return accept; }
        bool accept = true;
    };
    auto* part = new AcceptAll;
    holder.AddChild(part);
    // Every block has a page; the parts decide.
    const bool blocksAlone = holder.CanDropHere(target.get());
    part->accept = false;
    EXPECT_FALSE(holder.CanDropHere(target.get()));
    part->accept = true;
    // Compared with the first answer and not with a fixed value: what counts is that the accepting
    // part makes no difference and the refusing one does.
    EXPECT_EQ(holder.CanDropHere(target.get()), blocksAlone);
    // One block more than free pages. The part still accepts, so the refusal can come only from
    // the number of blocks.
    holder.AddChild(NewTestPart(TestPartKind::CtrlBlock, CRect(0, 100, 20, 120)));
    EXPECT_FALSE(holder.CanDropHere(target.get()));
}

TEST_F(CircuitEditTest, TheDeleteToolRepairsDeletesOrKeeps) {
    CRecordingPart* keep = Add(TestPartKind::Component, "K", 20);
    CRecordingPart* gone = Add(TestPartKind::Component, "G", 60);
    // A child stands for its component.
    auto* child = new CPart;
    child->bounds = CRect(60, 40, 64, 44);
    gone->AddChild(child);
    EXPECT_EQ(design->FindOwnerOfChild(child), gone);
    EXPECT_TRUE(design->DeleteOrRepair(child));
    EXPECT_FALSE(design->ContainsPart(gone));
    EXPECT_TRUE(design->ContainsPart(keep));
    // A part that is nowhere in the design: nothing happens.
    CPart stranger;
    // The stranger lives on the stack, so a delete tool that freed it without finding it in the
    // design first would break the test.
    EXPECT_FALSE(design->DeleteOrRepair(&stranger));
    // A locked file keeps its parts.
    design->ToggleFlags(kFileLocked);
    EXPECT_FALSE(design->DeleteOrRepair(keep));
    EXPECT_TRUE(design->ContainsPart(keep));
}

TEST_F(CircuitEditTest, FindingPartsAndWires) {
    // A level wire at y 8 and an upright one at x 16, which cross at (16, 8). Points (32, 8) and
    // (16, 30) lie on one wire each, and a wire does not count as another wire to itself.
    CWire* a = AddTestWire(*design, CPoint(0, 8), CPoint(40, 8), 1);
    CWire* b = AddTestWire(*design, CPoint(16, 0), CPoint(16, 40), 2);
    EXPECT_TRUE(design->IsOtherWireAt(a, CPoint(16, 8)));
    EXPECT_FALSE(design->IsOtherWireAt(a, CPoint(32, 8)));
    EXPECT_FALSE(design->IsOtherWireAt(b, CPoint(16, 30)));
    EXPECT_EQ(design->FindPartContaining(CPoint(32, 8)), a);
    EXPECT_EQ(design->FindPartContaining(CPoint(300, 300)), nullptr);
    // The filter of the ordinary hit test is left as it was.
    Ctx().hitTest.classMask = 5;
    // The flagged hit test uses a filter of its own in the shared context; the 5 is a mark that
    // shows whether the old one was put back.
    design->HitTestFlagged(CPoint(32, 8));
    EXPECT_EQ(Ctx().hitTest.classMask, 5u);
    EXPECT_TRUE(design->IntersectsRect(0, 0, 50, 50));
    EXPECT_FALSE(design->IntersectsRect(200, 200, 250, 250));
}

}  // namespace
