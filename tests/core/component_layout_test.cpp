// Terminals from picture marks, their order, and turning and mirroring a
// component.
#include <gtest/gtest.h>

#include <memory>

#include "core/component.h"
#include "core/context.h"
#include "core/orientation.h"
#include "core/terminal.h"
#include "graphics/visual/visual.h"
#include "platform/services.h"
#include "support/core/net_fixtures.h"
#include "support/core/test_components.h"
#include "text/value_label.h"

namespace {

// A 24 x 24 picture with one mark on each edge, placed so that the far ends
// of all four terminals fall on the grid.
CVisualBitmap FourMarkPicture() {
    return PictureWithMarks(24, 24, {{12, 0}, {23, 4}, {20, 23}, {0, 20}});
}

struct TerminalState {
    int side;
    CPoint nearEnd, farEnd;
    int node;
    bool operator==(const TerminalState&) const = default;
};

std::vector<TerminalState> StateOf(CComponent& c) {
    std::vector<TerminalState> out;
    for (CTerminal* t : c.Terminals()) out.push_back({t->orientation, t->GetNearEnd(), t->GetFarEnd(), t->node});
    return out;
}

class ComponentLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        design = NewTestDesign();
    }
    void TearDown() override {
        design.reset();
        ResetCoreContext();
    }
    // A component on the synthetic picture, attached to the design.
    std::unique_ptr<CTestConductance> FourWay(uint32_t mask = 0xFF) {
        visual = std::make_unique<CVisual>(FourMarkPicture(), 24, 24, 1, mask, 1);
        auto c = std::make_unique<CTestConductance>(visual.get());
        c->AttachToCircuit(design.get());
        return c;
    }

    ScriptedUiService ui;
    ServiceScope scope{&ui};
    std::unique_ptr<CCircuit> design;
    std::unique_ptr<CVisual> visual;
};

TEST_F(ComponentLayoutTest, OneMarkPerEdgeGivesTerminalsTopLeftBottomRight) {
    auto c = FourWay();
    ASSERT_EQ(c->GetTerminalCount(), 4);
    const int sides[] = {0, 3, 2, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c->GetTerminal(i)->orientation, sides[i]) << i;
    // The chain holds the same order, and the terminals are the children.
    CPart* p = c->firstChild;
    for (int i = 0; i < 4; ++i, p = p->next) EXPECT_EQ(p, c->GetTerminal(i));
    EXPECT_EQ(p, nullptr);
    // Each terminal took a fresh node of the design.
    EXPECT_EQ(design->GetNextFreeNode(), 5);
    // The last mark found (the top one) lies 4 above the new origin.
    const CPoint top = c->GetTerminal(0)->GetNearEnd();
    EXPECT_EQ(top, CPoint(0, 4));
    EXPECT_EQ(c->bounds, CRect(-12, 4, 12, 28));
    // Far ends lie on the grid; near ends sit on the picture's edges.
    for (CTerminal* t : c->Terminals()) {
        EXPECT_EQ(t->GetFarEnd().x % 8, 0);
        EXPECT_EQ(t->GetFarEnd().y % 8, 0);
        EXPECT_TRUE(t->IsTerminal());
        EXPECT_EQ(t->GetOwner(), c.get());
    }
    EXPECT_EQ(c->GetReferenceOffset(), CPoint(12, 12));
    EXPECT_EQ(c->FindReferenceOffset(), c->GetReferenceOffset());
}

TEST_F(ComponentLayoutTest, ReferenceOffsetSnapsByEighthsTowardTheCentre) {
    struct Case {
        CPoint p;
        CSize size;
        CPoint expected;
    };
    const Case cases[] = {
        {{8, -4}, {16, 48}, {8, 28}},    // (24 + 4) / 8 = 3.5 rounds away from zero
        {{12, -4}, {24, 24}, {12, 12}},
        {{-4, 20}, {24, 24}, {12, 12}},  // 16 / 8 = 2
        {{28, 4}, {24, 24}, {12, 12}},   // -16 / 8 = -2
        {{0, 0}, {8, 8}, {8, 8}},        // 4 / 8 = 0.5: one step
        {{8, 8}, {8, 8}, {0, 0}},        // -4 / 8 = -0.5: one step back
    };
    for (const Case& c : cases)
        EXPECT_EQ(CComponent::SnapReferenceOffset(c.p.x, c.p.y, c.size), c.expected) << c.p.x << "," << c.p.y;
}

