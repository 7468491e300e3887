// Node numbers and component numbers of parts that come into a design:
// pasted copies land on the grid as their originals stood and take fresh
// component numbers; a wire drawn from a pasted terminal joins it; a wire
// that never joined what it was drawn from and is given up with Escape
// leaves every other net its own number. The hint on replacing a destroyed
// component speaks only of a shown design that holds one.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/component.h"
#include "core/explode.h"
#include "core/part_geometry.h"
#include "core/terminal.h"
#include "core/wire_net.h"
#include "platform/string_table.h"
#include "view_editing_fixture.h"

namespace {

constexpr int kCmdResistor = 32769;
constexpr int kIdsReplaceHint = 69;
constexpr int kIdsIdleStatus = 57345;

class NodeNumbers : public shelltest::ViewEditingFixture {
protected:
    std::vector<CComponent*> Resistors() {
        std::vector<CComponent*> out;
        for (CPart* p = Design()->GetGroup(kGroupComponents)->firstChild; p; p = p->next)
            if (std::string(p->GetRuntimeClass()->m_lpszClassName) == "CResistor") out.push_back(static_cast<CComponent*>(p));
        return out;
    }
    // The resistors that are not among `before`.
    std::vector<CComponent*> NewResistors(const std::vector<CComponent*>& before) {
        std::vector<CComponent*> out;
        for (CComponent* r : Resistors())
            if (std::find(before.begin(), before.end(), r) == before.end()) out.push_back(r);
        return out;
    }
    void CopyOnly(CComponent* part) {
        view->DeselectAll(true, false);
        Click(part->bounds.CenterPoint());
        ASSERT_TRUE(view->OnCommand(kCmdCopy));
    }
    // Paste with the pointer at `at`, a move and a click where it ends.
    void PasteAt(CPoint at, CPoint landing) {
        window.pointer = Dev(at);
        ASSERT_TRUE(view->OnCommand(kCmdPaste));
        ASSERT_TRUE(view->IsPlacingNewPart());
        Move(landing);
        Click(landing);
        ASSERT_FALSE(view->IsPlacingNewPart());
    }
    // Every net has one number of its own, below the node counter.
    void ExpectNetsOwnTheirNumbers(const char* when) {
        EXPECT_FALSE(RenumberNetsIfInconsistent(*Design())) << when << ": two nets share a number, or a net has two";
    }
};

TEST_F(NodeNumbers, PastedCopiesLandOnTheGridWithFreshNumbersAndTheirTerminalsTakeWires) {
    OpenCopy(std::string(VEXO_SOURCE_DIR) + "/examples/voltage-divider.wzn");
    const std::vector<CComponent*> originals = Resistors();
    ASSERT_EQ(originals.size(), 2u);
    const int g = DesignGrid(Design());
    ASSERT_GT(g, 1);
    auto onGrid = [&](CPoint p) { return p.x % g == 0 && p.y % g == 0; };
    for (CComponent* r : originals)
        for (CTerminal* t : r->Terminals()) ASSERT_TRUE(onGrid(t->GetFarEnd())) << "the example's own resistor";
    CopyOnly(originals[0]);
    // Pointers on and off the grid, moved by amounts on and off it.
    const std::pair<CPoint, CPoint> pastes[] = {
        {CPoint(600, 300), CPoint(605, 306)},
        {CPoint(603, 401), CPoint(605, 402)},
        {CPoint(500, 500), CPoint(500, 500)},
        {CPoint(702, 205), CPoint(697, 213)},
    };
    std::vector<CComponent*> copies;
    for (const auto& [at, landing] : pastes) {
        const std::vector<CComponent*> before = Resistors();
        PasteAt(at, landing);
        const std::vector<CComponent*> added = NewResistors(before);
        ASSERT_EQ(added.size(), 1u);
        for (CTerminal* t : added[0]->Terminals())
            EXPECT_TRUE(onGrid(t->GetFarEnd())) << "pasted at " << at.x << "," << at.y << ": a terminal ends at "
                                                << t->GetFarEnd().x << "," << t->GetFarEnd().y;
        copies.push_back(added[0]);
        ExpectNetsOwnTheirNumbers("pasted");
    }
    std::set<uint32_t> numbers;
    for (CComponent* r : Resistors()) EXPECT_TRUE(numbers.insert(r->componentNumber).second) << "R" << r->componentNumber << " twice";
    EXPECT_EQ(numbers, (std::set<uint32_t>{1, 2, 3, 4, 5, 6}));

    // A wire drawn by mouse from the first copy's lower terminal to the
    // upper one of the second, which landed right under it, joins both.
    CTerminal* from = copies[0]->Terminals()[1];
    CTerminal* to = copies[1]->Terminals()[0];
    ASSERT_EQ(from->GetFarEnd().x, to->GetFarEnd().x);
    ASSERT_LT(from->GetFarEnd().y, to->GetFarEnd().y);
    ASSERT_NE(from->node, to->node);
    Connect(from->GetFarEnd(), to->GetFarEnd(), from->GetFarEnd().y + 16);
    EXPECT_EQ(from->node, to->node) << "the wire did not join the pasted terminals";
    EXPECT_NE(from->GetEndLink(), nullptr) << "nothing is linked at the pasted terminal's end";
    ExpectNetsOwnTheirNumbers("wired");
}

// A part off the grid (as older designs hold them): a wire begun on its
// terminal starts on the grid beside the terminal's end and joins nothing.
// Given up with Escape it took the terminal's number with it, and the next
// part came in on a number in use.
TEST_F(NodeNumbers, AWireGivenUpWithEscapeLeavesOtherNetsTheirNumbers) {
    OpenCopy(std::string(VEXO_SOURCE_DIR) + "/examples/voltage-divider.wzn");
    CComponent* original = Resistors()[0];
    CopyOnly(original);
    PasteAt(CPoint(600, 300), CPoint(600, 300));
    CComponent* copy = NewResistors({original, Resistors()[1]}).at(0);
    // Its terminals' ends three units right of the grid.
    const int g = DesignGrid(Design());
    CTerminal* t = copy->Terminals()[0];
    copy->Offset(CSize(((3 - t->GetFarEnd().x % g) % g + g) % g, 0));
    const CPoint end = t->GetFarEnd();
    ASSERT_EQ(end.x % g, 3);
    Press(CPoint(end.x, end.y + 3));
    Move(CPoint(end.x + 40, end.y + 3));
    Release(CPoint(end.x + 40, end.y + 3));
    ASSERT_NE(Ctx().wireDraw.wire, nullptr) << "no wire is drawn";
    EXPECT_TRUE(view->OnCommand(kCmdCancel));
    ASSERT_EQ(Ctx().wireDraw.wire, nullptr);
    ExpectNetsOwnTheirNumbers("the wire given up");
    const std::vector<CComponent*> before = Resistors();
    ASSERT_NE(AddByCommand<CComponent>(kCmdResistor, CPoint(160, 480)), nullptr);
    PasteAt(CPoint(600, 500), CPoint(600, 500));
    ExpectNetsOwnTheirNumbers("parts added after it");
    std::set<int> usedBefore;
    for (CComponent* r : before)
        for (CTerminal* x : r->Terminals()) usedBefore.insert(x->node);
    for (CComponent* r : NewResistors(before))
        for (CTerminal* x : r->Terminals()) EXPECT_FALSE(usedBefore.count(x->node)) << "a new part on node " << x->node;
}

// The hint on replacing a destroyed component goes when the design shown
// has none (another tab) and when no design is shown any more.
TEST_F(NodeNumbers, TheRepairHintGoesWithTheDesignThatHadADestroyedPart) {
    const std::string hint = LoadStringResource(kIdsReplaceHint), idle = LoadStringResource(kIdsIdleStatus);
    ASSERT_EQ(hint.find("quenthrix"), std::string::npos) << "the hint names a button nobody knows";
    ASSERT_NE(hint.find("Delete"), std::string::npos) << "the hint names the toolbar's button";
    CTestConductance* a = AddPart(CPoint(200, 200));
    auto* marker = new CExplode;
    marker->bounds = a->bounds;
    a->AddChild(marker);
    ASSERT_TRUE(a->IsDestroyed());
    std::optional<shelltest::OtherDesign> holder;
    shelltest::OtherDesign& other = holder.emplace();
    struct Case {
        const char* what;
        bool otherHasDestroyed;
        bool expectHint;
    };
    for (const Case& c : {Case{"another design with nothing destroyed", false, false},
                          Case{"another design with a destroyed part", true, true}}) {
        SCOPED_TRACE(c.what);
        if (c.otherHasDestroyed) {
            auto* b = new CTestConductance;
            b->AttachToCircuit(other.doc.GetDesign());
            other.doc.GetDesign()->AddChild(b);
            auto* m = new CExplode;
            m->bounds = b->bounds;
            b->AddChild(m);
        }
        view->OnActivateView(true, view.get(), &other.view);
        ui.SetStatusText(hint);
        other.view.OnActivateView(true, &other.view, view.get());
        EXPECT_EQ(ui.StatusText(), c.expectHint ? hint : idle);
    }
    // Back to the first design, its hint shown; then every design closes.
    view->OnActivateView(true, view.get(), &other.view);
    ui.SetStatusText(hint);
    holder.reset();
    EXPECT_EQ(ui.StatusText(), hint) << "a design in the background closed";
    doc.RemoveView(view.get());
    view.reset();
    EXPECT_EQ(ui.StatusText(), idle) << "the hint stays with no design shown";
}

}  // namespace
