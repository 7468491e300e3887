// The control block: the box's outline terminals and their rails, how a
// step ties each terminal to its own rail, the contents and their panel
// copies in the three layouts, destruction through a content, dissolving,
// the stored form and the property page.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "components/electronic/ctrl_block.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/circuit_size_manager.h"
#include "core/explode.h"
#include "core/headless_run.h"
#include "core/part_links.h"
#include "core/terminal.h"
#include "core/view_frame_link.h"
#include "electronic_fixture.h"
#include "graphics/visual/picture_library.h"
#include "graphics/visual/visual.h"
#include "support/core/fake_property_page.h"
#include "support/electronic/block_designs.h"

namespace {

using namespace electronic_test;

// A content whose panel copy is a plain rectangle of a chosen size.
class CPanelTestPart : public CPart {
public:
    CPanelTestPart(const CRect& rect, CSize copy) : copySize(copy) {
        bounds = rect;
        panelId = 1;
    }
    CPart* CreateBlockCopy() override {
        auto* p = new CPart;
        p->bounds = CRect(0, 0, copySize.cx, copySize.cy);
        p->AddLink(this);
        AddLink(p);
        return p;
    }
    CSize copySize;
};

// Records what the block asks of the frame.
class RecordingFrameLink : public ViewFrameLink {
public:
    void ShowBlock(CPart* block) override { shown.push_back(block); }
    void DropBlock(CPart* block) override { dropped.push_back(block); }
    std::vector<CPart*> shown, dropped;
};

class CtrlBlockTest : public ElectronicTest {
protected:
    CCtrlBlock* NewBlock() { return Add(new CCtrlBlock); }
    CRect Page(CCtrlBlock* b) { return design->GetSizeManager().GetBlockRect(b); }

    // The outline terminals of a side, top first.
    static std::vector<CCtrlBlockTerminal*> Side(CCtrlBlock& b, bool input) {
        std::vector<CCtrlBlockTerminal*> side;
        for (CTerminal* t : b.Terminals())
            if (b.IsInputTerminal(t)) {
                if (input) side.push_back(static_cast<CCtrlBlockTerminal*>(t));
            } else if (!input) {
                side.push_back(static_cast<CCtrlBlockTerminal*>(t));
            }
        std::sort(side.begin(), side.end(), [](CTerminal* a, CTerminal* c) { return a->bounds.top < c->bounds.top; });
        return side;
    }
    // The rails of a side, top first: the k-th rail from the top was made
    // for the k-th terminal from the top.
    static std::vector<CCtrlBlockRail*> RailSide(CCtrlBlock& b, bool input) {
        std::vector<CCtrlBlockRail*> side;
        for (CCtrlBlockRail* r : b.Rails())
            if ((r->input != 0) == input) side.push_back(r);
        std::sort(side.begin(), side.end(), [](CCtrlBlockRail* a, CCtrlBlockRail* c) { return a->bounds.top < c->bounds.top; });
        return side;
    }
    CPanelTestPart* AddPanelContent(CCtrlBlock* b, CPoint at, CSize copy, CSize size = CSize(10, 10)) {
        const CRect page = Page(b);
        auto* p = new CPanelTestPart(CRect(page.left + at.x, page.top + at.y, page.left + at.x + size.cx,
                                           page.top + at.y + size.cy),
                                     copy);
        design->AddChild(p);
        b->AddContent(p);
        return p;
    }
};

// --- Geometry ---

TEST_F(CtrlBlockTest, ANewBlockHasOneNamedTerminalAndRailOnEachSide) {
    CCtrlBlock* b = NewBlock();
    EXPECT_EQ(b->bounds, CRect(4, -27, 100, 69));  // 96 square, moved by (4, -27)
    ASSERT_EQ(b->GetTerminalCount(), 2);
    const auto in = Side(*b, true), out = Side(*b, false);
    ASSERT_EQ(in.size(), 1u);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(in[0]->GetNearEnd(), CPoint(4, 0));  // 27 below the top, pointing left
    EXPECT_EQ(in[0]->GetSide(), 3);
    EXPECT_EQ(out[0]->GetNearEnd(), CPoint(100, 0));
    EXPECT_EQ(out[0]->GetSide(), 1);
    EXPECT_NE(in[0]->tag, out[0]->tag);
    ASSERT_EQ(b->Rails().size(), 2u);
    EXPECT_EQ(b->RailOf(in[0])->name, "input1");
    EXPECT_EQ(b->RailOf(out[0])->name, "output1");
    EXPECT_EQ(in[0]->name, "input1");
    EXPECT_EQ(out[0]->name, "output1");
    // The rails sit on the block's page, inputs on its left, outputs on its right.
    const CRect page = Page(b);
    EXPECT_FALSE(page.IsRectEmpty());
    for (CCtrlBlockRail* r : b->Rails()) {
        EXPECT_TRUE(page.PtInRect(r->bounds.CenterPoint()));
        EXPECT_EQ(r->GetControlBlock(), b);
    }
    EXPECT_LT(b->RailOf(in[0])->bounds.left, b->RailOf(out[0])->bounds.left);
    EXPECT_EQ(b->GetName(), "New Block");
    ASSERT_NE(b->GetTitle(), nullptr);
    EXPECT_EQ(b->GetTitle()->GetFullMessage(), "New Block");
}

TEST_F(CtrlBlockTest, InputsStackDownTheBoxWhichGrowsWhenTheyPassItsBottom) {
    struct Step {
        const char* what;
        int inputs;     // after the step
        int lastY;      // near end of the lowest input
        int bottom;
    };
    CCtrlBlock* b = NewBlock();
    const Step steps[] = {
        {"second input", 2, 32, 69},
        {"third input ends 5 above the bottom: no growth", 3, 64, 69},
        {"fourth input grows the box", 4, 96, 101},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        b->AddOutlineTerminal(true, true, true, 0);
        const auto in = Side(*b, true);
        ASSERT_EQ(static_cast<int>(in.size()), s.inputs);
        EXPECT_EQ(in.back()->GetNearEnd().y, s.lastY);
        EXPECT_EQ(b->bounds.bottom, s.bottom);
        // Rails are named from the end of their vector: the newest input
        // rail is "input1", and every terminal carries its rail's name.
        std::vector<CCtrlBlockRail*> inputRails;
        for (CCtrlBlockRail* r : b->Rails())
            if (r->input) inputRails.push_back(r);
        EXPECT_EQ(inputRails.back()->name, "input1");
        EXPECT_EQ(inputRails.front()->name, "input" + std::to_string(s.inputs));
        for (CCtrlBlockTerminal* t : in) EXPECT_EQ(t->name, b->RailOf(t)->name);
    }
}

TEST_F(CtrlBlockTest, RemovingInputsTakesTheirOwnRailsAndClosesTheGap) {
    CCtrlBlock* b = NewBlock();
    b->AddOutlineTerminal(true, true, true, 0);
    b->AddOutlineTerminal(true, true, true, 0);
    auto in = Side(*b, true);
    ASSERT_EQ(in.size(), 3u);
    // The first input of the terminal array is the newest (lowest) one; it
    // goes with the rail made for it.
    CCtrlBlockTerminal* newest = in[2];
    EXPECT_EQ(b->Terminals().front(), newest);
    CCtrlBlockRail* itsRail = b->RailOf(newest);
    const int railsBefore = static_cast<int>(b->Rails().size());
    b->RemoveSideTerminal(true);
    EXPECT_EQ(static_cast<int>(b->Rails().size()), railsBefore - 1);
    EXPECT_EQ(std::find(b->Rails().begin(), b->Rails().end(), itsRail), b->Rails().end());
    EXPECT_EQ(Side(*b, true).size(), 2u);
    // Removing the top input by its tag lets the one below move up.
    b->AddOutlineTerminal(true, true, true, 0);
    in = Side(*b, true);
    ASSERT_EQ(in.size(), 3u);
    CCtrlBlockTerminal* middle = in[1];
    CCtrlBlockRail* middleRail = b->RailOf(middle);
    CCtrlBlockRail* topRail = b->RailOf(in[0]);
    design->DetachPart(topRail, 0);
    delete topRail;  // a rail deleted on the block's page takes its terminal
    in = Side(*b, true);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0], middle);
    EXPECT_EQ(in[0]->GetNearEnd().y, b->bounds.top + 27);
    EXPECT_EQ(in[1]->GetNearEnd().y, b->bounds.top + 59);
    EXPECT_EQ(b->RailOf(middle), middleRail);
    EXPECT_EQ(b->bounds.bottom, b->bounds.top + 96);
    // Every remaining rail still pairs with a terminal of its own side.
    for (CCtrlBlockTerminal* t : Side(*b, true)) EXPECT_EQ(b->RailOf(t)->input, 1);
    for (CCtrlBlockTerminal* t : Side(*b, false)) EXPECT_EQ(b->RailOf(t)->input, 0);
}

