/*
 * Builds small part trees and designs by hand and runs the link helpers on them: pairing two trees
 * by class name, removing the copies linked to a part, asking whether a part or its owner is
 * selected, updating a part's block after a move, and describing a copy through its parent. Parts
 * refer to each other through link lists, which several tests fill directly, both ways or one way,
 * before the call and read back after it. The block test swaps in recording hooks, which the
 * fixture saves in SetUp and puts back in TearDown.
 */
#include "core/part_links.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/circuit.h"
#include "core/context.h"
#include "platform/services.h"
#include "support/core/test_parts.h"

namespace {

class CircuitLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        RegisterTestPartClasses();
        design_.InitDefaults();
        saved_ = GetControlBlockHooks();
    }
    void TearDown() override {
        // The hooks are changed through a reference and outlive the test; left in place, the
        // recording lambdas would still be there for later tests.
        GetControlBlockHooks() = saved_;
        ResetCoreContext();
    }
    ScriptedUiService ui_;
    // Takes the address of ui_, so ui_ has to be declared first: members are built in this order
    // and destroyed in reverse.
    ServiceScope scope_{&ui_};
    ScopedTestPartHooks hooks_;
    CCircuit design_;
    ControlBlockHooks saved_;
};

// A tree: a root with a mixture of children, three components among them.
CPart* Tree(std::vector<CTestPart*>* components) {
    // Adds up to eight parts: the root, three holders with one component each, and a CSpecial. The
    // vector only receives plain pointers, numbered 1 to 3 in tree order; the caller takes over
    // the root.
    auto* root = new CPart;
    for (int i = 0; i < 3; ++i) {
        CTestPart* c = NewTestComponent(0);
        c->number = static_cast<uint32_t>(i + 1);
        components->push_back(c);
        auto* holder = new CPart;
        holder->AppendChild(c);
        root->AppendChild(holder);
    }
    root->AppendChild(new CSpecial);
    return root;
}

TEST_F(CircuitLinksTest, TreesPairByClassNameAndOrdinal) {
    std::vector<CTestPart*> a, b;
    std::unique_ptr<CPart> first(Tree(&a)), second(Tree(&b));
    auto index = BuildClassNameIndex(first.get());
    EXPECT_EQ(index->Count(), 8u);  // root, three holders, three components, the beam
    std::string name;
    int ordinal = -1;
    EXPECT_EQ(index->EntryAt(0, &name, &ordinal), first.get());
    EXPECT_EQ(name, "CPart");
    EXPECT_EQ(ordinal, 0);
    EXPECT_EQ(index->FindNth("CTestComponent", 2), a[2]);
    // Ordinals count from 0 within one class name, so three components end at ordinal 2.
    EXPECT_EQ(index->FindNth("CTestComponent", 3), nullptr);
    EXPECT_EQ(index->FindNth("CNothing", 0), nullptr);
    EXPECT_EQ(index->EntryAt(8), nullptr);
    EXPECT_EQ(index->EntryAt(-1), nullptr);

    // Partners need the same class name and the same ordinal, so a[2] goes with b[2], and the link
    // is entered on both sides.
    LinkPartsByName(first.get(), second.get());
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(a[i]->GetLinks().size(), 1u) << i;
        EXPECT_EQ(a[i]->GetLinks()[0], b[i]) << i;
        EXPECT_EQ(b[i]->GetLinks()[0], a[i]) << i;
    }
}

TEST_F(CircuitLinksTest, DeletingAPartDeletesItsUnselectedPanelCopies) {
    CTestPart* original = NewTestComponent(0);
    CTestPart* copy = NewTestComponent(0);
    CTestPart* selectedCopy = NewTestComponent(0);
    for (CTestPart* p : {original, copy, selectedCopy}) design_.AddChild(p);
    for (CTestPart* c : {copy, selectedCopy}) {
        c->isBlockCopy = 1;
        original->AddLink(c);
        c->AddLink(original);
    }
    selectedCopy->Select(kDrawNoRedraw);
    // Both links are dropped, also the one to the selected copy, which stays in the design but
    // must not keep pointing at the original.
    DeleteLinkedPartsInDesign(original);
    EXPECT_TRUE(original->GetLinks().empty());
    EXPECT_FALSE(design_.ContainsPart(copy));  // detached and deleted
    EXPECT_TRUE(design_.ContainsPart(selectedCopy));  // goes with the selection
    EXPECT_TRUE(selectedCopy->GetLinks().empty());
}

TEST_F(CircuitLinksTest, OneSidedLinksDoNotHang) {
    CTestPart* original = NewTestComponent(0);
    CTestPart* copy = NewTestComponent(0);
    design_.AddChild(original);
    design_.AddChild(copy);
    original->AddLink(copy);
    // The original now lists the copy twice while the copy lists nothing. A loop that counted on
    // the back link to shorten the list would not end, and the second entry must not lead to a
    // part already deleted.
    original->AddLink(copy);  // twice, and never back
    DeleteLinkedPartsInDesign(original);
    EXPECT_TRUE(original->GetLinks().empty());
    EXPECT_FALSE(design_.ContainsPart(copy));
}

