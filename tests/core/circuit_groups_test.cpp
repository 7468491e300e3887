/*
 * Checks how a design sorts its parts into linked lists, one for each group, and keeps them right
 * while parts are added, moved, counted, deleted, lent to a selection holder, or loaded from a
 * file. The fixture sets up one design; its two helpers turn a group or a whole walk into a
 * vector, so a test compares parts by pointer and in order. Parts made with new pass to the design
 * when added, and a test deletes one itself only after it has been taken out of the lists. The
 * last tests damage the lists on purpose and check how loading mends them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/part_lists_check.h"
#include "platform/archive.h"
#include "platform/services.h"
#include "support/core/test_parts.h"

namespace {

class CircuitGroupsTest : public ::testing::Test {
protected:
    // The design is a member and already constructed here. InitDefaults, which gives it its
    // groups, waits until the context is reset and the part classes are registered.
    void SetUp() override {
        ResetCoreContext();
        RegisterTestPartClasses();
        design_.InitDefaults();
    }
    void TearDown() override { ResetCoreContext(); }

    // Follows the next pointers until null, so it sees the list exactly as it is linked. A chain
    // that loops would never end here; a test that makes one must have it mended before calling
    // this.
    std::vector<CPart*> Group(int code) {
        std::vector<CPart*> parts;
        for (CPart* p = design_.GroupFirst(code); p; p = p->next) parts.push_back(p);
        return parts;
    }
    // The group is asked for after Next, because GetGroup tells where the part just answered was
    // found.
    std::vector<CPart*> Walk(bool othersFirst, std::vector<int>* groups = nullptr) {
        std::vector<CPart*> parts;
        CPartIterator it(&design_, othersFirst);
        while (CPart* p = it.Next()) {
            parts.push_back(p);
            if (groups) groups->push_back(it.GetGroup());
        }
        return parts;
    }

    ScriptedUiService ui_;
    ServiceScope scope_{&ui_};
    ScopedTestPartHooks hooks_;
    // Declared last and so destroyed first, while the part hooks and the service scope are still
    // in place.
    CCircuit design_;
};

TEST_F(CircuitGroupsTest, CapacitorsAndMassesGatherAtTheHead) {
    CTestPart* r1 = NewTestComponent(0);
    CTestPart* c1 = NewTestComponent(1);
    CTestPart* c2 = NewTestComponent(1);
    CTestPart* m1 = NewTestPart(TestPartKind::MechComp);
    m1->elementKind = 6;
    CTestPart* r2 = NewTestComponent(0);
    for (CPart* p : {r1, c1, c2, m1, r2}) design_.AddChild(p);
    // Traced: c1 goes ahead of r1; c2 finds a capacitor at the head and goes behind it; m1 goes
    // behind c1; r2 goes behind c1 and the mass. That gives c1, m1, r2, c2, r1, so the order
    // within the group is not the order of adding.
    EXPECT_EQ(Group(kGroupComponents), (std::vector<CPart*>{c1, m1, r2, c2, r1}));
    // Masses have a counter of their own: five parts were added, four count as components and one
    // as mechanical.
    EXPECT_EQ(design_.GetComponentCount(), 4);
    EXPECT_EQ(design_.GetMechanicalCount(), 1);
}

TEST_F(CircuitGroupsTest, OrderWhenTheListStartsWithAMass) {
    CTestPart* m1 = NewTestComponent(6);
    CTestPart* m2 = NewTestComponent(6);
    CTestPart* r1 = NewTestComponent(0);
    CTestPart* c1 = NewTestComponent(1);
    CTestPart* m3 = NewTestComponent(6);
    design_.AddChild(m1);  // empty: head
    design_.AddChild(m2);  // after the masses at the head
    design_.AddChild(r1);  // after the masses at the head
    design_.AddChild(c1);  // a capacitor goes to the head
    design_.AddChild(m3);  // after c1 and the masses that follow it
    EXPECT_EQ(Group(kGroupComponents), (std::vector<CPart*>{c1, m1, m2, m3, r1}));
}

TEST_F(CircuitGroupsTest, ControlBlocksStayAtTheEnd) {
    CTestPart* block = NewTestPart(TestPartKind::CtrlBlock);
    CTestPart* r1 = NewTestComponent(0);
    CTestPart* m1 = NewTestComponent(6);
    design_.AddChild(block);
    design_.AddChild(r1);
    design_.AddChild(m1);
    CTestPart* block2 = NewTestPart(TestPartKind::CtrlBlock);
    design_.AddChild(block2);
    // The block was there first, but the resistor and the mass still go in front of it. The second
    // block goes behind the first, so blocks keep the order in which they were added.
    EXPECT_EQ(Group(kGroupComponents), (std::vector<CPart*>{m1, r1, block, block2}));
    EXPECT_EQ(design_.CollectCtrlBlocks(), (std::vector<CPart*>{block, block2}));
}

TEST_F(CircuitGroupsTest, PartsGoToTheirGroupsAndKnowTheDesign) {
    CTestPart* wire = NewTestPart(TestPartKind::Wire);
    CTestPart* probe = NewTestPart(TestPartKind::Probe);
    CTestPart* flow = NewTestPart(TestPartKind::FlowObject);
    auto* text = new CPartCircuit;
    auto* plain = new CPart;
    // The casts give the braced list a single element type, which the range-for needs.
    for (CPart* p : {static_cast<CPart*>(wire), static_cast<CPart*>(probe), static_cast<CPart*>(flow),
                     static_cast<CPart*>(text), plain})
        design_.AddChild(p);
    EXPECT_EQ(Group(kGroupWires), std::vector<CPart*>{wire});
    EXPECT_EQ(Group(kGroupProbes), std::vector<CPart*>{probe});
    EXPECT_EQ(Group(kGroupFlowObjects), std::vector<CPart*>{flow});
    EXPECT_EQ(Group(kGroupOthers), (std::vector<CPart*>{text, plain}));
    EXPECT_EQ(wire->GetCircuit(), &design_);
    EXPECT_EQ(text->GetCircuit(), &design_);
    EXPECT_EQ(design_.GetComponentCount(), 0);
    EXPECT_FALSE(design_.IsEmpty());
    // The wire is answered although a flow object and a probe are there, and both come before
    // wires in an iterator walk. This call is therefore no substitute for the first step of a
    // walk.
    EXPECT_EQ(design_.GetFirstPart(), wire);
    // Added again, a part moves instead of appearing twice.
    design_.AddChild(text);
    EXPECT_EQ(Group(kGroupOthers), (std::vector<CPart*>{plain, text}));
}

TEST_F(CircuitGroupsTest, IteratorOrders) {
    CTestPart* r = NewTestComponent(0);
    CTestPart* f = NewTestPart(TestPartKind::FlowObject);
    CTestPart* p = NewTestPart(TestPartKind::Probe);
    CTestPart* w1 = NewTestPart(TestPartKind::Wire);
    CTestPart* w2 = NewTestPart(TestPartKind::Wire);
    auto* o = new CPart;
    // Added in nearly the reverse of the walk order, so that the result shows the order of the
    // groups and not that of adding.
    for (CPart* x : {static_cast<CPart*>(o), static_cast<CPart*>(w1), static_cast<CPart*>(w2),
                     static_cast<CPart*>(p), static_cast<CPart*>(f), static_cast<CPart*>(r)})
        design_.AddChild(x);
    std::vector<int> groups;
    EXPECT_EQ(Walk(false, &groups), (std::vector<CPart*>{r, f, p, w1, w2, o}));
    EXPECT_EQ(groups, (std::vector<int>{kGroupComponents, kGroupFlowObjects, kGroupProbes, kGroupWires, kGroupWires,
                                        kGroupOthers}));
    // The flag moves OTHERS to the front and leaves the order of the remaining groups as it was.
    EXPECT_EQ(Walk(true), (std::vector<CPart*>{o, r, f, p, w1, w2}));

    // The walk may take away the part it just answered.
    CPartIterator it(&design_);
    std::vector<CPart*> seen;
    while (CPart* x = it.Next()) {
        seen.push_back(x);
        if (x == w1) {
            // Unlinked first, then deleted. The walk goes on afterwards, so the iterator must not
            // need to read the next pointer of the part it has just answered.
            design_.RemoveChild(w1);
            delete w1;
        }
    }
    // Only the size is checked, since the vector still holds the pointer to the deleted wire.
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(Walk(false), (std::vector<CPart*>{r, f, p, w2, o}));

    // From a given part, or from the start of a group.
    it.SetPosition(kGroupProbes, p);
    EXPECT_EQ(it.Next(), p);
    // At the end of the probes the walk runs on into the wires, where w2 is the only one left.
    EXPECT_EQ(it.Next(), w2);
    // A null part stands for the start of the given group.
    it.SetPosition(kGroupWires, nullptr);
    EXPECT_EQ(it.Next(), w2);
    // A sub-list: the children of a part, then PROBES on.
    auto* a = new CPart;
    auto* b = new CPart;
    o->AppendChild(a);
    o->AppendChild(b);
    // For a sub-list the second argument is the owner whose children are walked, not the part to
    // start from.
    it.SetPosition(kGroupSubList, o);
    EXPECT_EQ(it.Next(), a);
    EXPECT_EQ(it.GetGroup(), kGroupSubList);
    EXPECT_EQ(it.Next(), b);
    EXPECT_EQ(it.Next(), p);
    EXPECT_EQ(it.GetGroup(), kGroupProbes);
}

TEST_F(CircuitGroupsTest, SelectionHolderWalksOnlyItsFirstGroupWithParts) {
    CCircuit holder;
    holder.InitDefaults();
    holder.singleList = 1;
    holder.mainDesign = 0;
    CTestPart* wire = NewTestPart(TestPartKind::Wire);
    auto* other = new CPart;
    holder.AddChild(wire);
    holder.AddChild(other);
    CPartIterator it(&holder);
    EXPECT_EQ(it.Next(), wire);
    // The part among OTHERS is never reached: with singleList set, the walk ends with the first
    // group that has parts.
    EXPECT_EQ(it.Next(), nullptr);
    // The holder borrows its parts: they belong to the design.
    holder.ResetGroups(false);
    // The reset has made the holder forget both parts. Deleted before it, they would leave
    // dangling pointers in the lists of a holder that is destroyed at the end of the test.
    delete wire;
    delete other;
}

TEST_F(CircuitGroupsTest, AddingToAHolderTakesThePartFromTheLinkedDesign) {
    CTestPart* r = NewTestComponent(0);
    design_.AddChild(r);
    {
        CCircuit holder;
        holder.InitDefaults();
        holder.singleList = 1;
        holder.mainDesign = 0;
        holder.linkedCircuit = &design_;
        // Through linkedCircuit the add also unlinks the part from the design and lowers the
        // component count. A part has a single next pointer, so it cannot stand properly in two
        // lists.
        holder.AddChild(r);
        EXPECT_TRUE(Group(kGroupComponents).empty());
        EXPECT_EQ(design_.GetComponentCount(), 0);
        EXPECT_TRUE(holder.ContainsPart(r));
        design_.AddChild(r);  // back, before the holder forgets its groups
        // Giving the part back does not take it out of the holder, so for a moment both lists lead
        // to it. The reset that follows ends this before the holder is destroyed.
        EXPECT_TRUE(holder.ContainsPart(r));
        holder.ResetGroups(false);
    }
    EXPECT_EQ(Group(kGroupComponents), std::vector<CPart*>{r});
}

TEST_F(CircuitGroupsTest, RemovingTheReferencePartMovesNodeZero) {
    CTestPart* ground = NewTestComponent(0);
    CTestPart* other = NewTestComponent(0);
    design_.AddChild(ground);
    design_.AddChild(other);
    // Node 0 belongs to the reference part. Once that part goes, others on node 0 need an ordinary
    // number.
    other->node = 0;  // on the reference node
    design_.AllocateNode();
    design_.AllocateNode();
    design_.referencePart = ground;
    EXPECT_TRUE(design_.RemoveChild(ground));
    EXPECT_EQ(ground->removedCalls, 1);
    EXPECT_EQ(design_.referencePart, nullptr);
    EXPECT_EQ(design_.GetNextFreeNode(), 4);
    // After the two allocations 3 is the next free number. The removal gives it to the part that
    // was on node 0, and 4 is free next.
    EXPECT_EQ(other->node, 3);
    EXPECT_EQ(design_.GetComponentCount(), 1);
    // A second removal finds nothing and must not lower the count again.
    EXPECT_FALSE(design_.RemoveChild(ground));  // not there any more
    EXPECT_EQ(design_.GetComponentCount(), 1);
    // RemoveChild unlinks the part and tells it so, but does not free it.
    delete ground;
}

TEST_F(CircuitGroupsTest, Reordering) {
    auto* a = new CPart;
    auto* b = new CPart;
    auto* c = new CPart;
    for (CPart* p : {a, b, c}) design_.AddChild(p);
    // Code 2 brings a part to the front of its group and 16 sends it to the end: a, b, c becomes
    // c, a, b and then a, b, c again.
    design_.ReorderPart(c, 2);
    EXPECT_EQ(Group(kGroupOthers), (std::vector<CPart*>{c, a, b}));
    design_.ReorderPart(c, 16);
    EXPECT_EQ(Group(kGroupOthers), (std::vector<CPart*>{a, b, c}));
    CPart stranger;
    // A part that is in none of the lists is left alone, not put into one.
    design_.ReorderPart(&stranger, 2);
    EXPECT_EQ(Group(kGroupOthers), (std::vector<CPart*>{a, b, c}));
    EXPECT_EQ(stranger.next, nullptr);
}

TEST_F(CircuitGroupsTest, ListPrimitives) {
    auto* a = new CPart;
    auto* b = new CPart;
    // These calls work on the named group directly, without the sorting that AddChild does.
    design_.GroupAppend(kGroupOthers, a);
    design_.GroupPushHead(kGroupOthers, b);
    EXPECT_EQ(design_.GroupFirst(kGroupOthers), b);
    EXPECT_EQ(design_.GroupLast(kGroupOthers), a);
    EXPECT_EQ(design_.GroupRemoveTail(kGroupOthers), a);
    EXPECT_EQ(design_.GroupRemoveHead(kGroupOthers), b);
    // An empty list answers null, so a caller can empty a group by calling until nothing comes
    // back.
    EXPECT_EQ(design_.GroupRemoveHead(kGroupOthers), nullptr);

    // A sub-list: the first of the owner's children that takes a part
    // receives it.
    struct Taker : CPart {
        bool AcceptsChild(CPart*) override { return true; }
    };
    auto* owner = new CPart;
    auto* refuses = new CPart;
    auto* takes = new Taker;
    owner->AppendChild(refuses);
    owner->AppendChild(takes);
    design_.AddChild(owner);
    // The owner only names where to look; the part does not become its direct child. The first
    // child refuses, so it lands one level deeper, in the second.
    EXPECT_TRUE(design_.GroupAdd(kGroupSubList, a, owner));
    EXPECT_TRUE(takes->HasChild(a));
    EXPECT_TRUE(design_.GroupRemove(kGroupSubList, a, owner));
    EXPECT_FALSE(takes->HasChild(a));
    EXPECT_FALSE(design_.GroupRemove(kGroupSubList, a, owner));
    // Both parts have been taken out of their lists by now, so the design will not free them.
    delete a;
    delete b;
}

TEST_F(CircuitGroupsTest, CountingTheSelection) {
    CTestPart* r = NewTestComponent(0);
    CTestPart* w1 = NewTestPart(TestPartKind::Wire);
    CTestPart* w2 = NewTestPart(TestPartKind::Wire);
    auto* o = new CPart;
    for (CPart* p : {static_cast<CPart*>(r), static_cast<CPart*>(w1), static_cast<CPart*>(w2), o})
        design_.AddChild(p);
    CPart* last = nullptr;
    EXPECT_EQ(design_.CountSelected(&last, false), 0);
    // With nothing selected the out pointer stays null.
    EXPECT_EQ(last, nullptr);
    w1->Select(kDrawNoRedraw);
    w2->Select(kDrawNoRedraw);
    EXPECT_EQ(design_.CountSelected(&last, false), 2);
    // The last selected part in walk order, which need not be the one selected last.
    EXPECT_EQ(last, w2);
    EXPECT_EQ(design_.CountSelected(&last, true), 0);  // only wires
    o->Select(kDrawNoRedraw);
    // The flag does not leave wires out of the count. It answers 0 when wires are all there is;
    // once another part is selected the wires count too, here 2 + 1.
    EXPECT_EQ(design_.CountSelected(&last, true), 3);
    EXPECT_EQ(last, o);
}

TEST_F(CircuitGroupsTest, SingleSelectedControlBlock) {
    CTestPart* block = NewTestPart(TestPartKind::CtrlBlock);
    CTestPart* inside = NewTestComponent(0);
    CTestPart* outside = NewTestComponent(0);
    CTestPart* wire = NewTestPart(TestPartKind::Wire);
    for (CPart* p : {block, inside, outside, wire}) design_.AddChild(p);
    inside->SetControlBlock(block);
    block->Select(kDrawNoRedraw);
    inside->Select(kDrawNoRedraw);
    wire->Select(kDrawNoRedraw);
    // The part inside belongs to the block and the wire is passed over, so the block still counts
    // as the single selection. A selected component outside it ends that.
    EXPECT_EQ(design_.GetSingleSelectedCtrlBlock(), block);
    outside->Select(kDrawNoRedraw);
    EXPECT_EQ(design_.GetSingleSelectedCtrlBlock(), nullptr);
}

TEST_F(CircuitGroupsTest, DeletingSelectedAndUnselectedParts) {
    CTestPart* r1 = NewTestComponent(0);
    CTestPart* r2 = NewTestComponent(0);
    CTestPart* w = NewTestPart(TestPartKind::Wire);
    auto* o = new CPart;  // not editable: a selection never deletes it
    for (CPart* p : {static_cast<CPart*>(r1), static_cast<CPart*>(r2), static_cast<CPart*>(w), o}) design_.AddChild(p);
    r1->Select(kDrawNoRedraw);
    w->Select(kDrawNoRedraw);
    o->Select(kDrawNoRedraw);
    design_.DeleteSelection(0);
    EXPECT_EQ(Group(kGroupComponents), std::vector<CPart*>{r2});
    // Selected like the other two, but it stays, while the selected component and wire are gone.
    EXPECT_EQ(Group(kGroupOthers), std::vector<CPart*>{o});
    EXPECT_TRUE(Group(kGroupWires).empty());
    design_.DeleteUnselected(0);
    EXPECT_TRUE(Group(kGroupComponents).empty());
    EXPECT_EQ(Group(kGroupOthers), std::vector<CPart*>{o});
    // The count follows the deletions: r1 went with the selection, r2 with the unselected parts.
    EXPECT_EQ(design_.GetComponentCount(), 0);
}

TEST_F(CircuitGroupsTest, OrphanedRailsGo) {
    CTestPart* block = NewTestPart(TestPartKind::CtrlBlock);
    CTestPart* kept = NewTestPart(TestPartKind::Rail);
    CTestPart* orphan = NewTestPart(TestPartKind::Rail);
    CTestPart* stranger = NewTestPart(TestPartKind::Rail);
    for (CPart* p : {block, kept, orphan, stranger}) design_.AddChild(p);
    kept->SetControlBlock(block);
    CTestPart notInDesign(TestPartKind::CtrlBlock);
    // This rail does have a block, but one the design does not contain, so it counts as an orphan
    // like the rail without any. Having a block set is not enough.
    stranger->SetControlBlock(&notInDesign);
    design_.DeleteOrphanedRails();
    EXPECT_EQ(Group(kGroupComponents), (std::vector<CPart*>{kept, block}));
}

TEST_F(CircuitGroupsTest, TransientPartsGoAtEveryDepth) {
    auto* keep = new CPart;
    auto* placeholder = new CPart;
    placeholder->options = kPartPlaceholder;
    // Stands first among the children, so removing it must also move firstChild of its parent on
    // to the next child.
    auto* nestedPlaceholder = new CPart;
    nestedPlaceholder->options = kPartPlaceholder;
    auto* nestedKept = new CPart;
    keep->AppendChild(nestedPlaceholder);
    keep->AppendChild(nestedKept);
    design_.AddChild(placeholder);
    design_.AddChild(keep);
    CTestPart* ref = NewTestComponent(0);
    ref->options = kPartPlaceholder;
    design_.AddChild(ref);
    design_.referencePart = ref;
    design_.DeleteTransientParts(false);
    EXPECT_EQ(Group(kGroupOthers), std::vector<CPart*>{keep});
    EXPECT_EQ(keep->firstChild, nestedKept);
    EXPECT_EQ(nestedKept->next, nullptr);
    EXPECT_TRUE(Group(kGroupComponents).empty());
    // The reference part was itself a placeholder. The pointer has to be cleared with it, or it
    // would lead to a deleted part.
    EXPECT_EQ(design_.referencePart, nullptr);
}

TEST_F(CircuitGroupsTest, BindingStoredGroupsByPosition) {
    // Format 3 and later: OTHERS, COMPONENTS, WIRES, PROBES; more go.
    CCircuit c;
    c.InitDefaults();  // format 3
    // Takes away the groups that InitDefaults made, so that only the children added below are
    // there to be bound.
    c.DeleteGroups();
    std::vector<CPart*> stored;
    for (int i = 0; i < 6; ++i) {
        stored.push_back(new CPart);
        // Names the AppendChild of the base class, so the new part becomes a direct child of the
        // circuit, the place where groups are kept.
        c.CPart::AppendChild(stored.back());
    }
    c.BindGroupsByPosition();
    EXPECT_EQ(c.GetGroup(kGroupOthers), stored[0]);
    EXPECT_EQ(c.GetGroup(kGroupComponents), stored[1]);
    EXPECT_EQ(c.GetGroup(kGroupWires), stored[2]);
    EXPECT_EQ(c.GetGroup(kGroupProbes), stored[3]);
    // The fourth group is now the end of the chain: the two surplus children have been cut off.
    EXPECT_EQ(stored[3]->next, nullptr);

    CCircuit d;
    // Three stored children are enough here, because the OTHERS group put in front of them makes
    // four.
    for (int i = 0; i < 3; ++i) d.CPart::AppendChild(new CPart);
    // Without a version record (format below 3): a new OTHERS comes first.
    d.BindGroupsByPosition();
    EXPECT_NE(d.GetGroup(kGroupOthers), nullptr);
    EXPECT_EQ(d.firstChild, d.GetGroup(kGroupOthers));
    // The first stored child becomes COMPONENTS, one place later than it would be without the new
    // group.
    EXPECT_EQ(d.firstChild->next, d.GetGroup(kGroupComponents));

    // Fewer than the four groups is a damaged design.
    CCircuit e;
    e.CPart::AppendChild(new CPart);
    // One child and the added OTHERS make two, still short of four. Binding throws and does not
    // make up the rest.
    EXPECT_THROW(e.BindGroupsByPosition(), CArchiveException);
}

TEST_F(CircuitGroupsTest, ReplacingAndForgettingGroupContents) {
    auto* a = new CPart;
    auto* b = new CPart;
    a->next = b;
    // Takes the head of a chain linked by hand, and b comes along through its next pointer.
    design_.ReplaceGroupContents(a);
    EXPECT_EQ(Group(kGroupOthers), (std::vector<CPart*>{a, b}));
    // With false the lists are emptied but the groups stay; with true the groups are forgotten as
    // well. Neither call deletes the parts, which is why the test frees a and b at the end.
    design_.ResetGroups(false);
    EXPECT_TRUE(design_.IsEmpty());
    EXPECT_NE(design_.GetGroup(kGroupOthers), nullptr);
    design_.ResetGroups(true);
    EXPECT_EQ(design_.GetGroup(kGroupOthers), nullptr);
    design_.BindGroupsByName();
    EXPECT_NE(design_.GetGroup(kGroupOthers), nullptr);
    delete a;
    delete b;
}

}  // namespace

namespace {

TEST_F(CircuitGroupsTest, CroppingToANewExtent) {
    CTestPart* inside = NewTestComponent(0, 0, CRect(10, 10, 30, 30));
    // Lies wholly to the right of the new width of 640, so the crop removes it.
    CTestPart* outside = NewTestComponent(0, 0, CRect(700, 10, 730, 30));
    CTestPart* block = NewTestPart(TestPartKind::CtrlBlock, CRect(40, 40, 80, 80));
    for (CPart* p : {inside, outside, block}) design_.AddChild(p);
    // Gives the block a page of its own. The next two parts are placed relative to it, so the test
    // does not depend on where the page is.
    CRect page = design_.GetSizeManager().PlaceBlock(block);
    CTestPart* content = NewTestComponent(0, 0, CRect(page.left + 5, page.top + 5, page.left + 9, page.top + 9));
    CTestPart* stray = NewTestComponent(0, 0, CRect(page.left + 20, page.top + 5, page.left + 29, page.top + 9));
    design_.AddChild(content);
    design_.AddChild(stray);
    // The content part belongs to the block and survives the crop. The stray part lies on the same
    // page but has no block, so it goes.
    content->SetControlBlock(block);
    inside->Select(kDrawNoRedraw);
    design_.ResizeExtent(CSize(640, 480));
    EXPECT_EQ(design_.GetExtent(), CRect(0, 0, 640, 480));
    // New components go to the front and the block stays last, hence content, inside, block.
    EXPECT_EQ(Group(kGroupComponents), (std::vector<CPart*>{content, inside, block}));
    for (CPart* p : Group(kGroupComponents)) EXPECT_FALSE(p->IsSelected());
    EXPECT_TRUE(design_.FitsDefaultWidth());
    // Measured without the block pages: the part and the block itself.
    EXPECT_EQ(design_.GetContentRect(), CRect(10, 10, 80, 80));
    // With true as argument the answer is the page of the block being viewed; with false the
    // viewed block makes no difference.
    Ctx().viewedBlock = block;
    EXPECT_EQ(design_.GetContentRect(true), page);
    EXPECT_EQ(design_.GetContentRect(false), CRect(10, 10, 80, 80));
    // The context is shared, so it should not go on pointing at a part of this test.
    Ctx().viewedBlock = nullptr;
}

// Damage a file can carry in its lists, stored and loaded again: the load
// mends it with a warning, and deleting every part afterwards meets only
// parts of the design (the tests run under the sanitizers). A component
// outside the components was the damage of two mutated examples: taking it
// out of its group missed it, and the group kept pointing at it once it
// was deleted.
TEST_F(CircuitGroupsTest, ALoadMendsWhatADamagedFileMadeOfItsGroups) {
    struct Case {
        const char* name;
        int group;                    // where the damage puts the part
        // Makes a new part for each run, since the design takes over what it is given.
        std::function<CPart*()> make;
        const char* said;
        size_t partsAfter;            // the undamaged component and what stays
    };
    const std::vector<Case> cases = {
        {"a component among the others", kGroupOthers, [] { return NewTestComponent(0); },
         "a CTestComponent stored in OTHERS is moved to COMPONENTS", 2},
        {"a control block among the wires", kGroupWires, [] { return NewTestPart(TestPartKind::CtrlBlock); },
         "a CTestCtrlBlock stored in WIRES is moved to COMPONENTS", 2},
        {"a rail among the probes", kGroupProbes, [] { return NewTestPart(TestPartKind::Rail); },
         "a CTestRail stored in PROBES is moved to COMPONENTS", 2},
        {"a capacitor among the flowchart blocks", kGroupFlowObjects, [] { return NewTestComponent(1); },
         "a CTestComponent stored in FLOWOBJECTS is moved to COMPONENTS", 2},
        {"the version record among the others", kGroupOthers, [] { return new CSerializeHack; },
         "a CSerializeHack that is no part of a design is left out of its lists", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        {
            // The damaged design ends with this block, so only the bytes are left to carry the
            // damage into the load.
            CCircuit design;
            design.InitDefaults();
            design.AddChild(NewTestComponent(0));
            // GroupAppend puts the part in the named group whatever its kind, where AddChild would
            // have sorted it into the right one.
            design.GroupAppend(c.group, c.make());
            bytes = SaveDesignToBytes(design);
        }
        DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
        // Stops here if the load failed, because the next line follows the pointer.
        ASSERT_TRUE(loaded.design) << loaded.error;
        CCircuit& design = *loaded.design;
        const auto& w = loaded.warnings;
        // Looks for the text inside each warning, so other words around it do not matter.
        EXPECT_TRUE(std::any_of(w.begin(), w.end(), [&](const std::string& s) { return s.find(c.said) != std::string::npos; }))
            << c.said;
        size_t parts = 0;
        for (int code : {kGroupComponents, kGroupFlowObjects, kGroupProbes, kGroupWires, kGroupOthers})
            for (CPart* p = design.GroupFirst(code); p; p = p->next) {
                ++parts;
                EXPECT_FALSE(IsKindOfClassNamed(p, "CSerializeHack"));
                // A moved part must be gone from its old group, not merely present in COMPONENTS
                // as well; the total below would also show a part listed twice.
                if (code != kGroupComponents) EXPECT_FALSE(IsKindOfClassNamed(p, "CComponent")) << code;
            }
        EXPECT_EQ(parts, c.partsAfter);
        // Nothing is selected after the load, so this deletes all the parts and walks each list to
        // do it.
        design.DeleteUnselected(0);
        EXPECT_TRUE(design.IsEmpty());
    }
}

// What no stored form can say but the check covers all the same: a chain
// that runs on into another group's (the two share their tail) and a child
// chain that loops. Each part keeps its first place.
TEST_F(CircuitGroupsTest, ALoadEndsAChainBeforeAPartItMeetsAgain) {
    CTestPart* a = NewTestComponent(0);
    CTestPart* b = NewTestComponent(0);
    CTestPart* w = NewTestPart(TestPartKind::Wire);
    for (CPart* p : {a, b, w}) design_.AddChild(p);
    ASSERT_EQ(Group(kGroupComponents), (std::vector<CPart*>{b, a}));
    // The wire now runs on into the tail of COMPONENTS, so a is reached from two groups.
    w->next = a;
    auto* child = NewTestPart(TestPartKind::Wire);
    a->firstChild = child;
    // A chain that never ends: a plain walk of these children would go round for ever.
    child->next = child;
    const uint8_t none = 0;
    // An archive of no bytes. It is needed only to collect the warnings of the check.
    CArchive ar(&none, 0);
    CheckPartListsAfterLoad(design_, ar);
    EXPECT_EQ(Group(kGroupComponents), (std::vector<CPart*>{b, a}));
    // The part a keeps its place among the components, so the cut is made in WIRES, right behind
    // w.
    EXPECT_EQ(Group(kGroupWires), std::vector<CPart*>{w});
    EXPECT_EQ(a->firstChild, child);
    EXPECT_EQ(child->next, nullptr);
    // One warning for each cut. The assertion comes first because the lines below index into the
    // list.
    ASSERT_EQ(ar.Warnings().size(), 2u);
    EXPECT_NE(ar.Warnings()[0].find("the WIRES list ends before it"), std::string::npos) << ar.Warnings()[0];
    EXPECT_NE(ar.Warnings()[1].find("stands a second time among the parts of a"), std::string::npos) << ar.Warnings()[1];
}

}  // namespace