TEST_F(CtrlBlockTest, SettingTheTerminalCountOfASide) {
    CCtrlBlock* b = NewBlock();
    EXPECT_EQ(b->SetTerminalCount(-1, 1, true), 1);
    EXPECT_EQ(b->GetTerminalCount(), 2);
    EXPECT_EQ(b->SetTerminalCount(4, 1, false), 4);
    int inputs = 0, outputs = 0;
    b->CountSideTerminals(inputs, outputs);
    EXPECT_EQ(inputs, 1);
    EXPECT_EQ(outputs, 4);
    EXPECT_EQ(b->Rails().size(), 5u);
    b->SetTerminalCount(2, 4, false);
    b->CountSideTerminals(inputs, outputs);
    EXPECT_EQ(outputs, 2);
    EXPECT_EQ(b->Rails().size(), 3u);
}

// --- The step: every terminal with its own rail ---

class CtrlBlockStepTest : public CtrlBlockTest {
protected:
    // Feeds every outline terminal from a rail of its own voltage.
    void Feed(CCtrlBlock* b) {
        ElectronicLayout lay(*design);
        double& volts = nextVolts_;
        for (CTerminal* t : b->Terminals()) {
            if (t->GetFarLink()) continue;  // fed already
            auto* source = lay.Place(new CVoltRail, t->GetFarEnd());
            SetLabelValue(*source, volts, kPrefixNone);
            t->JoinTo(source->GetTerminal(0), design.get());
            volts += 1.0;
        }
    }
    // Each rail, matched by position with its terminal, carries the
    // terminal's voltage.
    void ExpectRailsFollowTheirTerminals(CCircuit& d, const char* when) {
        SCOPED_TRACE(when);
        auto* b = Find<CCtrlBlock>(d);
        ASSERT_NE(b, nullptr);
        HeadlessRun run(d);
        ASSERT_EQ(run.Run(3), 3);
        std::vector<double> seen;
        for (bool input : {true, false}) {
            const auto terminals = Side(*b, input);
            const auto rails = RailSide(*b, input);
            ASSERT_EQ(terminals.size(), rails.size());
            for (size_t i = 0; i < terminals.size(); ++i) {
                EXPECT_EQ(rails[i]->name, terminals[i]->name);
                for (CTerminal* end : rails[i]->Terminals())
                    EXPECT_NEAR(end->Value(), terminals[i]->Value(), 1e-9) << terminals[i]->name;
                seen.push_back(terminals[i]->Value());
            }
        }
        // The feeds differ, so a crossed pair could not pass.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
        EXPECT_GT(seen.front(), 0.5);
    }
    double nextVolts_ = 1.0;
};

