// Drawing of the parts built on the part base: the selection frame,
// component pictures in every orientation with their terminals, the
// destroyed forms, terminal leads, arrows and indicators, wires with their
// junction dots and cross-overs, the destroyed-part marker, erasing and the
// drag sprite. Pictures are drawn exactly, so the checks are pixel for
// pixel.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/circuit.h"
#include "core/component.h"
#include "core/explode.h"
#include "core/part_pictures.h"
#include "core/part_sprite.h"
#include "core/terminal.h"
#include "draw_test_util.h"
#include "graphics/window.h"
#include "support/core/net_fixtures.h"
#include "support/core/test_components.h"

using namespace draw_test;

namespace {

constexpr COLORREF kLeadGrey = RGB(192, 192, 192);
constexpr COLORREF kDotRed = RGB(220, 0, 0);

CVisual& Shared(int id) {
    CVisual* v = SharedPictures(id);
    EXPECT_NE(v, nullptr) << "picture set " << id;
    return *v;
}

// The pixels of a straight or 45-degree segment, both ends included.
Pixels SegmentPixels(CPoint a, CPoint b) {
    Pixels s;
    const int dx = (b.x > a.x) - (b.x < a.x), dy = (b.y > a.y) - (b.y < a.y);
    for (CPoint p = a;; p = CPoint(p.x + dx, p.y + dy)) {
        s.insert({p.x, p.y});
        if (p == b) break;
    }
    return s;
}

// The non-background pixels of a picture's frame placed at a point.
Pixels FramePixels(CVisual& v, int frame, int orientation, CPoint at) {
    Pixels s;
    const CVisualBitmap f = v.GetFrame(frame, orientation);
    const uint32_t key = f.At(0, 0);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (f.At(x, y) != key) s.insert({at.x + x, at.y + y});
    return s;
}

Pixels Union(Pixels a, const Pixels& b) {
    a.insert(b.begin(), b.end());
    return a;
}

class DrawParts : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        RegisterTestPictures();
        design = NewTestDesign();
    }
    void TearDown() override {
        design.reset();
        DrawTest::TearDown();
    }
    // A conductance attached to the design, its first far end at the point.
    std::unique_ptr<CTestConductance> Conductance(CPoint at) {
        auto c = std::make_unique<CTestConductance>();
        c->AttachToCircuit(design.get());
        MoveFirstFarEndTo(*c, at);
        return c;
    }
    std::unique_ptr<CCircuit> design;
};

// --- The part base ---

TEST_F(DrawParts, SelectionFrameIsAWhiteHatchOnBlackAroundTheBounds) {
    CPart other;
    struct Case {
        const char* name;
        int selected;
        int blockCopy;
        bool highlighted;
        CPart* viewedBlock;
        uint32_t flags;
        bool shown;
    };
    const Case cases[] = {
        {"selected", 1, 0, false, nullptr, 0, true},
        {"not selected", 0, 0, false, nullptr, 0, false},
        {"a selected panel copy", 1, 1, false, nullptr, 0, false},
        {"highlighted", 0, 0, true, nullptr, 0, true},
        {"highlighted, another block shown", 0, 0, true, &other, 0, false},
        {"block selection flag", 0, 0, false, nullptr, kDrawBlockSelection, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ctx().viewedBlock = c.viewedBlock;
        Canvas canvas(32, 24);
        CPart part;
        part.bounds = CRect(3, 5, 27, 19);
        part.selected = c.selected;
        part.isBlockCopy = c.blockCopy;
        if (c.highlighted) part.SetHighlight(&part);
        part.Draw(c.flags);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool border = part.bounds.PtInRect(CPoint(x, y)) &&
                                    (x == 3 || x == 26 || y == 5 || y == 18);
                const COLORREF expected =
                    c.shown && border ? (HatchPixel(HS_FDIAGONAL, x, y) ? kWhite : kBlack) : kWhite;
                ASSERT_EQ(canvas.At(x, y), expected) << "(" << x << ", " << y << ")";
            }
    }
    Ctx().viewedBlock = nullptr;
}