TEST_F(ComponentLayoutTest, QuarterTurnAndBackRestoresEverything) {
    auto c = FourWay();
    c->Offset(CSize(400, 400));
    const auto before = StateOf(*c);
    const CRect bounds = c->bounds;
    CPoint ref;
    c->GetReferencePoint(ref);
    for (int o = 1; o < 8; ++o) {
        SCOPED_TRACE(o);
        EXPECT_EQ(c->ApplyRotation(o, 0, 0, 0, {}, 0, 0), 0);
        EXPECT_EQ(c->orientation, o);
        for (CTerminal* t : c->Terminals()) {
            EXPECT_EQ(t->GetFarEnd().x % 8, 0);
            EXPECT_EQ(t->GetFarEnd().y % 8, 0);
        }
        EXPECT_EQ(c->bounds.Size(), o % 2 ? CSize(bounds.Height(), bounds.Width()) : bounds.Size());
        c->ApplyRotation(0, o, 0, 0, {}, 0, 0);
        EXPECT_EQ(StateOf(*c), before);
        EXPECT_EQ(c->bounds, bounds);
        CPoint back;
        c->GetReferencePoint(back);
        EXPECT_EQ(back, ref);
    }
}

TEST_F(ComponentLayoutTest, TurnsAndFlipsUndoneFromEveryOrientationLeaveThePartInPlace) {
    // Pictures whose drawn form is nudged by a unit in the turned
    // orientations, some with terminals off their centre lines (as a
    // potentiometer's wiper): a quarter turn either way or a flip, undone,
    // must not move the part a grid step.
    struct Picture {
        int w, h;
        std::vector<CPoint> marks;
    };
    const Picture pictures[] = {
        {24, 24, {{12, 0}, {23, 4}, {20, 23}, {0, 20}}},
        {32, 24, {{4, 0}, {4, 23}, {31, 12}}},
        {8, 24, {{4, 0}, {4, 23}}},
        {40, 24, {{4, 0}, {36, 0}, {20, 23}}},
    };
    // The flip partners of each orientation (horizontal, vertical).
    const int flips[8][2] = {{4, 6}, {7, 5}, {6, 4}, {5, 7}, {0, 2}, {3, 1}, {2, 0}, {1, 3}};
    for (const Picture& picture : pictures) {
        CVisual v(PictureWithMarks(picture.w, picture.h, picture.marks), picture.w, picture.h, 1, 0xFF, 1);
        for (int from = 0; from < 8; ++from) {
            const int family = from & 4;
            const int partners[] = {family | ((from + 1) & 3), family | ((from + 3) & 3), flips[from][0], flips[from][1]};
            for (int to : partners) {
                SCOPED_TRACE(::testing::Message() << picture.w << "x" << picture.h << " " << from << " -> " << to);
                CTestConductance c(&v);
                c.AttachToCircuit(design.get());
                c.Offset(CSize(400, 400));
                if (from != 0) c.ApplyRotation(from, 0, 0, 0, {}, 0, 0);
                const auto before = StateOf(c);
                const CRect bounds = c.bounds;
                CPoint ref;
                c.GetReferencePoint(ref);
                ASSERT_EQ(c.ApplyRotation(to, from, 0, 0, {}, 0, 0), 0);
                c.ApplyRotation(from, to, 0, 0, {}, 0, 0);
                EXPECT_EQ(StateOf(c), before);
                EXPECT_EQ(c.bounds, bounds);
                CPoint back;
                c.GetReferencePoint(back);
                EXPECT_EQ(back, ref);
            }
        }
    }
}