TEST_F(CtrlBlockStepTest, EveryRailCarriesItsOwnTerminalsVoltage) {
    CCtrlBlock* b = NewBlock();
    b->AddOutlineTerminal(true, true, true, 0);
    b->AddOutlineTerminal(false, true, true, 0);
    Feed(b);
    ExpectRailsFollowTheirTerminals(*design, "two inputs and two outputs");

    b->AddOutlineTerminal(true, true, true, 0);
    b->AddOutlineTerminal(false, true, true, 0);
    b->RemoveSideTerminal(false);
    // A rail deleted on the block's page takes its terminal along.
    CCtrlBlockRail* top = b->RailOf(Side(*b, true).front());
    design->DetachPart(top, 0);
    delete top;
    Feed(b);
    ExpectRailsFollowTheirTerminals(*design, "after adding and removing terminals");

    auto loaded = RoundTrip(*design);
    ASSERT_NE(loaded, nullptr);
    ExpectRailsFollowTheirTerminals(*loaded, "after save and load");
}

TEST_F(CtrlBlockStepTest, ABlockWithFewerRailsThanTerminalsStampsOnlyItsPairs) {
    CCtrlBlock* b = NewBlock();
    b->AddOutlineTerminal(true, true, false, 0);  // no rail
    Feed(b);
    HeadlessRun run(*design);
    EXPECT_EQ(run.Run(2), 2);
}

// --- Stored form ---

TEST_F(CtrlBlockTest, SaveAndLoadGiveTheSameBytesAndNewTerminalsGetNewTags) {
    CCtrlBlock* b = NewBlock();
    b->AddOutlineTerminal(true, true, true, 0);
    b->AddOutlineTerminal(false, true, true, 0);
    const CRect page = Page(b);
    ElectronicLayout lay(*design);
    auto* pot = lay.Place(new CPot, CPoint(page.left + 200, page.top + 200));
    auto* other = lay.Place(new CResistor, CPoint(page.left + 300, page.top + 200));
    b->AddContent(pot);
    b->AddContent(other);
    b->FindContent(pot)->SetName("Volume");
    b->layoutMode = kLayoutHorizontal;
    b->Rename("Amplifier");
    b->RebuildPanel();
    ASSERT_EQ(b->PanelCopies().size(), 1u);
    b->overflowY = 1;
    int highest = 0;
    for (CTerminal* t : b->Terminals()) highest = std::max(highest, static_cast<int>(static_cast<CCtrlBlockTerminal*>(t)->tag));

    design->idleStepRequest = 1;  // as every loaded design has it
    const std::vector<uint8_t> first = SaveDesignToBytes(*design);
    DesignLoadResult loaded = LoadDesignFromBytes(first.data(), first.size());
    ASSERT_TRUE(loaded.error.empty()) << loaded.error;
    EXPECT_TRUE(loaded.warnings.empty()) << loaded.warnings.front();
    const std::vector<uint8_t> second = SaveDesignToBytes(*loaded.design);
    EXPECT_EQ(second.size(), first.size());
    const auto diff = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
    EXPECT_TRUE(diff.first == first.end()) << "first difference at byte " << (diff.first - first.begin());

    auto* lb = Find<CCtrlBlock>(*loaded.design);
    ASSERT_NE(lb, nullptr);
    EXPECT_EQ(lb->GetName(), "Amplifier");
    EXPECT_EQ(lb->GetTitle()->GetFullMessage(), "Amplifier");
    EXPECT_EQ(lb->layoutMode, kLayoutHorizontal);
    EXPECT_EQ(lb->overflowY, 1);
    ASSERT_EQ(lb->Contents().size(), 2u);
    auto* lpot = Find<CPot>(*loaded.design);
    ASSERT_NE(lb->FindContent(lpot), nullptr);
    EXPECT_EQ(*lb->FindContent(lpot)->name, "Volume");
    EXPECT_FALSE(lb->FindContent(Find<CResistor>(*loaded.design))->name.has_value());  // "\n" on file
    EXPECT_EQ(lpot->GetControlBlock(), lb);
    EXPECT_EQ(lb->Rails().size(), 4u);
    ASSERT_EQ(lb->PanelCopies().size(), 1u);
    EXPECT_EQ(lb->PanelCopies().front()->isBlockCopy, 1);
    EXPECT_FALSE(lb->PanelCopies().front()->GetLinks().empty());

    // The tag counter moved past the stored tags (a fresh process starts at 0).
    Ctx().lastBlockTerminalTag = 0;
    auto again = LoadDesignFromBytes(first.data(), first.size());
    auto* ab = Find<CCtrlBlock>(*again.design);
    CCtrlBlockTerminal* added = ab->AddOutlineTerminal(true, true, true, 0);
    const int tag = added->tag;
    EXPECT_GT(tag, highest);
    const int before = ab->GetTerminalCount();
    ab->RemoveTerminalByTag(tag);
    EXPECT_EQ(ab->GetTerminalCount(), before - 1);
    for (CTerminal* t : ab->Terminals()) EXPECT_NE(static_cast<CCtrlBlockTerminal*>(t)->tag, tag);
}

TEST_F(CtrlBlockTest, DamagedBlockFilesAreReadOrRefusedWithoutHarm) {
    // Cut short and with bytes changed through the block's records (counts
    // of rails, contents and links among them): every load either succeeds
    // or is refused; the sanitizers watch the rest.
    auto sample = BuildBlockPotentiometerDesign();
    const std::vector<uint8_t> bytes = SaveDesignToBytes(*sample);
    sample.reset();
    int refused = 0, loaded = 0;
    for (size_t cut = 0; cut < bytes.size(); cut += 29) {
        DesignLoadResult r = LoadDesignFromBytes(bytes.data(), cut);
        (r.design ? loaded : refused)++;
    }
    for (size_t at = 0; at < bytes.size(); at += 17) {
        for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x7F}}) {
            std::vector<uint8_t> damaged = bytes;
            damaged[at] = value;
            DesignLoadResult r = LoadDesignFromBytes(damaged.data(), damaged.size());
            (r.design ? loaded : refused)++;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}

