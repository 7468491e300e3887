// The part base: the child chain, broadcasts, selection, hit testing,
// links and their lifetime, lock rules, descriptions and placement.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/orientation.h"
#include "core/part.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "support/core/fake_cmd_ui.h"

namespace {

// A part that counts its drawing and answers a chosen hit class.
class CProbePart : public CPart {
public:
    // An empty rectangle by default, which suits the tests that look at state and calls rather
    // than at position.
    explicit CProbePart(const CRect& r = CRect(), uint32_t hit = 2) : hitClass(hit) { bounds = r; }
    void Draw(uint32_t) override { ++draws; }
    uint32_t GetHitClass() override { return hitClass; }
    bool IsDestroyed() override { return destroyed; }
    // The part notes itself before the base call passes the load on to its children, so a parent
    // comes before them in the list. Unlinking also happens first, which means the chain changes
    // while the parent is still walking it.
    void AfterLoad(CCircuit* c, int pass) override {
        order->push_back(this);
        if (unlinkSelf) parent->RemoveChild(this);
        CPart::AfterLoad(c, pass);
    }
    // Keeps the id that was asked for and leaves the answer to the base, so a test can tell
    // whether a description was requested and which one.
    int Describe(std::string& text, int id, CCircuit* c, int x, int y) override {
        askedId = id;
        return CPart::Describe(text, id, c, x, y);
    }

    int draws = 0;
    uint32_t hitClass;
    bool destroyed = false;
    bool unlinkSelf = false;
    CPart* parent = nullptr;
    // Points at the part's own list unless a test redirects it. Sharing one list among several
    // parts gives the order of calls across the whole tree.
    std::vector<CPart*>* order = &defaultOrder;
    std::vector<CPart*> defaultOrder;
    int askedId = -1;
};

// A stand-in design: a part with an option word, reached by the part base
// through the design-root functions.
class CTestDesign : public CPart {
public:
    uint32_t flags = 0;
    // The result is a disguised pointer and not a real CCircuit. It may only be passed to code
    // that turns it back through the design-root functions the fixture installs; using it directly
    // as a CCircuit would be undefined.
    CCircuit* AsCircuit() { return reinterpret_cast<CCircuit*>(this); }
};

// Swaps the process-wide design-root functions for versions that understand CTestDesign, and
// starts and ends with a fresh core context. Tests that build a CTestDesign depend on this swap.
class PartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        // Has to be copied before the reference below is used to overwrite the functions, or
        // TearDown would have nothing to restore.
        saved = GetDesignRootAccess();
        auto& a = GetDesignRootAccess();
        a.asPart = [](CCircuit* c) { return reinterpret_cast<CPart*>(c); };
        // The dynamic_cast tells a design from an ordinary part, so a plain CPart yields null
        // instead of a wrongly typed pointer.
        a.fromPart = [](CPart* p) { return dynamic_cast<CTestDesign*>(p) ? reinterpret_cast<CCircuit*>(p) : nullptr; };
        a.flags = [](const CCircuit* c) { return reinterpret_cast<const CTestDesign*>(c)->flags; };
    }
    void TearDown() override {
        GetDesignRootAccess() = saved;
        ResetCoreContext();
    }
    DesignRootAccess saved;
};

// Lists the direct children from front to end by following next; grandchildren are not included.
std::vector<CPart*> Chain(CPart& p) {
    std::vector<CPart*> v;
    for (CPart* c = p.GetFirstChild(); c; c = c->next) v.push_back(c);
    return v;
}