TEST_F(ComponentLayoutTest, TurnedTerminalsMeetTheMarksOfTheTurnedPicture) {
    // Drawn at the bounds' top-left, the turned picture has each terminal's
    // mark on the terminal's line, at its near end or the pixel just inside
    // (terminals on the top and left edges cover their mark, those on the
    // right and bottom edges start beside it, so a turn may move a terminal
    // one unit along its line, never across it).
    const CSize inwards[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "conductance picture" : "four marks");
        std::unique_ptr<CTestConductance> c;
        if (fromFile) {
            c = std::make_unique<CTestConductance>();
            ASSERT_NE(c->GetVisual(), nullptr);
            c->AttachToCircuit(design.get());
        } else {
            c = FourWay();
        }
        for (CSize shift : {CSize(200, 200), CSize(203, 197)}) {
            c->Offset(shift);
            for (int o = 0; o < 8; ++o) {
                c->ApplyRotation(o, c->orientation, 0, 0, {}, 0, 0);
                EXPECT_EQ(c->bounds.Size(), c->GetVisual()->GetFrameSize(o));
                for (CTerminal* t : c->Terminals()) {
                    const CPoint n = t->GetNearEnd();
                    const CPoint in = n + inwards[t->orientation];
                    const bool atNear = c->GetVisual()->HitTestPixel(n.x - c->bounds.left, n.y - c->bounds.top, o);
                    const bool inside = c->GetVisual()->HitTestPixel(in.x - c->bounds.left, in.y - c->bounds.top, o);
                    EXPECT_TRUE(atNear || inside) << "orientation " << o << " side " << t->orientation;
                }
            }
            c->ApplyRotation(0, c->orientation, 0, 0, {}, 0, 0);
        }
    }
}

TEST_F(ComponentLayoutTest, TurningToTheCurrentOrientationChangesNothing) {
    auto c = FourWay();
    const auto before = StateOf(*c);
    EXPECT_EQ(c->ApplyRotation(0, 0, 0, 0, {}, 0, 0), 6);
    EXPECT_EQ(StateOf(*c), before);
}

TEST_F(ComponentLayoutTest, SidesFollowTheTurnAndTheMirror) {
    // Where the top terminal (first in the array) ends up.
    const int topGoesTo[8] = {0, 1, 2, 3, 0, 1, 2, 3};
    for (int o = 0; o < 8; ++o) {
        auto c = FourWay();
        c->ApplyRotation(o, 0, 0, 0, {}, 0, 0);
        EXPECT_EQ(c->GetTerminal(0)->orientation, topGoesTo[o]) << o;
    }
}

TEST_F(ComponentLayoutTest, SetOrientationPutsTerminalsInTheFixedOrder) {
    // Two terminals on the top edge and one on the left and bottom.
    visual = std::make_unique<CVisual>(PictureWithMarks(32, 32, {{4, 0}, {20, 0}, {0, 12}, {12, 31}}), 32, 32, 1, 0xFF, 1);
    CTestConductance c(visual.get());
    c.AttachToCircuit(design.get());
    auto sidesAndX = [&] {
        std::vector<std::pair<int, int>> v;
        for (CTerminal* t : c.Terminals()) v.emplace_back(t->orientation, t->orientation % 2 ? t->GetNearEnd().y : t->GetNearEnd().x);
        return v;
    };
    // As created: top right to left, then left, then bottom.
    auto created = sidesAndX();
    ASSERT_EQ(created.size(), 4u);
    EXPECT_EQ(created[0].first, 0);
    EXPECT_GT(created[0].second, created[1].second);
    c.SetOrientation(4);  // mirrored: the order of each edge reverses, sides 0, 1, 2, 3
    auto mirrored = sidesAndX();
    EXPECT_EQ(mirrored[0].first, 0);
    EXPECT_EQ(mirrored[1].first, 0);
    EXPECT_LT(mirrored[0].second, mirrored[1].second);
    EXPECT_EQ(mirrored[2].first, 2);
    EXPECT_EQ(mirrored[3].first, 3);
    EXPECT_EQ(c.orientation, 4);
    // The chain follows the array.
    CPart* p = c.firstChild;
    for (CTerminal* t : c.Terminals()) {
        EXPECT_EQ(p, t);
        p = p->next;
    }
    c.SetOrientation(0);
    EXPECT_EQ(sidesAndX(), created);
}

TEST_F(ComponentLayoutTest, RotateAndFlipStepThroughAllowedOrientations) {
    struct Case {
        uint32_t mask;
        int start;
        bool flip;
        int arg;
        int expected;
    };
    const Case cases[] = {
        {0xFF, 0, false, 1, 1}, {0xFF, 0, false, 0, 7}, {0x55, 0, false, 1, 2}, {0x01, 0, false, 1, 0},
        {0xFF, 0, true, 1, 4},  {0xFF, 1, true, 1, 7},  {0xFF, 0, true, 0, 6},  {0xFF, 3, true, 0, 7},
    };
    int place = 0;
    for (const Case& k : cases) {
        // The design owns the part: dropping it puts it there anyway. Each
        // has a place of its own.
        CTestConductance* c = FourWay(k.mask).release();
        c->Offset(CSize(120 + 120 * place++, 400));
        design->AddChild(c);
        if (k.start) c->ApplyRotation(k.start, 0, 0, 0, {}, 0, 0);
        if (k.flip) c->FlipByAxis(k.arg);
        else c->RotateByStep(k.arg);
        EXPECT_EQ(c->orientation, k.expected) << "mask " << k.mask << " from " << k.start << (k.flip ? " flip " : " turn ")
                                             << k.arg;
        EXPECT_FALSE(Ctx().drag.dragging);
    }
}