TEST_F(CtrlBlockTest, ALoadedRailWhoseTagMatchesNoTerminalPairsBySideAndPosition) {
    CCtrlBlock* b = NewBlock();
    b->AddOutlineTerminal(true, true, true, 0);
    for (CCtrlBlockRail* r : b->Rails()) r->panelTag = 1000 + r->railIndex;  // as a file of other tags
    auto loaded = RoundTrip(*design);
    auto* lb = Find<CCtrlBlock>(*loaded);
    ASSERT_NE(lb, nullptr);
    for (bool input : {true, false}) {
        const auto terminals = Side(*lb, input);
        for (CCtrlBlockTerminal* t : terminals) {
            CCtrlBlockRail* rail = lb->RailOf(t);
            ASSERT_NE(rail, nullptr);
            EXPECT_EQ(rail->input, input ? 1 : 0);
            EXPECT_EQ(rail->panelTag, t->tag);
        }
    }
}

// --- Panel ---

TEST_F(CtrlBlockTest, VerticalPanelStacksCentredCopiesUnderTheTitle) {
    CCtrlBlock* b = NewBlock();
    b->bounds.bottom = b->bounds.top + 200;
    for (int i = 0; i < 3; ++i) AddPanelContent(b, CPoint(100, 100 + 40 * i), CSize(40, 20));
    b->RebuildPanel();
    auto copies = b->PanelCopies();
    ASSERT_EQ(copies.size(), 3u);
    std::sort(copies.begin(), copies.end(), [](CPart* a, CPart* c) { return a->bounds.top < c->bounds.top; });
    int top = b->GetTitle()->bounds.bottom + 8;
    for (CPart* c : copies) {
        EXPECT_EQ(c->bounds.left, b->bounds.left + 6 + (84 - 40) / 2);
        EXPECT_EQ(c->bounds.top, top);
        EXPECT_EQ(c->isBlockCopy, 1);
        top = c->bounds.bottom + 8;
    }
    EXPECT_EQ(b->overflowX, 0);
    EXPECT_EQ(b->overflowY, 0);
}