TEST_F(PartTest, ChildChain) {
    CPart root;
    auto* a = new CPart;
    auto* b = new CPart;
    auto* c = new CPart;
    // Adding null is accepted by both calls and changes nothing.
    EXPECT_EQ(root.AddChild(nullptr), nullptr);
    root.AppendChild(nullptr);
    EXPECT_TRUE(Chain(root).empty());
    root.AddChild(b);
    root.AddChild(a);   // to the front
    root.AppendChild(c);  // to the end
    EXPECT_EQ(Chain(root), (std::vector<CPart*>{a, b, c}));

    CPart stranger;
    // A part that is not a child is refused, and so is null. The chain is compared again
    // afterwards to show that a failed removal leaves it intact.
    EXPECT_FALSE(root.RemoveChild(&stranger));
    EXPECT_FALSE(root.RemoveChild(nullptr));
    EXPECT_EQ(Chain(root), (std::vector<CPart*>{a, b, c}));
    EXPECT_TRUE(root.RemoveChild(b));
    // Removal only unlinks. The part's next pointer is cleared and it now belongs to the caller,
    // which is why b is deleted by hand below.
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(Chain(root), (std::vector<CPart*>{a, c}));
    EXPECT_FALSE(root.HasChild(b));
    delete b;

    auto* grandchild = new CPart;
    c->AppendChild(grandchild);
    // The search goes below the direct children: the grandchild is found under c, and c under root
    // itself.
    EXPECT_EQ(root.FindParentOf(grandchild), c);
    EXPECT_EQ(root.FindParentOf(c), &root);
    EXPECT_EQ(root.FindParentOf(&stranger), nullptr);
    root.DeleteChildren();
    EXPECT_EQ(root.GetFirstChild(), nullptr);
}

TEST_F(PartTest, BroadcastsReachEveryDescendant) {
    CPart root, block, otherBlock;
    auto* child = new CPart;
    auto* grandchild = new CPart;
    child->AppendChild(grandchild);
    root.AppendChild(child);
    root.bounds = child->bounds = grandchild->bounds = CRect(0, 0, 1, 1);

    int marker = 0;
    // The address of a local serves as a unique highlight value. Checking the grandchild, two
    // levels down, shows that the setting is passed on and does not stop at the children.
    root.SetHighlight(&marker);
    EXPECT_EQ(grandchild->GetHighlight(), &marker);
    root.SetControlBlock(&block);
    EXPECT_EQ(grandchild->GetControlBlock(), &block);
    root.Offset(CSize(5, 7));
    EXPECT_EQ(grandchild->bounds, CRect(5, 7, 6, 8));

    // A child of a listed block stays, with everything under it, even a
    // grandchild of another block.
    grandchild->SetControlBlock(&otherBlock);
    CPart* blocks[] = {&block};
    // The block list is applied to the children and not to the part the call is made on: root
    // moves from x 5 to 15. The child belongs to the listed block, so the walk stops there and its
    // own child is not looked at.
    root.OffsetExceptBlocks(CSize(10, 0), blocks, 1);
    EXPECT_EQ(root.bounds, CRect(15, 7, 16, 8));
    EXPECT_EQ(child->bounds, CRect(5, 7, 6, 8));
    EXPECT_EQ(grandchild->bounds, CRect(5, 7, 6, 8));
    root.SetControlBlock(nullptr);  // the blocks go first
}