TEST_F(ComponentLayoutTest, OrientationNameTurnsThePart) {
    auto c = FourWay();
    c->Offset(CSize(400, 400));
    EXPECT_TRUE(c->ApplyOrientationName("Orient:3", design.get()));
    EXPECT_EQ(c->orientation, 3);
    EXPECT_TRUE(c->ApplyOrientationName("colour:3", design.get()));
    EXPECT_EQ(c->orientation, 3);
}

TEST_F(ComponentLayoutTest, PropertyPageByPictureAndForm) {
    auto many = FourWay(0xFF);
    EXPECT_EQ(many->propertyPageId, kPageRotation);
    auto one = FourWay(0x01);
    EXPECT_EQ(one->propertyPageId, kPageLocksOnly);
    CTestSource source;
    source.SetPictorial();
    source.propertyPageId = 0;
    source.ChoosePropertyPage();
    EXPECT_EQ(source.propertyPageId, kPageLocksOnly);
}

// A property page that shows the value box and takes a typed entry.
class ValueBoxPage : public PropertyExchange {
public:
    bool IsSaving() const override { return saving; }
    bool HasControl(int id) const override { return id == 40011 || id == kIdEnableMoving; }
    void ExchangeInt(int, int&) override {}
    void ExchangeDouble(int, double&) override {}
    void ExchangeText(int id, std::string& value) override {
        if (id != 40011) return;
        if (saving) value = typed;
        else shown = value;
    }
    void ExchangeCheck(int, bool&) override {}
    void MarkInvalid(int, bool) override {}
    void EnableControl(int, bool) override {}
    void ShowControl(int, bool) override {}
    bool saving = false;
    std::string typed, shown;
};

TEST_F(ComponentLayoutTest, AValueChildBringsTheValueBox) {
    for (auto [mask, page] : {std::pair{0xFFu, kPageValueAndRotation}, {0x1u, kPageValueOnly}}) {
        auto c = FourWay(mask);
        auto* value = new CValue;
        c->AddChild(value);
        EXPECT_EQ(c->GetValueChild(), value);
        c->propertyPageId = 0;
        c->ChoosePropertyPage();
        EXPECT_EQ(c->propertyPageId, page);
        ValueBoxPage dx;
        c->DoPropertyExchange(dx);
        EXPECT_EQ(dx.shown, value->number.FormatMantissa());
        dx.saving = true;
        dx.typed = "3.3";
        c->DoPropertyExchange(dx);
        EXPECT_EQ(value->number.FormatMantissa(), "3.3");
    }
}

TEST_F(ComponentLayoutTest, PictorialSourceSwitchesToItsPictorialPictures) {
    CTestSource source;
    ASSERT_NE(source.GetVisual(), nullptr);
    CVisual* symbol = source.GetVisual();
    source.SetPictorial();
    EXPECT_TRUE(source.IsPictorial());
    EXPECT_EQ(source.GetVisual(), symbol->GetPictorial());
    EXPECT_EQ(source.GetLayer(), 4);
    source.AttachToCircuit(design.get());
    EXPECT_EQ(source.GetTerminalCount(), 2);
}

TEST_F(ComponentLayoutTest, BlockCopiesGetNoTerminals) {
    visual = std::make_unique<CVisual>(FourMarkPicture(), 24, 24, 1, 1, 1);
    CTestConductance c(visual.get());
    c.isBlockCopy = 1;
    c.AttachToCircuit(design.get());
    EXPECT_EQ(c.GetTerminalCount(), 0);
    EXPECT_EQ(c.bounds, CRect(0, 0, 24, 24));
    EXPECT_EQ(c.FindReferenceOffset(), CPoint(0, 0));
}

}  // namespace