TEST_F(CtrlBlockTest, PanelOverflowAndTheHotSpotText) {
    struct Case {
        const char* what;
        int layout;
        CSize copy;
        size_t shown;
        int overflowX, overflowY;
    };
    const Case cases[] = {
        {"84 wide fits", kLayoutVertical, {84, 10}, 1, 0, 0},
        {"85 wide does not", kLayoutVertical, {85, 10}, 0, 1, 0},
        {"too wide and too high", kLayoutVertical, {85, 500}, 0, 1, 1},
        {"too high", kLayoutHorizontal, {20, 500}, 0, 0, 1},
        {"grid: too wide", kLayoutGrid, {85, 10}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCtrlBlock* b = NewBlock();
        b->layoutMode = c.layout;
        AddPanelContent(b, CPoint(100, 100), c.copy);
        b->RebuildPanel();
        EXPECT_EQ(b->PanelCopies().size(), c.shown);
        EXPECT_EQ(b->overflowX, c.overflowX);
        EXPECT_EQ(b->overflowY, c.overflowY);
        std::string text;
        b->Describe(text, 0, design.get(), b->bounds.right - 2, b->bounds.bottom - 2);
        if (c.overflowX || c.overflowY) EXPECT_EQ(text, "Resize block to view more controls/indicators");
        else EXPECT_EQ(text, b->GetNumberTag());
        design->DetachPart(b, 0);
        delete b;
    }
}

TEST_F(CtrlBlockTest, GridColumnsFollowThePartsAndEmptyColumnsTakeNoRoom) {
    CCtrlBlock* b = NewBlock();
    b->layoutMode = kLayoutGrid;
    b->bounds.right = b->bounds.left + 200;
    for (int x : {0, 15, 45}) AddPanelContent(b, CPoint(100 + x, 100), CSize(10, 10));
    b->RebuildPanel();
    auto copies = b->PanelCopies();
    ASSERT_EQ(copies.size(), 3u);
    std::vector<int> centres;
    for (CPart* c : copies) centres.push_back(c->bounds.CenterPoint().x - b->bounds.left);
    std::sort(centres.begin(), centres.end());
    // Columns 0, 1 and 3, each 10 wide with a gap of 6; column 2 is empty.
    EXPECT_EQ(centres, (std::vector<int>{6 + 5, 22 + 5, 38 + 5}));
    for (CPart* c : copies) EXPECT_EQ(c->bounds.top, b->GetTitle()->bounds.bottom + 8);
}

TEST_F(CtrlBlockTest, AGridCellIsFoundFromTheSameRectangleThatSizesTheGrid) {
    // A part whose children reach beyond its own bounds: the grid is sized
    // and the cells found from the same rectangle, so its cell lies inside.
    CCtrlBlock* b = NewBlock();
    b->layoutMode = kLayoutGrid;
    CPanelTestPart* p = AddPanelContent(b, CPoint(100, 100), CSize(10, 10));
    auto* child = new CPart;
    child->bounds = CRect(p->bounds.left + 40, p->bounds.top + 40, p->bounds.left + 60, p->bounds.top + 60);
    p->AddChild(child);
    b->RebuildPanel();
    EXPECT_EQ(b->PanelCopies().size(), 1u);
    CCtrlBlock::CGridLayout grid(2, 2, 0, 0);
    EXPECT_EQ(grid.CellOf(CPoint(-50, 500)), std::make_pair(0, 1));
}

TEST_F(CtrlBlockTest, AContentWhoseShowIsOffGetsNoCopyInAnyLayout) {
    for (int layout : {kLayoutVertical, kLayoutHorizontal, kLayoutGrid}) {
        SCOPED_TRACE(layout);
        CCtrlBlock* b = NewBlock();
        b->layoutMode = layout;
        CPanelTestPart* shown = AddPanelContent(b, CPoint(100, 100), CSize(20, 20));
        CPanelTestPart* hidden = AddPanelContent(b, CPoint(160, 100), CSize(20, 20));
        b->FindContent(hidden)->panelFlag = 0;
        b->RebuildPanel();
        ASSERT_EQ(b->PanelCopies().size(), 1u);
        EXPECT_EQ(b->PanelCopies().front()->GetFirstLink(false), shown);
        design->DetachPart(b, 0);
        delete b;
    }
}

TEST_F(CtrlBlockTest, DescriptionsOfTheTitleAndOfACopy) {
    CCtrlBlock* b = NewBlock();
    CPanelTestPart* p = AddPanelContent(b, CPoint(100, 100), CSize(20, 20));
    b->FindContent(p)->SetName("Brake");
    b->RebuildPanel();
    std::string text;
    const CPoint t = b->GetTitle()->bounds.CenterPoint();
    b->Describe(text, 0, design.get(), t.x, t.y);
    EXPECT_EQ(text, b->GetNumberTag() + " : New Block");
    const CPoint c = b->PanelCopies().front()->bounds.CenterPoint();
    b->Describe(text, 0, design.get(), c.x, c.y);
    EXPECT_EQ(text, "Brake");
    std::string name;
    EXPECT_TRUE(b->GetContentName(p, name));
    EXPECT_EQ(name, "Brake");
    EXPECT_FALSE(b->GetContentName(b, name));
}

// --- Destruction and dissolving ---

TEST_F(CtrlBlockTest, ADestroyedContentDestroysTheBlockAndItsCopiesUntilReplaced) {
    CCtrlBlock* b = NewBlock();
    const CRect page = Page(b);
    ElectronicLayout lay(*design);
    auto* pot = lay.Place(new CPot, CPoint(page.left + 200, page.top + 200));
    b->AddContent(pot);
    b->RebuildPanel();
    ASSERT_EQ(b->PanelCopies().size(), 1u);
    b->AfterSolve();
    EXPECT_FALSE(b->IsDestroyed());
    pot->Destroy(1.0, 0.5, 11, 'A');
    b->AfterSolve();
    EXPECT_TRUE(b->IsDestroyed());
    EXPECT_EQ(b->copiesDestroyed, 1);
    CPart* copy = b->PanelCopies().front();
    ASSERT_NE(copy->firstChild, nullptr);
    EXPECT_EQ(copy->firstChild->GetRuntimeClass(), RUNTIME_CLASS(CExplode));
    // A rebuilt panel of a destroyed block shows destroyed copies again.
    b->RebuildPanel();
    ASSERT_NE(b->PanelCopies().front()->firstChild, nullptr);
    EXPECT_EQ(b->PanelCopies().front()->firstChild->GetRuntimeClass(), RUNTIME_CLASS(CExplode));
    // Replacing the block restores the block, the content and the copies.
    b->RemoveExplosion();
    EXPECT_FALSE(b->IsDestroyed());
    EXPECT_FALSE(pot->IsDestroyed());
    EXPECT_EQ(b->copiesDestroyed, 0);
    CPart* first = b->PanelCopies().front()->firstChild;
    EXPECT_TRUE(!first || first->GetRuntimeClass() != RUNTIME_CLASS(CExplode));
}

TEST_F(CtrlBlockTest, DeletingABlockKeepsItsSelectedContents) {
    RecordingFrameLink frame;
    Ctx().frameLink = &frame;
    CCtrlBlock* b = NewBlock();
    b->Select(0);
    EXPECT_EQ(Ctx().currentBlock, b);
    EXPECT_EQ(frame.shown, std::vector<CPart*>{b});
    b->Deselect(0);
    const CRect page = Page(b);
    ElectronicLayout lay(*design);
    auto* kept = lay.Place(new CResistor, CPoint(page.left + 200, page.top + 200));
    auto* gone = lay.Place(new CResistor, CPoint(page.left + 300, page.top + 200));
    b->AddContent(kept);
    b->AddContent(gone);
    kept->Select(kDrawNoRedraw);
    CCtrlBlockRail* keptRail = b->Rails().front();
    keptRail->Select(kDrawNoRedraw);
    design->DetachPart(b, 0);
    delete b;
    EXPECT_NE(std::find(frame.dropped.begin(), frame.dropped.end(), b), frame.dropped.end());
    EXPECT_EQ(Ctx().currentBlock, nullptr);
    EXPECT_EQ(Find<CCtrlBlock>(*design), nullptr);
    EXPECT_EQ(Find<CResistor>(*design), kept);
    EXPECT_EQ(Find<CResistor>(*design, 1), nullptr);
    EXPECT_EQ(kept->GetControlBlock(), nullptr);
    EXPECT_EQ(Find<CCtrlBlockRail>(*design), keptRail);
    EXPECT_EQ(Find<CCtrlBlockRail>(*design, 1), nullptr);
    Ctx().frameLink = nullptr;
}

// A content that goes takes the wires run to its terminal with it; a wire
// among them that the block lists after it leaves the list first and is
// not reached again (the sanitizers watch).
TEST_F(CtrlBlockTest, DeletingABlockWhoseContentTakesAnotherContentAlong) {
    CCtrlBlock* b = NewBlock();
    const CRect page = Page(b);
    ElectronicLayout lay(*design);
    auto* r = lay.Place(new CResistor, CPoint(page.left + 200, page.top + 200));
    const CPoint end = ElectronicLayout::FarEnd(*r, 1);
    lay.Wire(end, end + CSize(48, 0));
    CWire* run = nullptr;
    for (CPart* p = design->GetGroup(kGroupWires)->firstChild; p; p = p->next) run = dynamic_cast<CWire*>(p);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(r->Terminals()[1]->GetFarLink() == run);
    b->AddContent(r);
    b->AddContent(run);
    design->DetachPart(b, 0);
    delete b;
    EXPECT_EQ(Find<CCtrlBlock>(*design), nullptr);
    EXPECT_EQ(Find<CResistor>(*design), nullptr);
    EXPECT_EQ(design->GetGroup(kGroupWires)->firstChild, nullptr);
}

// A block's contents and rails are parts of the design's own lists: one
// stored as a part's child (here a resistor's value label) is left out on
// loading with a warning, and deleting the block deletes only its own.
TEST_F(CtrlBlockTest, AContentThatIsAnotherPartsChildIsLeftOutOnLoading) {
    CCtrlBlock* b = NewBlock();
    const CRect page = Page(b);
    ElectronicLayout lay(*design);
    auto* r = lay.Place(new CResistor, CPoint(page.left + 200, page.top + 200));
    auto* kept = lay.Place(new CResistor, CPoint(page.left + 300, page.top + 200));
    CPart* label = r->GetValueChild();
    ASSERT_NE(label, nullptr);
    b->AddContent(kept);
    b->AddContent(label);
    const std::vector<uint8_t> bytes = SaveDesignToBytes(*design);
    DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(loaded.design) << loaded.error;
    ASSERT_EQ(loaded.warnings.size(), 1u);
    EXPECT_NE(loaded.warnings[0].find("a control block names a " + std::string(label->GetRuntimeClass()->m_lpszClassName) +
                                      " as its content that is not a part of the design"),
              std::string::npos)
        << loaded.warnings[0];
    auto* lb = Find<CCtrlBlock>(*loaded.design);
    ASSERT_NE(lb, nullptr);
    ASSERT_EQ(lb->Contents().size(), 1u);
    EXPECT_EQ(lb->Contents()[0]->part->bounds, kept->bounds);
    loaded.design->DetachPart(lb, 0);
    delete lb;
    CResistor* left = Find<CResistor>(*loaded.design);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->bounds, r->bounds);
    EXPECT_EQ(Find<CResistor>(*loaded.design, 1), nullptr);
    EXPECT_NE(left->GetValueChild(), nullptr);
}