// Selecting draws unless the flag forbids it. Deselecting draws on one more condition, that the
// part was selected before, which avoids repainting parts whose look does not change.
TEST_F(PartTest, SelectAndDeselectDrawOnlyWhenTheyShould) {
    struct Case {
        const char* what;
        int selectedBefore;
        bool select;
        uint32_t flags;
        int draws, selectedAfter;
    };
    const Case cases[] = {
        {"select", 0, true, 0, 1, 1},
        {"select without redraw", 0, true, kDrawNoRedraw, 0, 1},
        {"deselect a selected part", 1, false, 0, 1, 0},
        {"deselect without redraw", 1, false, kDrawNoRedraw, 0, 0},
        {"deselect a part not selected", 0, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        CProbePart p;
        p.selected = c.selectedBefore;
        if (c.select) p.Select(c.flags); else p.Deselect(c.flags);
        EXPECT_EQ(p.draws, c.draws) << c.what;
        EXPECT_EQ(p.selected, c.selectedAfter) << c.what;
    }
}

TEST_F(PartTest, HitTest) {
    // A part without an area is never hit, even at its corner.
    CProbePart empty;
    EXPECT_EQ(empty.HitTest(CPoint(0, 0)), nullptr);
    EXPECT_FALSE(empty.ContainsPoint(CPoint(0, 0)));
    // The rectangle from -5 to 5 surrounds the part's position, so it is the missing area and not
    // the distance that makes the answer false.
    EXPECT_FALSE(empty.IntersectsRect(-5, -5, 5, 5));

    // A group box (background kind) and a resistor-like part at the same
    // point: whichever the search meets first decides.
    for (bool groupBoxFirst : {true, false}) {
        // The search still has to go into the children although the root itself cannot be hit.
        CPart root;  // no area of its own
        auto* box = new CProbePart(CRect(0, 0, 100, 100), 0x60);
        auto* part = new CProbePart(CRect(10, 10, 20, 20), 2);
        if (groupBoxFirst) {
            root.AppendChild(box);
            root.AppendChild(part);
        } else {
            root.AppendChild(part);
            root.AppendChild(box);
        }
        // The point lies in both children. The first one in the chain wins, whatever its hit class
        // or size.
        CPart* hit = root.HitTest(CPoint(15, 15));
        EXPECT_EQ(hit, groupBoxFirst ? static_cast<CPart*>(box) : static_cast<CPart*>(part)) << groupBoxFirst;
        // The search keeps its best match and its mask in the shared context. Without the reset
        // the next round would start from the result of this one.
        Ctx().hitTest.Reset();
    }

    // The right and bottom edges are outside; the class mask filters.
    CProbePart p(CRect(0, 0, 10, 10), 4);
    EXPECT_EQ(p.HitTest(CPoint(10, 5)), nullptr);
    // The part's class is 4, and 4 & 2 is 0, so it is passed over although the point lies inside
    // it. With a mask of 4 the same point finds it.
    Ctx().hitTest.classMask = 2;
    EXPECT_EQ(p.HitTest(CPoint(5, 5)), nullptr);
    Ctx().hitTest.classMask = 4;
    EXPECT_EQ(p.HitTest(CPoint(5, 5)), &p);
    // Point and mask match here, so the exclusion alone accounts for the null.
    EXPECT_EQ(p.HitTestExcluding(CPoint(5, 5), &p), nullptr);
}

TEST_F(PartTest, LinkWalk) {
    CPart p, a, b;
    p.AddLink(&a);
    p.AddLink(&b);
    // With true the walk starts at the part itself and then goes through its links in the order
    // they were added; with false it starts at the first link. The position is kept in the part,
    // so GetNextLink depends on the last GetFirstLink.
    EXPECT_EQ(p.GetFirstLink(true), &p);
    EXPECT_EQ(p.GetNextLink(), &a);
    EXPECT_EQ(p.GetNextLink(), &b);
    EXPECT_EQ(p.GetNextLink(), nullptr);
    // A finished walk stays finished: asking again gives null and does not start over.
    EXPECT_EQ(p.GetNextLink(), nullptr);
    EXPECT_EQ(p.GetFirstLink(false), &a);
    EXPECT_EQ(p.GetNextLink(), &b);

    // A walk goes on with the link after one that was cut under it.
    p.AddLink(&a);
    EXPECT_EQ(p.GetFirstLink(false), &a);
    a.AddLink(&p);
    // The links are a, b, a and the walk has just handed out the first. Cutting both links to a
    // moves b from index 1 to 0, so the stored position must move with it, or b would be skipped.
    a.UnlinkAll();  // takes both of p's links to a
    EXPECT_EQ(p.GetLinks(), std::vector<CPart*>{&b});
    EXPECT_EQ(p.GetNextLink(), &b);
    EXPECT_TRUE(a.GetLinks().empty());
    p.UnlinkAll();
}

TEST_F(PartTest, PointersToADeletedPartAreDropped) {
    // Links read from a file need not be mutual; a click area's target and
    // a control block are plain pointers. None may outlive its part.
    CPart holder;
    auto area = std::make_unique<CDummyPart>(CRect(0, 0, 12, 9), nullptr);
    auto* member = new CPart;
    holder.AppendChild(member);
    {
        auto gone = std::make_unique<CPart>();
        // Linked twice on purpose, since dropping just the first match would leave a dangling
        // pointer behind.
        holder.AddLink(gone.get());
        holder.AddLink(gone.get());
        area->SetTarget(gone.get());
        member->SetControlBlock(gone.get());
    }
    EXPECT_TRUE(holder.GetLinks().empty());
    EXPECT_EQ(area->GetTarget(), nullptr);
    EXPECT_EQ(member->GetControlBlock(), nullptr);
    // With its target gone the area must not forward the release. It answers 7 itself, even
    // without a design.
    EXPECT_EQ(area->OnMouseUp(nullptr, 0, 0), 7);

    // The other way round: a holder that goes first leaves nothing behind.
    CPart target;
    {
        CPart shortLived;
        shortLived.AddLink(&target);
        // Destroyed before shortLived, so target sees a click area go first and then a linked
        // part.
        CDummyPart pointing(CRect(), &target);
    }
    CPart later;
    target.AddLink(&later);
    // The list holds the new link alone, so nothing of the destroyed holder was left in it.
    EXPECT_EQ(target.GetLinks(), std::vector<CPart*>{&later});
    target.UnlinkAll();
}

class RecordingUi : public ScriptedUiService {
public:
    // The pointers arrive while the part is being destroyed, so they are kept as plain addresses
    // for comparison and must not be followed.
    void HidePartPropertiesFor(const void* part) override { hidden.push_back(part); }
    std::vector<const void*> hidden;
};

TEST_F(PartTest, DestructionLetsGoOfProcessWideReferences) {
    RecordingUi ui;
    ServiceScope scope(&ui);
    auto* selected = new CPart;
    auto* plain = new CPart;
    selected->selected = 1;
    Ctx().hoveredPart = plain;
    Ctx().hitTest.best = plain;
    // Copied before the deletes, so that the expected list does not read the deleted parts. The
    // order in that list is the order of deletion, plain first.
    const void* selectedAddress = selected;
    const void* plainAddress = plain;
    delete plain;
    delete selected;
    EXPECT_EQ(Ctx().hoveredPart, nullptr);
    EXPECT_EQ(Ctx().hitTest.best, nullptr);
    // Every part tells the property bar, selected or not: the bar may show
    // a part that is not selected.
    EXPECT_EQ(ui.hidden, (std::vector<const void*>{plainAddress, selectedAddress}));
}

// A selected part shows its frame in whatever block it is, unless it is a panel copy. A part not
// selected needs the viewed block to be its own, and in addition either a highlight or the block
// selection flag.
TEST_F(PartTest, SelectionFrameVisibility) {
    CPart block;
    struct Case {
        const char* what;
        int selected, blockCopy;
        bool highlighted, inViewedBlock;
        uint32_t flags;
        bool visible;
    };
    const Case cases[] = {
        {"selected", 1, 0, false, false, 0, true},
        {"selected panel copy", 1, 1, false, true, 0, false},
        {"block selection in the viewed block", 0, 0, false, true, kDrawBlockSelection, true},
        {"block selection elsewhere", 0, 0, false, false, kDrawBlockSelection, false},
        {"highlighted in the viewed block", 0, 0, true, true, 0, true},
        {"highlighted elsewhere", 0, 0, true, false, 0, false},
        {"nothing", 0, 0, false, true, 0, false},
    };
    int marker = 0;
    for (const auto& c : cases) {
        CPart p;
        p.selected = c.selected;
        p.isBlockCopy = c.blockCopy;
        if (c.highlighted) p.SetHighlight(&marker);
        p.SetControlBlock(&block);
        Ctx().viewedBlock = c.inViewedBlock ? &block : nullptr;
        EXPECT_EQ(p.IsSelectionVisible(c.flags), c.visible) << c.what;
        p.SetControlBlock(nullptr);
    }
}

// A property page reduced to its check boxes. The map holds both their values and which of them
// exist, so leaving an id out makes a page without that box.
class FakeExchange : public PropertyExchange {
public:
    bool IsSaving() const override { return saving; }
    bool HasControl(int id) const override { return checks.count(id) != 0; }
    void ExchangeInt(int, int&) override {}
    void ExchangeDouble(int, double&) override {}
    void ExchangeText(int, std::string&) override {}
    void ExchangeCheck(int id, bool& value) override {
        auto it = checks.find(id);
        if (it == checks.end()) return;
        // Saving carries the box into the part's value, and otherwise the value goes into the box.
        // An id that is not on the page leaves the value as it was.
        if (saving) value = it->second;
        else it->second = value;
    }
    void MarkInvalid(int, bool) override {}
    void EnableControl(int, bool) override {}
    void ShowControl(int, bool) override {}

    bool saving = false;
    std::map<int, bool> checks;
};

TEST_F(PartTest, LockOptionsOnThePropertyPage) {
    CPart p;
    p.options = kPartMayChangeValueWhenLocked | kPartInLockedGroupBox;
    FakeExchange page;
    // The boxes start ticked, so the two that must end up clear show that the page was really
    // written and not just left alone.
    page.checks = {{kIdEnableMoving, true}, {kIdEnableValueChanges, true}, {kIdEnableControlPanel, true}};
    p.DoPropertyExchange(page);
    EXPECT_EQ(page.checks, (std::map<int, bool>{{kIdEnableMoving, false}, {kIdEnableValueChanges, true}, {kIdEnableControlPanel, false}}));

    page.saving = true;
    page.checks = {{kIdEnableMoving, true}, {kIdEnableValueChanges, false}, {kIdEnableControlPanel, true}};
    p.DoPropertyExchange(page);
    // Saving replaces the three lock bits and keeps the rest: value changes is cleared, moving and
    // panel use are set, and the group box bit survives.
    EXPECT_EQ(p.options, kPartMayMoveWhenLocked | kPartPanelUsableWhenLocked | kPartInLockedGroupBox);

    // A page without the moving box has none of the three.
    FakeExchange other;
    other.saving = true;
    other.checks = {{kIdEnableValueChanges, true}};
    p.DoPropertyExchange(other);
    // The ticked value box would have set its bit if it had been read. The options stay the same
    // because the missing moving box rules out the other two as well.
    EXPECT_EQ(p.options, kPartMayMoveWhenLocked | kPartPanelUsableWhenLocked | kPartInLockedGroupBox);
}

TEST_F(PartTest, PropertyControlsFollowTheLockRules) {
    CTestDesign design;
    struct Case {
        uint32_t designFlags;
        uint16_t options;
        int controlId;
        // 1 is enabled, 0 disabled, and -1 means that the handler did not touch the control.
        int enabled;
    };
    // In a locked design the lock option boxes stay disabled even when the part has its options
    // set. The panel button follows the moving option and an ordinary control such as 45100 the
    // value option, while 46500 is left alone.
    const Case cases[] = {
        {0, 0, kIdEnableMoving, 1},
        {kDesignEditLocked, 0xFF, kIdEnableValueChanges, 0},
        {kDesignEditLocked, 0, kIdPanelButtonFirst, 0},
        {kDesignEditLocked, kPartMayMoveWhenLocked, kIdPanelButtonSecond, 1},
        {kDesignEditLocked, 0, 46500, -1},
        {kDesignEditLocked, 0, 45100, 0},
        {kDesignEditLocked, kPartMayChangeValueWhenLocked, 45100, 1},
        {0, 0, 45100, 1},
    };
    for (const auto& c : cases) {
        design.flags = c.designFlags;
        CPartCircuit p;
        p.circuit = design.AsCircuit();
        p.options = c.options;
        FakeCmdUI ui(c.controlId);
        p.OnUpdatePropertyControl(ui);
        EXPECT_EQ(ui.enabled, c.enabled) << c.controlId << " flags " << c.designFlags << " options " << c.options;
        // The part's own answer has to agree with the page: values may change when the design is
        // not locked or the part's option permits it.
        EXPECT_EQ(p.CanChangeValue(design.AsCircuit()),
                  !(c.designFlags & kDesignEditLocked) || (c.options & kPartMayChangeValueWhenLocked));
    }
    // Without a design the page is left alone.
    CPart loose;
    FakeCmdUI ui(45100);
    loose.OnUpdatePropertyControl(ui);
    EXPECT_EQ(ui.enabled, -1);
}

TEST_F(PartTest, AfterLoadReachesEveryChildAndGivesOldFilesTheirOptions) {
    CTestDesign design;
    struct Case {
        uint16_t version;
        uint32_t designFlags;
        uint16_t expect;
    };
    // Versions below 400 are given options on loading, with 399 and 400 on either side of the
    // limit. A design with locked values withholds the value option but not the panel one.
    const Case cases[] = {
        {4, 0, kPartPanelUsableWhenLocked | kPartMayChangeValueWhenLocked},
        {399, kDesignValuesLocked, kPartPanelUsableWhenLocked},
        {400, 0, 0},
        {kThisFileVersion, 0, 0},
    };
    for (const auto& c : cases) {
        Ctx().fileVersion = c.version;
        design.flags = c.designFlags;
        std::vector<CPart*> order;
        CProbePart root;
        auto* leaving = new CProbePart;
        auto* staying = new CProbePart;
        leaving->order = staying->order = root.order = &order;
        leaving->unlinkSelf = true;
        leaving->parent = &root;
        root.AppendChild(leaving);
        root.AppendChild(staying);
        root.AfterLoad(design.AsCircuit(), 0);
        // RemoveChild clears the next pointer of the leaving part, so the walk has to fetch the
        // next child before it calls the current one. Otherwise staying would not be reached.
        EXPECT_EQ(order, (std::vector<CPart*>{&root, leaving, staying})) << "a child may leave its chain";
        EXPECT_EQ(Chain(root), std::vector<CPart*>{staying});
        EXPECT_EQ(root.options, c.expect) << c.version;
        EXPECT_EQ(staying->options, c.expect) << c.version;
        // It left the chain during the load, so root no longer deletes it.
        delete leaving;
    }
}

TEST_F(PartTest, DescriptionsAndToolTips) {
    struct Case {
        int stringId;
        int blockCopy;
        std::string expect;
    };
    const Case cases[] = {
        {5, 0, "unchanged"},                        // ids 0-9 leave the text alone
        {kIdsNoInformation, 0, LoadStringResource(kIdsNoInformation)},
        {33525, 0, LoadStringResource(33525)},      // no line break: the whole text
        {kIdsNoInformation, 1, "unchanged"},        // a panel copy asks the part it copies
        {1234567, 0, "unchanged"},                  // no such string
    };
    for (const auto& c : cases) {
        CPart p;
        p.isBlockCopy = c.blockCopy;
        // A known starting text makes an untouched string distinguishable from one that was set to
        // empty.
        std::string text = "unchanged";
        EXPECT_EQ(p.Describe(text, c.stringId, nullptr, 0, 0), 0);
        EXPECT_EQ(text, c.expect) << c.stringId;
    }
    // The table compares the description with the same string lookup, so a failed lookup could
    // match on both sides. The literal text here rules that out.
    EXPECT_EQ(LoadStringResource(kIdsNoInformation), "No information");

    // A tool tip asks for a description only where the part has one.
    CProbePart p(CRect(0, 0, 10, 10));
    p.GetToolTip(CPoint(1, 1), 0, nullptr);
    EXPECT_EQ(p.askedId, -1);
    // Marking the part as a click area is what makes the tool tip ask, and it asks with the
    // general no-information id. Once the part is destroyed it stops asking again.
    p.isDummyArea = 1;
    p.GetToolTip(CPoint(1, 1), 0, nullptr);
    EXPECT_EQ(p.askedId, kIdsNoInformation);
    p.askedId = -1;
    p.destroyed = true;
    p.GetToolTip(CPoint(1, 1), 0, nullptr);
    EXPECT_EQ(p.askedId, -1);
}

TEST_F(PartTest, ReferencePointAndXmlPlacement) {
    struct Case {
        int orientation;
        CPoint pos;
        const char* text;
        bool mirror;
    };
    // The rectangle's corners are taken clockwise from the top left: orientation 0 gives (10, 20),
    // 1 gives (30, 20). The mirrored forms 4 to 7 repeat the angles of 0 to 3 but start one corner
    // further, so 4 gives (30, 20). For 16 and 18 the placement stays empty.
    const Case cases[] = {
        {0, {10, 20}, "0.", false},     {1, {30, 20}, "0.5*PI", false}, {2, {30, 40}, "PI", false},
        {3, {10, 40}, "-0.5*PI", false}, {4, {30, 20}, "0.", true},     {5, {30, 40}, "0.5*PI", true},
        {6, {10, 40}, "PI", true},      {7, {10, 20}, "-0.5*PI", true}, {16, {0, 0}, "", false},
        {18, {0, 0}, "", false},
    };
    for (const auto& c : cases) {
        CPart p;
        p.bounds = CRect(10, 20, 30, 40);
        p.orientation = c.orientation;
        CXmlPlacement x = p.GetXmlPlacement();
        EXPECT_EQ(x.pos, c.pos) << c.orientation;
        EXPECT_EQ(x.orientation, c.text) << c.orientation;
        EXPECT_EQ(x.mirrorY, c.mirror) << c.orientation;
    }
}

TEST_F(PartTest, PlacementBesideAnAnchor) {
    CPart anchor;
    anchor.bounds = CRect(100, 100, 140, 120);
    struct Case {
        int side;
        CRect expect;
    };
    // The anchor's centre is (120, 110), so a part 10 wide is centred at 115 to 125. Above, its
    // bottom is 100 - 4 = 96 and its top 86; below, its top is 120 + 4 = 124.
    const Case cases[] = {
        {0, CRect(115, 86, 125, 96)},   // above, 4 units apart
        {1, CRect(144, 105, 154, 115)}, // right, centred vertically
        {2, CRect(115, 124, 125, 134)},
        {3, CRect(86, 105, 96, 115)},
    };
    for (const auto& c : cases) {
        CPart p;
        p.bounds = CRect(0, 0, 10, 10);
        EXPECT_EQ(p.PlaceBeside(c.side, &anchor, nullptr, nullptr), c.side);
        EXPECT_EQ(p.bounds, c.expect) << c.side;
    }
    CPart p;
    p.bounds = CRect(0, 0, 10, 10);
    CPoint offset(1, -2);
    // The offset is added to the normal place on that side: (144, 105) becomes (145, 103).
    p.PlaceBeside(1, &anchor, nullptr, &offset);
    EXPECT_EQ(p.bounds, CRect(145, 103, 155, 113));

    // A click area goes over a terminal by the terminal's direction.
    struct AreaCase {
        int direction;
        CRect expect;
    };
    // The terminal's centre is (54, 62). In directions 0 and 2 the area is 12 by 9 and ends at x
    // 54; in direction 1 it starts at x 54 and is 17 high. The area gets its size here as well as
    // its place.
    const AreaCase areas[] = {
        {0, CRect(42, 69, 54, 78)},
        {2, CRect(42, 62, 54, 71)},
        {1, CRect(54, 52, 66, 69)},
    };
    for (const auto& c : areas) {
        CPart terminal;
        terminal.bounds = CRect(50, 60, 58, 64);
        terminal.orientation = c.direction;
        CDummyPart area;
        area.PlaceBeside(0, &terminal, nullptr, nullptr);
        EXPECT_EQ(area.bounds, c.expect) << c.direction;
    }
    CDummyPart area(CRect(5, 5, 17, 14), nullptr);
    CPoint to(30, 40);
    // Without an anchor the last argument is the position itself and not an offset. The area keeps
    // its size of 12 by 9.
    area.PlaceBeside(0, nullptr, nullptr, &to);
    EXPECT_EQ(area.bounds, CRect(30, 40, 42, 49));
}

TEST_F(PartTest, RotationMovesThePartAndItsChildren) {
    CPart p;
    p.bounds = CRect(10, 10, 20, 30);
    auto* child = new CPart;
    child->bounds = CRect(12, 12, 14, 14);
    p.AppendChild(child);
    // The pivot acts as (15, 20), its fractions dropped. The corner (10, 10) lies at (-5, -10)
    // from it and turns to (10, -5), which is (25, 15). The rectangle keeps its width and height,
    // and the child moves by the same (15, 5). The third argument comes back as the result.
    EXPECT_EQ(p.ApplyRotation(1, 0, 42, 0, CFloatPoint{15.7f, 20.2f}, 0, 0), 42);
    EXPECT_EQ(p.orientation, 1);
    EXPECT_EQ(p.bounds, CRect(25, 15, 35, 35));
    EXPECT_EQ(child->bounds, CRect(27, 17, 29, 19));
}

TEST(Orientation, Arithmetic) {
    // From 3 the forward walk passes 4 and 5, which the mask lacks, and stops at 6. Orientations 0
    // to 7 form one cycle and 16 to 18 another, so 7 goes on to 0 and 18 to 16.
    EXPECT_EQ(NextOrientation(3, true, (1u << 0) | (1u << 6)), 6);
    EXPECT_EQ(NextOrientation(1, false, 1u), 0);
    EXPECT_EQ(NextOrientation(7, true, 0), 0);
    EXPECT_EQ(NextOrientation(18, true, (1u << 16) | (1u << 17) | (1u << 18)), 16);
    EXPECT_EQ(NextOrientation(16, false, 1u << 17), 17);
    // A mask that allows nothing of the three-step cycle ends the walk.
    int n = NextOrientation(16, true, 0);
    EXPECT_TRUE(n >= 16 && n <= 18);
    // Mirroring is ignored and the count runs one way: 5 counts as 1, so reaching 2 takes one
    // turn, while going from 2 to 1 takes three.
    EXPECT_EQ(QuarterTurnsBetween(5, 2), 1);
    EXPECT_EQ(QuarterTurnsBetween(2, 1), 3);
    // Turning into the mirrored form flips one axis.
    EXPECT_EQ(RotatePointInRect(0, 4, CPoint(3, 1), CPoint(0, 0), false, -1), CPoint(-3, 1));
    EXPECT_EQ(RotatePointInRect(0, 5, CPoint(3, 1), CPoint(0, 0), false, -1), CPoint(1, 3));
}

TEST_F(PartTest, ExplosionMarkerIsRemovedOnlyFromADestroyedPart) {
    for (bool destroyed : {false, true}) {
        CProbePart p;
        p.destroyed = destroyed;
        auto* marker = new CPart;
        auto* other = new CPart;
        p.AppendChild(marker);
        p.AppendChild(other);
        // The first child is taken to be the marker. Nothing in the part itself identifies it, so
        // the marker has to stay at the front of the chain.
        p.RemoveExplosion();
        EXPECT_EQ(Chain(p), destroyed ? std::vector<CPart*>{other} : (std::vector<CPart*>{marker, other}));
    }
}

TEST_F(PartTest, ClickAreaWithoutTargetStopsTheDesignForEditing) {
    // Counts the edit notices and keeps the flags of the last redraw. The calls reach these
    // overrides because the fixture's functions turn the disguised pointer back into a part.
    class CEditedDesign : public CTestDesign {
    public:
        void OnCircuitEdited() override { ++edited; }
        void Redraw(uint32_t flags) override { redrawFlags = flags; }
        int edited = 0;
        uint32_t redrawFlags = 0;
    } design;
    design.flags = 0x1234;
    CDummyPart area(CRect(0, 0, 4, 4), nullptr);
    EXPECT_EQ(area.OnMouseDown(design.AsCircuit(), 1, 1), 0);
    EXPECT_EQ(design.edited, 1);
    // The redraw is given the design's own option word, so a distinctive value shows where the
    // argument came from.
    EXPECT_EQ(design.redrawFlags, 0x1234u);

    // With a target the click goes there.
    CProbePart target(CRect(0, 0, 4, 4));
    area.SetTarget(&target);
    area.OnMouseDown(design.AsCircuit(), 1, 1);
    EXPECT_EQ(target.selected, 1) << "the target picked itself up";
    // Still 1 from the first click: a click passed on to a target does not report an edit.
    EXPECT_EQ(design.edited, 1);
}

}  // namespace