TEST_F(CircuitLinksTest, SelectedOwnerOrParent) {
    struct Handle : CPart {
        CPart* owner = nullptr;
        CPart* GetControlledPart() override { return owner; }
    };
    CTestPart* component = NewTestComponent(0);
    design_.AddChild(component);
    auto* child = new CPart;
    component->AppendChild(child);
    EXPECT_FALSE(IsSelectedOrOwnerSelected(child));
    Handle handle;
    handle.owner = component;
    EXPECT_FALSE(IsSelectedOrOwnerSelected(&handle));
    component->Select(kDrawNoRedraw);
    EXPECT_TRUE(IsSelectedOrOwnerSelected(&handle));  // through its owner
    // A child knows no design; its sibling chain does not either, so the
    // parent is not found.
    EXPECT_FALSE(IsSelectedOrOwnerSelected(child));
    auto* aware = new CPartCircuit;
    component->AppendChild(aware);
    aware->SetCircuit(&design_);
    EXPECT_TRUE(IsSelectedOrOwnerSelected(child));  // the sibling knows the design
}

TEST_F(CircuitLinksTest, BlockMembershipAfterADrop) {
    struct Calls {
        std::vector<std::pair<CPart*, CPart*>> added, removed;
        std::vector<CPart*> rebuilt;
    };
    // Static because the lambdas below capture nothing and can still name it. It is emptied first,
    // since a static keeps its contents if the test runs again in the same process.
    static Calls calls;
    calls = {};
    ControlBlockHooks& h = GetControlBlockHooks();
    h.addContent = [](CPart* block, CPart* part) {
        calls.added.emplace_back(block, part);
        // This hook sets the block itself, while the remove hook only records; the null block seen
        // after the part leaves therefore does not come from the hook.
        part->SetControlBlock(block);
    };
    h.removeContent = [](CPart* block, CPart* part) { calls.removed.emplace_back(block, part); };
    h.rebuildPanel = [](CPart* block) { calls.rebuilt.push_back(block); };

    CTestPart* block = NewTestPart(TestPartKind::CtrlBlock);
    design_.AddChild(block);
    CRect page = design_.GetSizeManager().PlaceBlock(block);
    CTestPart* part = NewTestComponent(0, 0, CRect(page.left + 10, page.top + 10, page.left + 30, page.top + 30));
    design_.AddChild(part);

    // Dropped on the block's page: it joins the block.
    UpdateBlockMembershipInDesign(part, &design_);
    ASSERT_EQ(calls.added.size(), 1u);
    EXPECT_EQ(part->GetControlBlock(), block);
    EXPECT_TRUE(calls.rebuilt.empty());  // no view shows a block

    // Moved within its block, with a panel entry: the panel is rebuilt.
    part->panelId = 3;
    UpdateBlockMembershipInDesign(part, &design_);
    EXPECT_EQ(calls.rebuilt, std::vector<CPart*>{block});

    // Moved out onto the sheet: it leaves the block and its copies go.
    CTestPart* copy = NewTestComponent(0);
    design_.AddChild(copy);
    part->AddLink(copy);
    copy->AddLink(part);
    // Undoes the page origin: the part started 10 units inside the page, so it lands at (10,
    // 10)-(30, 30) on the main sheet.
    part->Offset(CSize(-page.left, -page.top));
    UpdateBlockMembershipInDesign(part, &design_);
    ASSERT_EQ(calls.removed.size(), 1u);
    EXPECT_EQ(part->GetControlBlock(), nullptr);
    EXPECT_FALSE(design_.ContainsPart(copy));

    // Moved into another block while in one: nothing changes.
    CTestPart* other = NewTestPart(TestPartKind::CtrlBlock);
    design_.AddChild(other);
    CRect otherPage = design_.GetSizeManager().PlaceBlock(other);
    // Set directly and not through the add hook, so the count of added parts stays at 1.
    part->SetControlBlock(block);
    part->bounds = CRect(otherPage.left + 5, otherPage.top + 5, otherPage.left + 9, otherPage.top + 9);
    UpdateBlockMembershipInDesign(part, &design_);
    EXPECT_EQ(part->GetControlBlock(), block);
    EXPECT_EQ(calls.added.size(), 1u);
    EXPECT_EQ(calls.removed.size(), 1u);
}

TEST_F(CircuitLinksTest, PanelCopyDescribedByItsParent) {
    struct Described : CPart {
        int Describe(std::string& text, int, CCircuit*, int, int) override {
            text = "parent";
            return 7;
        }
    };
    auto* parent = new Described;
    design_.GetGroup(kGroupComponents)->AppendChild(parent);
    auto* copy = new CPart;
    copy->isBlockCopy = 1;
    parent->AppendChild(copy);
    std::string text;
    EXPECT_EQ(DescribeThroughParent(copy, text, 36002, &design_, 0, 0), 7);
    EXPECT_EQ(text, "parent");
    CPart stranger;
    // The stranger hangs under no parent in the design, so there is nobody to ask and the result
    // is 0.
    EXPECT_EQ(DescribeThroughParent(&stranger, text, 36002, &design_, 0, 0), 0);
}

}  // namespace