TEST_F(CtrlBlockTest, PartsDroppedOnTheBlockPageJoinIt) {
    CCtrlBlock* b = NewBlock();
    const CRect page = Page(b);
    ElectronicLayout lay(*design);
    auto* r = lay.Place(new CResistor, CPoint(page.left + 200, page.top + 200));
    UpdateBlockMembershipInDesign(r, design.get());
    EXPECT_EQ(r->GetControlBlock(), b);
    EXPECT_NE(b->FindContent(r), nullptr);
    // Moved out onto the sheet, it leaves.
    r->Offset(CSize(200 - r->bounds.left, 200 - r->bounds.top));
    UpdateBlockMembershipInDesign(r, design.get());
    EXPECT_EQ(r->GetControlBlock(), nullptr);
    EXPECT_EQ(b->FindContent(r), nullptr);
}

TEST_F(CtrlBlockTest, ContentsFarFromThePageMoveOntoItInSteps) {
    CCtrlBlock* b = NewBlock();
    const CRect page = Page(b);
    ElectronicLayout lay(*design);
    auto* r = lay.Place(new CResistor, CPoint(page.left + 200, page.top + 200));
    b->AddContent(r);
    // Moved away (as a whole design is moved); a drop brings everything back.
    for (CCtrlBlockRail* rail : b->Rails()) rail->Offset(CSize(3000, 5));
    r->Offset(CSize(3000, 5));
    const CPoint away = r->bounds.TopLeft();
    b->MoveContentsIntoArea(design.get());
    CRect all = r->bounds;
    for (CCtrlBlockRail* rail : b->Rails()) all.UnionRect(all, rail->bounds);
    EXPECT_TRUE(page.PtInRect(all.TopLeft()));
    EXPECT_TRUE(page.PtInRect(CPoint(all.right - 1, all.bottom - 1)));
    // Moved by whole grid steps of 8.
    EXPECT_EQ((r->bounds.left - away.x) % 8, 0);
    EXPECT_EQ((r->bounds.top - away.y) % 8, 0);
    EXPECT_EQ(r->GetControlBlock(), b);
}

TEST_F(CtrlBlockTest, ContentsAreMovedOntoThePageOnceEvenWhenTheyCannotFit) {
    // A damaged file can stretch a part far beyond the page. A second load
    // must not move what the first one placed: no step may come back.
    struct Case {
        CSize offset;  // the contents moved, the resistor from page + (200, 200)
        int up, down;  // a child's bounds stretched by this much
        bool moves, yStays;
    };
    const Case cases[] = {
        {{3000, 5}, 0, 0, true, true},      // off the page, fits: brought onto it
        {{-203, 0}, 0, 0, true, true},      // one side off: only that side moves
        {{0, -205}, 3000, 0, true, false},  // starts above the page, too tall
        {{6, -19}, 3000, 0, true, false},   // same, off by steps that are not 8s
        {{0, 0}, 0, 3000, false, true},     // starts on the page, too tall: stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset.cx << "," << c.offset.cy << " up " << c.up << " down " << c.down);
        CCtrlBlock* b = NewBlock();
        const CRect page = Page(b);
        ElectronicLayout lay(*design);
        auto* r = lay.Place(new CResistor, CPoint(page.left + 200, page.top + 200));
        b->AddContent(r);
        ASSERT_NE(r->GetFirstChild(), nullptr);
        r->GetFirstChild()->bounds.top -= c.up;
        r->GetFirstChild()->bounds.bottom += c.down;
        // Moved with its rails, as when a whole design is moved.
        r->Offset(c.offset);
        for (CCtrlBlockRail* rail : b->Rails()) rail->Offset(c.offset);
        const CRect placed = r->bounds;
        b->MoveContentsIntoArea(design.get());
        const CRect first = r->bounds;
        EXPECT_EQ(first != placed, c.moves);
        CRect extent;
        r->UnionBounds(extent);
        EXPECT_GE(extent.left, page.left);
        EXPECT_LT(extent.left, page.right);
        EXPECT_GE(extent.top, page.top);
        EXPECT_LT(extent.top, page.bottom);
        if (c.yStays) EXPECT_EQ(first.top, placed.top);
        b->MoveContentsIntoArea(design.get());
        EXPECT_EQ(r->bounds, first);
    }
}