TEST_F(DrawParts, DivergingBeamCopiesItsPicture) {
    Canvas canvas(80, 48);
    CSpecial beam;
    beam.Draw(0);
    EXPECT_TRUE(ShowsFrame(canvas.image, beam.bounds.TopLeft(), Shared(kBeamPictureSet).GetFrame(0, 0)));
    EXPECT_EQ(beam.bounds.Size(), Shared(kBeamPictureSet).GetFrameSize(0));
}

// --- Components and their terminals ---

TEST_F(DrawParts, ComponentPictureAndLeadsMeetInEveryOrientation) {
    // The picture drawn at the bounds is the set's picture of the
    // orientation; each lead is drawn over its whole segment and meets the
    // picture's lead: the pixel inside the near end is painted too. While
    // editing, the free end carries the end dot.
    const CSize inwards[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    auto c = Conductance({100, 100});
    CVisual* v = c->GetVisual();
    ASSERT_NE(v, nullptr);
    for (int o = 0; o < 8; ++o) {
        SCOPED_TRACE("orientation " + std::to_string(o));
        c->ApplyRotation(o, c->orientation, 0, 0, {}, 0, 0);
        Canvas canvas(220, 220);
        c->Redraw(0);
        std::string where;
        EXPECT_TRUE(ShowsFrame(canvas.image, c->bounds.TopLeft(), v->GetFrame(0, o), &where)) << where;
        ASSERT_EQ(c->Terminals().size(), 2u);
        for (CTerminal* t : c->Terminals()) {
            const CPoint far = t->GetFarEnd(), near = t->GetNearEnd();
            Pixels dot;
            for (CPoint d : {CPoint(0, 0), CPoint(1, 0), CPoint(-1, 0), CPoint(0, 1), CPoint(0, -1)})
                dot.insert({far.x + d.x, far.y + d.y});
            for (auto [x, y] : dot) EXPECT_EQ(canvas.At(x, y), kDotRed) << "end dot";
            for (auto [x, y] : SegmentPixels(near, far))
                if (!dot.count({x, y})) {
                    EXPECT_EQ(canvas.At(x, y), kBlack) << "lead at (" << x << ", " << y << ")";
                }
            const CPoint in = near + inwards[t->orientation];
            EXPECT_EQ(canvas.At(in.x, in.y), kBlack) << "where the lead meets the picture";
        }
    }
}

TEST_F(DrawParts, DestroyedComponentsDrawFadedOrGrey) {
    // A destroyed symbol turns green to white and black to light grey, a
    // destroyed pictorial part becomes a grey silhouette; their leads are
    // light grey.
    struct Case {
        const char* name;
        bool pictorial;
        int recolour;
    };
    for (const Case& k : {Case{"symbol", false, 1}, Case{"picture", true, 2}}) {
        SCOPED_TRACE(k.name);
        auto c = std::make_unique<CTestSource>();
        if (k.pictorial) c->SetPictorial();
        c->AttachToCircuit(design.get());
        MoveFirstFarEndTo(*c, {60, 30});
        c->AddChild(new CExplode);  // a finished marker, as loading makes it
        ASSERT_TRUE(c->IsDestroyed());
        Canvas canvas(140, 140);
        c->Redraw(0);
        // A lead that covers its mark gives that pixel its own grey.
        Pixels leads;
        for (CTerminal* t : c->Terminals()) leads = Union(leads, SegmentPixels(t->GetNearEnd(), t->GetFarEnd()));
        std::string where;
        EXPECT_TRUE(ShowsFrame(canvas.image, c->bounds.TopLeft(), c->GetVisual()->GetFrame(0, 0, k.recolour), &where,
                               &leads))
            << where;
        for (CTerminal* t : c->Terminals()) {
            const CPoint mid((t->GetNearEnd().x + t->GetFarEnd().x) / 2, (t->GetNearEnd().y + t->GetFarEnd().y) / 2);
            EXPECT_EQ(canvas.At(mid.x, mid.y), kLeadGrey);
        }
    }
}

TEST_F(DrawParts, DisplayStatePicksTheFrameOnlyWhileAnimating) {
    // A two-frame strip: frame 0 with a black pixel at the left, frame 1 at
    // the right.
    CVisualBitmap strip(48, 16, kPictureWhite);
    strip.Set(8, 0, kPictureBlack);   // marks for two terminals on each frame
    strip.Set(8, 15, kPictureBlack);
    strip.Set(32, 0, kPictureBlack);
    strip.Set(32, 15, kPictureBlack);
    strip.Set(2, 7, kPictureBlack);
    strip.Set(45, 7, 0xFFFF0000u);
    CVisual visual(strip, 24, 16, 2, 0x1, 1);
    auto c = std::make_unique<CTestConductance>(&visual);
    c->AttachToCircuit(design.get());
    c->Offset(CSize(40, 40));
    struct Case {
        int state;
        uint32_t flags;
        int frame;
    };
    for (const Case& k : {Case{1, kAnimation, 1}, Case{1, 0, 0}, Case{0, kAnimation, 0}, Case{5, kAnimation, 0}}) {
        SCOPED_TRACE("state " + std::to_string(k.state) + " flags " + std::to_string(k.flags));
        c->displayState = static_cast<uint16_t>(k.state);
        Canvas canvas(120, 120);
        c->Draw(k.flags);
        EXPECT_TRUE(ShowsFrame(canvas.image, c->bounds.TopLeft(), visual.GetFrame(k.frame, 0)));
    }
}

TEST_F(DrawParts, SelectedComponentShowsItsFrameOverThePicture) {
    auto c = Conductance({60, 30});
    c->selected = 1;
    Canvas canvas(120, 120);
    c->Draw(0);
    const CRect& b = c->bounds;
    for (int x = b.left; x < b.right; ++x)
        EXPECT_EQ(canvas.At(x, b.top), HatchPixel(HS_FDIAGONAL, x, b.top) ? kWhite : kBlack);
    // Inside the frame the picture is untouched.
    const CVisualBitmap f = c->GetVisual()->GetFrame(0, 0);
    EXPECT_EQ(canvas.At(b.left + 8, b.top + 20), FrameColour(f, 8, 20));
}

TEST_F(DrawParts, ErasingAComponentClearsItsPictureAndLeads) {
    auto c = Conductance({60, 30});
    Canvas canvas(120, 120);
    c->Redraw(0);
    EXPECT_FALSE(canvas.NotWhite().empty());
    c->Erase();
    // Only the end dots reach beyond the segments.
    Pixels left = canvas.NotWhite();
    for (CTerminal* t : c->Terminals()) {
        const CPoint far = t->GetFarEnd();
        for (CPoint d : {CPoint(1, 0), CPoint(-1, 0), CPoint(0, 1), CPoint(0, -1)}) left.erase({far.x + d.x, far.y + d.y});
    }
    EXPECT_TRUE(left.empty());
}

// --- Terminals ---

struct TerminalCase {
    int side;
    int kind;
};

class DrawTerminals : public DrawParts, public ::testing::WithParamInterface<TerminalCase> {};

TEST_P(DrawTerminals, LeadCoversTheSegmentAndTheEndDotMarksTheFreeEndWhileEditing) {
    const TerminalCase k = GetParam();
    std::unique_ptr<CTerminal> t(CTerminal::CreateAt(k.side, {80, 80}, 1, k.kind, 0));
    const Pixels lead = SegmentPixels(t->GetNearEnd(), t->GetFarEnd());
    ASSERT_EQ(static_cast<int>(lead.size()), CTerminal::LengthOfKind(k.kind) + 1);
    const CPoint far = t->GetFarEnd();
    {
        Canvas canvas(160, 160);
        t->Draw(0);
        Pixels dot;
        for (CPoint d : {CPoint(0, 0), CPoint(1, 0), CPoint(-1, 0), CPoint(0, 1), CPoint(0, -1)})
            dot.insert({far.x + d.x, far.y + d.y});
        EXPECT_EQ(canvas.NotWhite(), Union(lead, dot));
        for (auto [x, y] : dot) EXPECT_EQ(canvas.At(x, y), kDotRed);
        for (auto [x, y] : lead)
            if (!dot.count({x, y})) {
                EXPECT_EQ(canvas.At(x, y), kBlack);
            }
    }
    // After a run: the lead alone (no arrow without the option, no
    // indicator without a level).
    t->direction = kDirectionNone;
    {
        Canvas canvas(160, 160);
        t->Draw(0);
        EXPECT_EQ(canvas.NotWhite(), lead);
    }
    // A destroyed owner greys the lead.
    t->ownerDestroyed = 1;
    {
        Canvas canvas(160, 160);
        t->Draw(0);
        EXPECT_EQ(canvas.NotWhite(), lead);
        for (auto [x, y] : lead) EXPECT_EQ(canvas.At(x, y), kLeadGrey);
    }
}

INSTANTIATE_TEST_SUITE_P(SidesAndKinds, DrawTerminals,
                         ::testing::Values(TerminalCase{0, 0}, TerminalCase{1, 0}, TerminalCase{2, 0},
                                           TerminalCase{3, 0}, TerminalCase{1, 3}, TerminalCase{2, 3},
                                           TerminalCase{3, 4}, TerminalCase{0, 4}, TerminalCase{1, 5},
                                           TerminalCase{2, 5}),
                         [](const ::testing::TestParamInfo<TerminalCase>& info) {
                             return "Side" + std::to_string(info.param.side) + "Kind" +
                                    std::to_string(info.param.kind);
                         });

// The red head of a current arrow whose picture's top-left corner is at
// `at`: three columns deep, pointing along +x (direction 1) or -x (2);
// turned a quarter clockwise for the top and bottom sides.
Pixels ArrowHead(CPoint at, int direction, bool vertical) {
    Pixels s;
    const int tip = direction == 1 ? 5 : 1, step = direction == 1 ? 1 : -1;
    for (int i = 0; i < 3; ++i)
        for (int r = 2 - i; r <= 2 + i; ++r) {
            const int x = tip - step * i;
            if (vertical) s.insert({at.x + 4 - r, at.y + x});  // (x, r) turned clockwise in a 7 x 5 frame
            else s.insert({at.x + x, at.y + r});
        }
    return s;
}

TEST_F(DrawParts, CurrentArrowsPointAlongTheLeadWithTheOption) {
    struct Case {
        int side;
        int kind;
        uint32_t flags;
        int direction;
        CPoint arrowAt;  // relative to the segment's top-left
        bool drawn;
    };
    const Case cases[] = {
        {1, 0, kCurrentArrows, 1, {4, -2}, true},  {1, 0, kCurrentArrows, 2, {4, -2}, true},
        {3, 0, kCurrentArrows, 1, {12, -2}, true}, {2, 0, kCurrentArrows, 1, {-2, 5}, true},
        {0, 0, kCurrentArrows, 2, {-2, 12}, true}, {1, 0, 0, 1, {4, -2}, false},
        {1, 3, 0, 1, {4, -2}, true},               {3, 3, 0, 2, {4, -2}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("side " + std::to_string(k.side) + " kind " + std::to_string(k.kind) + " direction " +
                     std::to_string(k.direction));
        std::unique_ptr<CTerminal> t(CTerminal::CreateAt(k.side, {80, 80}, 1, k.kind, 0));
        t->direction = k.direction;
        Canvas canvas(160, 160);
        t->Draw(k.flags);
        const Pixels lead = SegmentPixels(t->GetNearEnd(), t->GetFarEnd());
        Pixels red;
        for (auto p : canvas.NotWhite())
            if (canvas.At(p.first, p.second) == kDotRed) red.insert(p);
        if (!k.drawn) {
            EXPECT_TRUE(red.empty());
            EXPECT_EQ(canvas.NotWhite(), lead);
            continue;
        }
        const CPoint at(t->bounds.left + k.arrowAt.x, t->bounds.top + k.arrowAt.y);
        const Pixels head = ArrowHead(at, k.direction, k.side == 0 || k.side == 2);
        EXPECT_EQ(red, head);
        // The arrow's picture carries the lead under it: nothing but lead and
        // head is painted.
        EXPECT_EQ(canvas.NotWhite(), Union(lead, head));
    }
}

TEST_F(DrawParts, VoltageBarsGrowAndShrinkFromTheLead) {
    // A left terminal: its click area is 17 high, centred on the lead; the
    // bar is 4 wide at the area's left edge, up from the lead for positive
    // values, down for negative ones.
    std::unique_ptr<CTerminal> t(CTerminal::CreateAt(3, {80, 80}, 1, 0, 0));
    t->direction = kDirectionNone;
    const CPoint p = t->GetClickArea()->bounds.TopLeft();
    ASSERT_EQ(p.y + 8, t->bounds.top);
    CVisual& bars = Shared(kIndicatorPictureSet);
    const COLORREF positive = FrameColour(bars.GetFrame(kMarkerPositive, 0), 0, 0);
    const COLORREF negative = FrameColour(bars.GetFrame(kMarkerNegative, 0), 0, 0);
    Canvas canvas(160, 160);
    auto column = [&](int y) { return canvas.At(p.x, y); };
    struct Step {
        int code;
        int level;
        int previousCode;
        int previousLevel;
        int up;    // rows painted above the lead
        int down;  // rows painted below it
    };
    const Step steps[] = {
        {kMarkerPositive, 5, kMarkerPlain, 0, 5, 0},
        {kMarkerPositive, 7, kMarkerPositive, 5, 7, 0},
        {kMarkerPositive, 2, kMarkerPositive, 7, 2, 0},   // shrinking clears what is left over
        {kMarkerNegative, 3, kMarkerPositive, 2, 0, 3},   // a new colour clears the box
        {kMarkerNegative, 0, kMarkerNegative, 3, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("level " + std::to_string(s.level));
        t->markerCode = s.code;
        t->level = static_cast<uint16_t>(s.level);
        t->DrawIndicator(s.previousCode, s.previousLevel, kBarVoltmeters);
        const int lead = t->bounds.top;
        for (int r = 1; r <= 8; ++r) {
            EXPECT_EQ(column(lead - r), r <= s.up ? positive : kWhite) << "above, row " << r;
            EXPECT_EQ(column(lead + r), r <= s.down ? negative : kWhite) << "below, row " << r;
            EXPECT_EQ(canvas.At(p.x + 3, lead - r), column(lead - r));
            EXPECT_EQ(canvas.At(p.x + 4, lead - r), kWhite);
        }
    }
}

TEST_F(DrawParts, LogicLevelsAndFixedMarkersShowTheirPictures) {
    std::unique_ptr<CTerminal> t(CTerminal::CreateAt(1, {80, 80}, 1, 0, 0));
    t->direction = kDirectionNone;
    CVisual& pictures = Shared(kIndicatorPictureSet);
    const CPoint p = t->GetClickArea()->bounds.TopLeft() + CSize(8, 0);
    struct Case {
        int code;
        int logic;
        uint32_t flags;
        int frame;  // -1: nothing
    };
    for (const Case& k : {Case{kMarkerPositive, kLogicHigh, kLogicSignals, kLogicHigh},
                          Case{kMarkerNegative, kLogicLow, kLogicSignals, kLogicLow},
                          Case{kMarkerFixedPicture, kLogicLow, 0, kMarkerFixedPicture},
                          Case{kMarkerNone, kLogicHigh, kLogicSignals, -1},
                          Case{kMarkerPositive, kLogicHigh, 0, -1}}) {
        SCOPED_TRACE("code " + std::to_string(k.code));
        t->markerCode = k.code;
        t->logicLevel = k.logic;
        Canvas canvas(160, 160);
        t->DrawIndicator(kMarkerPlain, 0, k.flags);
        if (k.frame < 0) EXPECT_TRUE(canvas.NotWhite().empty());
        else EXPECT_TRUE(ShowsFrame(canvas.image, p, pictures.GetFrame(k.frame, 0)));
    }
}

// --- Wires ---

TEST_F(DrawParts, WiresAreLinesFromEndToEnd) {
    struct Case {
        const char* name;
        CPoint a, b;
        int kind;
    };
    const Case cases[] = {
        {"horizontal", {10, 20}, {50, 20}, 0},
        {"vertical", {30, 5}, {30, 45}, 0},
        {"drawn backwards", {50, 20}, {10, 20}, 0},
        {"one point", {30, 30}, {30, 30}, 0},
        {"rising rotation link", {10, 50}, {40, 20}, 1},
        {"vertical rotation link", {20, 50}, {20, 10}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CWire* w = AddTestWire(*design, k.a, k.b, 1, k.kind);
        Canvas canvas(64, 64);
        w->Draw(0);
        EXPECT_EQ(canvas.NotWhite(), SegmentPixels(k.a, k.b));
        for (auto [x, y] : canvas.NotWhite()) EXPECT_EQ(canvas.At(x, y), kBlack);
    }
}

TEST_F(DrawParts, LinearLinksAreDotted) {
    CWire* w = AddTestWire(*design, {10, 50}, {40, 20}, 1, kWireLinear);
    ASSERT_EQ(w->orientation, kWireRising);
    Canvas canvas(64, 64);
    w->Draw(0);
    const Pixels line = SegmentPixels({10, 50}, {40, 20});
    const Pixels drawn = canvas.NotWhite();
    for (auto p : drawn) EXPECT_TRUE(line.count(p));
    EXPECT_LT(drawn.size(), line.size());
    EXPECT_GT(drawn.size(), line.size() / 3);
    EXPECT_TRUE(drawn.count({10, 50}));
    EXPECT_TRUE(drawn.count({40, 20}));
}

TEST_F(DrawParts, JunctionDotIsDrawnOverTheWiresWithoutCuttingThem) {
    CWire* across = AddTestWire(*design, {10, 30}, {50, 30}, 1);
    CWire* down = AddTestWire(*design, {30, 10}, {30, 50}, 1);
    CVisual& dot = Shared(kJunctionPictureSet);
    Canvas canvas(64, 64);
    down->Draw(0);
    across->SetEndMark(1, {30, 30});  // draws the segment with its dot
    const Pixels lines = Union(SegmentPixels({10, 30}, {50, 30}), SegmentPixels({30, 10}, {30, 50}));
    const Pixels disc = FramePixels(dot, 0, 0, {27, 27});
    EXPECT_EQ(canvas.NotWhite(), Union(lines, disc));
    for (auto [x, y] : canvas.NotWhite()) EXPECT_EQ(canvas.At(x, y), kBlack);
    // Taking the mark away clears the dot and draws the segment again.
    across->SetEndMark(0, {30, 30});
    for (auto [x, y] : disc)
        if (!lines.count({x, y})) {
            EXPECT_EQ(canvas.At(x, y), kWhite);
        }
    for (auto p : SegmentPixels({10, 30}, {50, 30})) EXPECT_EQ(canvas.At(p.first, p.second), kBlack);
}

TEST_F(DrawParts, CrossOverShowsTheHopWhicheverWireIsDrawnLast) {
    CWire* down = AddTestWire(*design, {30, 10}, {30, 50}, 1);
    CWire* across = AddTestWire(*design, {10, 30}, {50, 30}, 2);
    auto* marker = new CCrossOver(30, 30, down, across);
    ASSERT_EQ(marker->style, 0);
    CVisual& hop = Shared(kCrossOverPictureSet);
    const CRect box(CPoint(29, 26), hop.GetFrameSize(0));
    for (bool downFirst : {true, false}) {
        SCOPED_TRACE(downFirst ? "vertical first" : "horizontal first");
        Canvas canvas(64, 64);
        (downFirst ? down : across)->Redraw(0);
        (downFirst ? across : down)->Redraw(0);
        EXPECT_TRUE(ShowsFrame(canvas.image, box.TopLeft(), hop.GetFrame(0, 0)));
        // Outside the marker the wires run straight.
        const Pixels lines = Union(SegmentPixels({10, 30}, {50, 30}), SegmentPixels({30, 10}, {30, 50}));
        for (auto p : lines)
            if (!box.PtInRect(CPoint(p.first, p.second))) {
                EXPECT_EQ(canvas.At(p.first, p.second), kBlack);
            }
    }
    // A hidden marker leaves the plain crossing.
    marker->style = CCrossOver::kHidden;
    marker->GetPartner()->style = CCrossOver::kHidden;
    Canvas canvas(64, 64);
    down->Redraw(0);
    across->Redraw(0);
    EXPECT_EQ(canvas.NotWhite(), Union(SegmentPixels({10, 30}, {50, 30}), SegmentPixels({30, 10}, {30, 50})));
}

// --- The destroyed-part marker ---

TEST_F(DrawParts, ExplosionPlaysItsFramesOverTheDestroyedPart) {
    auto c = Conductance({100, 60});
    auto* marker = new CExplode(nullptr, c->bounds, 12.5, 9, 10, 'V');
    c->AddChild(marker);
    CVisual& burst = Shared(kExplosionPictureSet);
    const CRect area = marker->ClickAreaRect();
    ASSERT_EQ(area.Size(), burst.GetFrameSize(0));
    // What the part looks like without the burst.
    marker->frameCounter = 0;
    CBitmap plain;
    {
        Canvas canvas(200, 200);
        c->Redraw(0);
        plain = canvas.image.Clone();
    }
    marker->frameCounter = 9;
    marker->Animate(0);  // makes the click area the burst is drawn at
    const int expectedFrames[] = {-1, -1, 1, 2, 3, 4, 3, 2, 1, 0};  // by counter 0-9
    for (int counter = 9; counter >= 0; --counter) {
        SCOPED_TRACE("counter " + std::to_string(counter));
        marker->frameCounter = static_cast<uint16_t>(counter);
        Canvas canvas(200, 200);
        c->Redraw(0);
        const int frame = expectedFrames[counter];
        if (frame < 0) {
            EXPECT_TRUE(canvas.image.PixelsEqual(plain));
            continue;
        }
        // The burst is transparent where its picture has its background.
        const CVisualBitmap f = burst.GetFrame(frame, 0);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const COLORREF under = plain.GetPixel(area.left + x, area.top + y);
                const COLORREF expected = f.At(x, y) == f.At(0, 0) ? under : FrameColour(f, x, y);
                ASSERT_EQ(canvas.At(area.left + x, area.top + y), expected) << x << ", " << y;
            }
    }
}

// --- The drag sprite ---

TEST_F(DrawParts, DragSpriteMovesThePartOverTheViewAndPutsTheViewBack) {
    CImageWindow view(160, 160);
    // A busy background, so that a transparent pixel that is not shows.
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x) view.Image().SetPixel(x, y, ((x / 4 + y / 4) % 2) ? RGB(30, 160, 220) : RGB(240, 200, 40));
    const CBitmap background = view.Image().Clone();
    auto c = Conductance({40, 40});
    const CRect start = c->bounds;
    {
        CDisplay scope(&view);
        auto sprite = std::make_unique<CAnimatedPartSprite>(c.get(), 0);
        EXPECT_TRUE(view.Image().PixelsEqual(background));  // nothing drawn before the first move
        sprite->MoveTo({40, 40});
        sprite->MoveTo({52, 47});
        EXPECT_EQ(c->bounds, CRect(start.left + 12, start.top + 7, start.right + 12, start.bottom + 7));
        const CVisualBitmap f = c->GetVisual()->GetFrame(0, 0);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const int vx = c->bounds.left + x, vy = c->bounds.top + y;
                const COLORREF expected =
                    f.At(x, y) == kPictureWhite ? background.GetPixel(vx, vy) : FrameColour(f, x, y);
                ASSERT_EQ(view.Image().GetPixel(vx, vy), expected) << x << ", " << y;
            }
        // Where the part was, the view shows its background again.
        for (int y = start.top; y < start.bottom; ++y)
            for (int x = start.left; x < start.right; ++x)
                if (!c->bounds.PtInRect(CPoint(x, y))) {
                    ASSERT_EQ(view.Image().GetPixel(x, y), background.GetPixel(x, y)) << x << ", " << y;
                }
        sprite.reset();
        EXPECT_TRUE(view.Image().PixelsEqual(background));
    }
    EXPECT_EQ(view.OutstandingDCs(), 0);
}

}  // namespace