TEST_F(CtrlBlockTest, AStandInForAnUnreadableChildDoesNotMoveTheContents) {
    // A damaged file's child is read as a plain stand-in that goes at the
    // end of the load; whatever bounds were read for it must not move the
    // block's contents (the move would come back on every save and load).
    CCtrlBlock* b = NewBlock();
    const CRect page = Page(b);
    ElectronicLayout lay(*design);
    auto* r = lay.Place(new CResistor, CPoint(page.left + 200, page.top + 200));
    b->AddContent(r);
    auto* standIn = new CPart;
    standIn->bounds = CRect(0, 0, page.left + 60, 150);
    standIn->options |= kPartPlaceholder;
    r->AddChild(standIn);
    const CRect before = r->bounds;
    CRect extent;
    r->UnionBounds(extent);
    EXPECT_TRUE(page.PtInRect(extent.TopLeft()));
    b->MoveContentsIntoArea(design.get());
    EXPECT_EQ(r->bounds, before);
    EXPECT_EQ(standIn->bounds.left, 0);
}

// --- Property page ---

class CtrlBlockPageTest : public CtrlBlockTest {
protected:
    void SetUp() override {
        CtrlBlockTest::SetUp();
        for (int id : {kIdBlockName, kIdBlockEditing, kIdBlockWidth, kIdBlockMinHeight, kIdBlockInputs, kIdBlockOutputs,
                       kIdBlockLayout, kIdBlockPicture, kIdBlockShow, kIdBlockContents, kIdBlockLabel})
            page.AddControl(id);
        block = NewBlock();
        block->Offset(CSize(200, 200));
    }
    void Load() {
        page.saving = false;
        block->InitPropertyPage(&page);
        block->DoPropertyExchange(page);
    }
    void Save() {
        page.saving = true;
        block->DoPropertyExchange(page);
    }
    FakePropertyPage page;
    CCtrlBlock* block = nullptr;
};

TEST_F(CtrlBlockPageTest, TheLoadedPageShowsTheBlock) {
    Load();
    EXPECT_EQ(page.text[kIdBlockName], "New Block");
    EXPECT_EQ(page.GetCheck(kIdBlockEditing), 1);
    EXPECT_EQ(page.text[kIdBlockWidth], "12");  // 96 in eighths
    EXPECT_EQ(page.text[kIdBlockMinHeight], "12");
    EXPECT_EQ(page.text[kIdBlockInputs], "1");
    EXPECT_EQ(page.text[kIdBlockOutputs], "1");
    EXPECT_EQ(page.controls[kIdBlockPicture].bitmap, kBlockPageBitmap);
    // The picture is one of the program's.
    CVisual* picture = CPictureLibrary::Instance().FindSet(kBlockPageBitmap);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->LoadBitmaps()) << picture->GetLoadError();
    EXPECT_EQ(block->GetEditDecimals(kIdBlockInputs), 0);
    EXPECT_EQ(block->GetEditDecimals(kIdBlockName), -1);
}

TEST_F(CtrlBlockPageTest, RenamingResizingAndLayout) {
    Load();
    page.text[kIdBlockName] = "Counter";
    page.text[kIdBlockWidth] = "14";
    page.text[kIdBlockLayout] = "2";
    const int outX = Side(*block, false).front()->GetNearEnd().x;
    Save();
    EXPECT_EQ(block->GetName(), "Counter");
    EXPECT_EQ(block->GetTitle()->GetFullMessage(), "Counter");
    EXPECT_EQ(block->bounds.Width(), 112);
    EXPECT_EQ(Side(*block, false).front()->GetNearEnd().x, outX + 16);
    EXPECT_EQ(block->layoutMode, kLayoutGrid);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CtrlBlockPageTest, EditingOffClosesTheBlockToItsContents) {
    CPanelTestPart* p = AddPanelContent(block, CPoint(100, 100), CSize(20, 20));
    EXPECT_TRUE(IsBlockOpenFor(p));
    EXPECT_TRUE(p->CanMove(design.get()));
    Load();
    page.SetCheck(kIdBlockEditing, 0);
    Save();
    EXPECT_EQ(block->editingEnabled, 0);
    EXPECT_FALSE(IsBlockOpenFor(p));
    // A part of a closed block stays where it is, locked design or not; a
    // press on it starts no move.
    EXPECT_FALSE(p->CanMove(design.get()));
    EXPECT_EQ(p->BeginMove(design.get(), 110, 110, true), 0);
    EXPECT_FALSE(Ctx().drag.dragging);
    Load();
    page.SetCheck(kIdBlockEditing, 1);
    Save();
    EXPECT_TRUE(p->CanMove(design.get()));
}

TEST_F(CtrlBlockPageTest, ALongNameIsShortenedInTheTitleButKeptWhole) {
    struct Case {
        const char* name;
        bool shortened;
    };
    for (const Case& c : {Case{"Mixer", false}, Case{"A very long block name indeed", true}, Case{"Zoë's box", false},
                          Case{"Zoë's very long box of parts", true}}) {
        SCOPED_TRACE(c.name);
        Load();
        page.text[kIdBlockName] = c.name;
        Save();
        CBlockTitle* title = block->GetTitle();
        EXPECT_EQ(block->GetName(), c.name);
        EXPECT_EQ(title->GetFullMessage(), c.name);
        const std::string shown = title->GetString();
        if (!c.shortened) {
            EXPECT_EQ(shown, c.name);
        } else {
            // A whole-character prefix that fits, then "..".
            ASSERT_GE(shown.size(), 2u);
            EXPECT_EQ(shown.substr(shown.size() - 2), "..");
            const std::string kept = shown.substr(0, shown.size() - 2);
            EXPECT_EQ(std::string(c.name).substr(0, kept.size()), kept);
            EXPECT_LT(kept.size(), std::string(c.name).size());
        }
        // No wider than the block less 10, nor than 8 units a character shown.
        EXPECT_LE(title->bounds.Width(), block->bounds.Width() - 10);
        EXPECT_LE(title->bounds.Width(), 8 * static_cast<int>(shown.size()));  // bytes: at least the characters
        std::string text;
        const CPoint t = title->bounds.CenterPoint();
        block->Describe(text, 0, design.get(), t.x, t.y);
        EXPECT_EQ(text, block->GetNumberTag() + " : " + c.name);
    }
    // A title with no room: shortening ends at an empty text.
    CBlockTitle narrow(0, 0, "Name", -30);
    narrow.SetCircuit(design.get());
    narrow.FitMessage();
    EXPECT_EQ(narrow.GetString(), "..");
    EXPECT_EQ(narrow.GetFullMessage(), "Name");
}

TEST_F(CtrlBlockPageTest, TheTitleIsAMessageTextThroughAFile) {
    Load();
    page.text[kIdBlockName] = "Counter";
    Save();
    auto loaded = RoundTrip(*design);
    auto* again = Find<CCtrlBlock>(*loaded);
    ASSERT_NE(again, nullptr);
    CBlockTitle* title = again->GetTitle();
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->IsKindOf(RUNTIME_CLASS(CFlowMeterMessage)));
    EXPECT_EQ(title->GetFullMessage(), "Counter");
    EXPECT_EQ(title->GetString(), "Counter");
    EXPECT_EQ(title->editable, 0);
    // Clicks go to the block.
    EXPECT_TRUE(title->ForwardsClickToParent());
}

TEST_F(CtrlBlockPageTest, TerminalCountsAreSetOrMarkedRed) {
    struct Case {
        const char* entry;
        bool red;
        int inputs;
    };
    for (const Case& c : {Case{"3", false, 3}, Case{"100", true, 3}, Case{"1e6", true, 3}, Case{"2.5", true, 3},
                          Case{"2", false, 2}}) {
        SCOPED_TRACE(c.entry);
        Load();
        page.text[kIdBlockInputs] = c.entry;
        Save();
        EXPECT_EQ(page.IsRed(kIdBlockInputs), c.red);
        int inputs = 0, outputs = 0;
        block->CountSideTerminals(inputs, outputs);
        EXPECT_EQ(inputs, c.inputs);
        EXPECT_EQ(outputs, 1);
        EXPECT_EQ(block->Rails().size(), static_cast<size_t>(inputs + outputs));
    }
}

TEST_F(CtrlBlockPageTest, ATooSmallMinimumHeightIsStoredButNotApplied) {
    block->SetTerminalCount(3, 1, true);  // 3 inputs need 96
    Load();
    const CRect before = block->bounds;
    page.text[kIdBlockMinHeight] = "5";
    Save();
    EXPECT_EQ(block->minHeight, 40);
    EXPECT_EQ(block->bounds, before);
    page.text[kIdBlockMinHeight] = "16";
    Save();
    EXPECT_EQ(block->minHeight, 128);
    EXPECT_EQ(block->bounds.Height(), 128);
}

TEST_F(CtrlBlockPageTest, ChoosingAnotherEntryOnlyRefreshesShowAndLabel) {
    CPanelTestPart* a = AddPanelContent(block, CPoint(100, 100), CSize(20, 20));
    CPanelTestPart* c = AddPanelContent(block, CPoint(200, 100), CSize(20, 20));
    block->FindContent(c)->SetName("Second");
    block->FindContent(c)->panelFlag = 0;
    Load();
    ASSERT_EQ(page.GetListCount(kIdBlockContents), 2);
    EXPECT_EQ(page.GetCheck(kIdBlockShow), 1);
    // The user picks the second entry: the page reports the change, and the
    // exchange that follows only shows the entry's settings.
    page.SetListSelection(kIdBlockContents, 1);
    block->OnPropertyCommand(&page, kIdBlockContents);
    EXPECT_EQ(block->comboChanged, 1);
    page.SetCheck(kIdBlockShow, 1);  // left over from the first entry
    Save();
    EXPECT_EQ(block->comboChanged, 0);
    EXPECT_EQ(page.GetCheck(kIdBlockShow), 0);
    EXPECT_EQ(page.text[kIdBlockLabel], "Second");
    EXPECT_EQ(block->FindContent(c)->panelFlag, 0);
    // Now a real change: shown, with a new label.
    page.SetCheck(kIdBlockShow, 1);
    page.text[kIdBlockLabel] = "Lamp";
    Save();
    EXPECT_EQ(block->FindContent(c)->panelFlag, 1);
    EXPECT_EQ(block->FindContent(c)->GetName(), "Lamp");
    EXPECT_EQ(block->PanelCopies().size(), 2u);
    (void)a;
}

TEST_F(CtrlBlockPageTest, GrowingIntoANeighbourAsksTheUserToMoveTheBlock) {
    auto* neighbour = Add(new CResistor);
    neighbour->Offset(CSize(block->bounds.left + 50 - neighbour->bounds.left, block->bounds.bottom + 10 - neighbour->bounds.top));
    Load();
    page.text[kIdBlockMinHeight] = "20";  // 160: reaches the neighbour
    Save();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0],
              "The part has increased in size - its former location is now not big enough.\n Move the part to a new "
              "location.");
}

}  // namespace
