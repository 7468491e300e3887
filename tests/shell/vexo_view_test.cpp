// The design view without a display: page centring, scroll sizes, keys and
// the wheel; run control through the view's timer; pointer requests and
// the hover state; the selection holder.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/vexo_doc.h"
#include "components/electronic/ctrl_block.h"
#include "core/circuit_size_manager.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/view_frame_link.h"
#include "core/wire.h"
#include "graphics/drawing_context.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "instruments/sound_output.h"
#include "shell/scope_link.h"
#include "shell/view_context.h"
#include "shell/vexo_view.h"
#include "support/core/net_fixtures.h"
#include "support/core/step_hosts.h"
#include "support/core/test_components.h"
#include "support/shell/recording_view_window.h"

namespace {

class VexoViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        ResetViewContext();
        RegisterTestPictures();
        ASSERT_TRUE(doc.OnNewDocument());
    }
    void TearDown() override {
        views.clear();
        ResetViewContext();
        ResetCoreContext();
    }
    CCircuit* Design() { return doc.GetDesign(); }
    CVexoView& NewView(RecordingViewWindow& window) {
        views.push_back(std::make_unique<CVexoView>(&window));
        CVexoView& v = *views.back();
        v.SetDocument(&doc);
        v.OnUpdate(1);
        return v;
    }
    CTestConductance* AddPart(CPoint at) {
        auto* part = new CTestConductance;
        part->AttachToCircuit(Design());
        part->Offset(CSize(at.x - part->bounds.left, at.y - part->bounds.top));
        Design()->AddChild(part);
        return part;
    }
    void SetPage(int width, int height) { Design()->SetExtent(CRect(0, 0, width, height)); }
    // An 800 x 600 view of a 1600 x 1200 page, scrolled to the origin.
    CVexoView& NewScrollableView(RecordingViewWindow& window) {
        CVexoView& view = NewView(window);
        SetPage(1600, 1200);
        view.UpdateScrollSizes(false);
        view.ScrollToPosition(CPoint(0, 0));
        return view;
    }

    // Windows outlive the views on them.
    RecordingViewWindow& NewWindow(CSize size = CSize(800, 600)) {
        windows.push_back(std::make_unique<RecordingViewWindow>(size));
        return *windows.back();
    }

    ScriptedUiService ui;
    ManualClock clock;
    FakeStepHost host;
    ServiceScope scope{&ui, &clock, &host};
    CVexoDoc doc;
    std::vector<std::unique_ptr<RecordingViewWindow>> windows;
    std::vector<std::unique_ptr<CVexoView>> views;
};

TEST_F(VexoViewTest, CentringMovesThePartsByWholeGridSteps) {
    struct Case {
        const char* what;
        int client, page, grid;
        bool zoom;
        int origin;
    };
    const Case cases[] = {
        {"grid 10", 2000, 1600, 10, false, 200},
        {"halves round up", 2010, 1600, 10, false, 210},
        {"snapped to the nearest step", 2010, 1600, 20, false, 200},
        {"grid 0 does not snap", 2010, 1600, 0, false, 205},
        {"zoom 2 halves the margin", 2000, 800, 10, true, 100},
        {"a smaller window puts the page at the origin", 1000, 1600, 10, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        RecordingViewWindow& window = NewWindow(CSize(c.client, 1000));
        CVexoView& view = NewView(window);
        Design()->gridSize = static_cast<uint16_t>(c.grid);
        if (c.zoom) Design()->ToggleFlags(kZoomTwice);
        Design()->SetExtent(CRect(30, 0, 30 + c.page, 1600));
        CTestConductance* part = AddPart(CPoint(400, 400));
        const CRect page = view.CentrePage();
        EXPECT_EQ(page.left, c.origin);
        EXPECT_EQ(page.Width(), c.page);
        EXPECT_EQ(Design()->GetExtent(), page);
        EXPECT_EQ(part->bounds.left, 400 + c.origin - 30);
        EXPECT_EQ(part->bounds.top, 400);  // the height fits neither way
        views.clear();
    }
}

// A file may hold parts above, left, right or below its page: centring
// moves them (in whole grid steps) where the view can reach them, and the
// scroll range covers them, zoomed or not.
TEST_F(VexoViewTest, PartsOffThePageAreWithinTheScrollRange) {
    struct Case {
        const char* what;
        CSize client;
        bool zoom;
    };
    const Case cases[] = {
        {"a small window", CSize(800, 600), false},
        {"a window wider than the page", CSize(2400, 700), false},
        {"zoom 2", CSize(800, 600), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        RecordingViewWindow& window = NewWindow(c.client);
        CVexoView& view = NewView(window);
        Design()->gridSize = 16;
        SetPage(1600, 1200);
        if (c.zoom) Design()->ToggleFlags(kZoomTwice);
        const std::vector<CTestConductance*> parts = {AddPart(CPoint(-205, -90)), AddPart(CPoint(400, 300)),
                                                      AddPart(CPoint(1750, 1330))};
        const CPoint inner = parts[1]->bounds.TopLeft();
        view.CentrePage();
        view.UpdateScrollSizes(true);
        const int z = c.zoom ? 2 : 1;
        const CSize total = view.ScrollState().totalDev;
        for (CTestConductance* part : parts) {
            EXPECT_GE(part->bounds.left, 0);
            EXPECT_GE(part->bounds.top, 0);
            EXPECT_LE(part->bounds.right * z, total.cx);
            EXPECT_LE(part->bounds.bottom * z, total.cy);
            // Scrolled to, the part is in the window.
            view.ScrollToPosition(CPoint(part->bounds.left * z, part->bounds.top * z));
            CRect seen;
            seen.IntersectRect(view.GetVisibleRect(), CRect(part->bounds.left * z, part->bounds.top * z,
                                                           part->bounds.right * z, part->bounds.bottom * z));
            EXPECT_EQ(seen.Width(), part->bounds.Width() * z);
        }
        // Whole grid steps: the parts keep their places on the grid.
        EXPECT_EQ((parts[1]->bounds.left - inner.x) % 16, 0);
        EXPECT_EQ((parts[1]->bounds.top - inner.y) % 16, 0);
        // The page itself stays its size.
        EXPECT_EQ(Design()->GetExtent().Size(), CSize(1600, 1200));
        views.clear();
    }
}

TEST_F(VexoViewTest, TheFirstScrollShowsTheParts) {
    struct Case {
        const char* what;
        CSize client;
        bool zoom;
        bool parts;
        CPoint expected;
    };
    const Case cases[] = {
        {"parts 50 pixels in", CSize(800, 600), false, true, CPoint(50, 50)},
        {"zoom 2: 25 pixels in", CSize(800, 600), true, true, CPoint(25, 25)},
        {"an empty design", CSize(800, 600), false, false, CPoint(300, 200)},
        {"an empty design at zoom 2", CSize(800, 600), true, false, CPoint(600, 400)},
        {"a page that fits", CSize(2000, 1500), false, false, CPoint(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        RecordingViewWindow& window = NewWindow(c.client);
        CVexoView& view = NewView(window);
        SetPage(1600, 1200);
        if (c.zoom) Design()->ToggleFlags(kZoomTwice);
        if (c.parts) AddPart(CPoint(400, 300));
        view.UpdateScrollSizes(true);
        const int z = c.zoom ? 2 : 1;
        EXPECT_EQ(view.ScrollState().totalDev, CSize(1600 * z, 1200 * z));
        CPoint expected = c.expected;
        if (c.parts) {
            // The parts' top-left corner lands that far in from the
            // window's (the expected point holds the distance).
            const CRect content = Design()->GetContentRect(false);
            ASSERT_FALSE(content.IsRectEmpty());
            expected = CPoint(content.left * z - c.expected.x, content.top * z - c.expected.y);
        }
        EXPECT_EQ(view.GetScrollPosition(), expected);
        EXPECT_EQ(window.bars[kBarVertical].pos, expected.y);
        views.clear();
    }
}

TEST_F(VexoViewTest, KeysScrollByTheirCodes) {
    RecordingViewWindow& window = NewWindow(CSize(800, 600));
    CVexoView& view = NewView(window);
    SetPage(1600, 1200);
    view.SetScrollSizes(kMapText, CSize(1600, 1200), CSize(300, 200), CSize(10, 20));
    struct Case {
        int key;
        CPoint from, to;
    };
    const Case cases[] = {
        {kKeyPageUp, {100, 500}, {100, 300}},      // vertical only
        {kKeyPageDown, {100, 500}, {100, 600}},    // clamped to the limit
        {kKeyHome, {100, 500}, {0, 0}},
        {kKeyEnd, {100, 100}, {800, 600}},
        {kKeyLeft, {100, 100}, {90, 100}},
        {kKeyRight, {100, 100}, {110, 100}},
        {kKeyUp, {100, 100}, {100, 80}},
        {kKeyDown, {100, 100}, {100, 120}},
        {0x41, {100, 100}, {100, 100}},  // not a scrolling key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        view.ScrollToPosition(c.from);
        ASSERT_EQ(view.GetScrollPosition(), c.from);
        view.OnKeyDown(c.key);
        EXPECT_EQ(view.GetScrollPosition(), c.to);
    }
}

TEST_F(VexoViewTest, TheWheelScrollsThreeLinesAtMostAPage) {
    RecordingViewWindow& window = NewWindow(CSize(800, 600));
    CVexoView& view = NewView(window);
    SetPage(1600, 1200);
    view.SetScrollSizes(kMapText, CSize(1600, 1200), CSize(300, 200), CSize(10, 10));
    struct Case {
        const char* what;
        unsigned flags;
        int delta;
        CPoint to;
    };
    const Case cases[] = {
        {"a notch down", 0, -120, {100, 130}},
        {"a notch up", 0, 120, {100, 70}},
        {"two notches", 0, -240, {100, 160}},
        {"Ctrl: pages, never more than one", kWheelControl, -120, {100, 300}},
        {"Shift: horizontal", kWheelShift, -120, {130, 100}},
        {"Ctrl and Shift", kWheelControl | kWheelShift, 120, {0, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.ScrollToPosition(CPoint(100, 100));
        EXPECT_TRUE(view.OnMouseWheel(c.flags, c.delta, CPoint(0, 0)));
        EXPECT_EQ(view.GetScrollPosition(), c.to);
    }
    // At the top a turn upwards changes nothing.
    view.ScrollToPosition(CPoint(0, 0));
    EXPECT_FALSE(view.OnMouseWheel(0, 120, CPoint(0, 0)));
    // Without bars (the page fits) the wheel does nothing.
    RecordingViewWindow& wide = NewWindow(CSize(3000, 3000));
    CVexoView& big = NewView(wide);
    big.UpdateScrollSizes(false);
    EXPECT_FALSE(wide.bars[kBarVertical].shown);
    EXPECT_FALSE(big.OnMouseWheel(0, -120, CPoint(0, 0)));
}

TEST_F(VexoViewTest, ZoomScalesInvalidationAndTheDrawingContext) {
    RecordingViewWindow& window = NewWindow(CSize(800, 600));
    CVexoView& view = NewView(window);
    SetPage(1600, 1200);
    view.UpdateScrollSizes(false);
    view.ScrollToPosition(CPoint(10, 20));
    EXPECT_EQ(view.GetZoomScale(), (std::pair<int, int>{1, 1}));
    view.InvalidateLogicalRect(CRect(100, 100, 150, 130), false);
    EXPECT_EQ(window.invalidated.back(), CRect(90, 80, 140, 110));
    Design()->ToggleFlags(kZoomTwice);
    EXPECT_EQ(view.GetZoomFactor(), 2.0f);
    EXPECT_EQ(view.GetZoomScale(), (std::pair<int, int>{1, 2}));
    view.InvalidateLogicalRect(CRect(100, 100, 150, 130), true);
    EXPECT_EQ(window.invalidated.back(), CRect(190, 180, 290, 240));
    EXPECT_TRUE(window.lastEraseFlag);
    CDC* dc = view.GetDC();
    ASSERT_NE(dc, nullptr);
    view.OnPrepareDC(dc);
    EXPECT_EQ(GetDrawingContext().zoomFlag, 1);
    EXPECT_EQ(dc->LPtoDP(CPoint(100, 100)), CPoint(190, 180));
    view.ReleaseDC(dc);
    // Without a design the view has no zoom.
    CVexoView lone(&window);
    EXPECT_EQ(lone.GetZoomFactor(), 1.0f);
    EXPECT_EQ(lone.CentrePage(), CRect(0, 0, 10000, 10000));
    GetDrawingContext().zoomFlag = 0;
}

// --- Run control ---

TEST_F(VexoViewTest, TheActiveViewsTimerFollowsTheSampleRate) {
    struct Case {
        double rate;
        bool slow;
        int period;  // 0: idle stepping
    };
    const Case cases[] = {{5, false, 200}, {20, false, 50}, {20.01, false, 50}, {20.02, false, 0}, {100, true, 200}, {2, false, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        SetUp();
        RecordingViewWindow& window = NewWindow();
        CVexoView& view = NewView(window);
        Design()->sampleRate = c.rate;
        Design()->SetSlowMotion(c.slow ? 1 : 0);
        view.OnActivateView(true, &view, nullptr);
        ASSERT_EQ(ViewCtx().activeView, &view);
        if (c.period) {
            ASSERT_EQ(window.timers.count(kStepTimerId), 1u);
            EXPECT_EQ(window.timers[kStepTimerId], c.period);
            EXPECT_FALSE(Design()->WantsIdleSteps());
        } else {
            EXPECT_EQ(window.timers.count(kStepTimerId), 0u);
            EXPECT_TRUE(Design()->WantsIdleSteps());
        }
        view.OnDestroy();
        EXPECT_EQ(window.timers.count(kStepTimerId), 0u);
        EXPECT_EQ(ViewCtx().activeView, nullptr);
        views.clear();
    }
}

TEST_F(VexoViewTest, ActivationStopsTheOldDesignAndStartsTheNew) {
    RecordingViewWindow& wa = NewWindow();
    RecordingViewWindow& wb = NewWindow();
    CVexoView& a = NewView(wa);
    CVexoDoc other;
    ASSERT_TRUE(other.OnNewDocument());
    views.push_back(std::make_unique<CVexoView>(&wb));
    CVexoView& b = *views.back();
    b.SetDocument(&other);
    b.OnUpdate(1);
    a.OnActivateView(true, &a, nullptr);
    EXPECT_EQ(wa.timers.count(kStepTimerId), 1u);
    // Activating the active view again neither stops nor starts it.
    const std::vector<std::string> before = wa.events;
    a.OnActivateView(true, &a, &a);
    EXPECT_EQ(wa.events, before);
    b.OnActivateView(true, &b, &a);
    EXPECT_EQ(ViewCtx().activeView, &b);
    EXPECT_EQ(wa.timers.count(kStepTimerId), 0u);
    EXPECT_EQ(wb.timers.count(kStepTimerId), 1u);
    EXPECT_EQ(GetActiveScope(), nullptr);
    EXPECT_EQ(&Host(), &b.GetStepHost());
    // The views close before the other document does.
    views.clear();
    EXPECT_EQ(&Host(), &host);
}

TEST_F(VexoViewTest, TimerTicksAndIdlePasses) {
    RecordingViewWindow& window = NewWindow();
    RecordingViewWindow& otherWindow = NewWindow();
    CVexoView& view = NewView(window);
    CTestConductance* part = AddPart(CPoint(200, 200));
    Design()->ChooseReferenceNode();
    view.OnActivateView(true, &view, nullptr);
    const int stamps = part->stamps;
    view.OnTimer(2);  // not the step timer
    EXPECT_EQ(part->stamps, stamps);
    view.OnTimer(kStepTimerId);
    EXPECT_GT(part->stamps, stamps);

    // A release during a hold is replayed by the next pass after it.
    view.SetPendingButtonUp();
    Design()->explosionHold = 1;
    view.IdleStep(1);
    EXPECT_EQ(view.ButtonUpsReplayed(), 0);
    EXPECT_TRUE(view.HasPendingButtonUp());
    Design()->explosionHold = 0;
    view.IdleStep(1);
    EXPECT_EQ(view.ButtonUpsReplayed(), 1);
    EXPECT_FALSE(view.HasPendingButtonUp());

    // Idle passes: every fourth sets the bubble pass when bubbles and
    // animation are on (a tool keeps it pending for the check).
    Design()->SetStoredFlags(Design()->GetStoredFlags() | kInformationBubbles | kAnimation);
    view.SetToolMode(1);
    view.IdleStep(5);
    EXPECT_FALSE(view.IsBubblePending());
    view.IdleStep(4);
    EXPECT_TRUE(view.IsBubblePending());

    // Further idle passes are wanted only while the design steps on them
    // and the main frame is active: a design on its timer, the bubbles or
    // a view that is not active want none (the program would spin).
    view.SetToolMode(0);
    EXPECT_FALSE(Design()->WantsIdleSteps());
    EXPECT_FALSE(view.IdleStep(1)) << "a design on its timer";
    CVexoView& inactive = NewView(otherWindow);
    for (uint32_t bubbles : {0u, uint32_t{kInformationBubbles}}) {
        Design()->SetStoredFlags((Design()->GetStoredFlags() & ~uint32_t{kInformationBubbles}) | bubbles);
        EXPECT_FALSE(inactive.IdleStep(1));
        EXPECT_FALSE(view.IdleStep(1));
    }
    Design()->sampleRate = 1000;  // faster than the timer: idle stepping
    Design()->RunControl(CCircuit::kRunStop);
    Design()->RunControl(CCircuit::kRunStart);
    ASSERT_TRUE(Design()->WantsIdleSteps());
    EXPECT_TRUE(view.IdleStep(1));
    window.mainFrameActive = false;
    EXPECT_FALSE(view.IdleStep(1));
}

// --- Pointer and hover ---

TEST_F(VexoViewTest, CursorRequestsByPriority) {
    RecordingViewWindow& window = NewWindow();
    CVexoView& view = NewView(window);
    struct Step {
        bool request;  // else a release
        int code, priority;
        int expectCode, expectPriority;
    };
    const Step steps[] = {
        {true, 5, 1, 5, 1},   {true, 6, 0, 5, 1},  // lower: ignored
        {true, 7, 1, 7, 1},                        // equal: replaces
        {false, 0, 0, 7, 1},                       // lower release: kept
        {true, 9, 2, 9, 2},   {false, 0, 2, 0, 0},
    };
    for (const Step& s : steps) {
        if (s.request) view.RequestCursor(s.code, s.priority);
        else view.ReleaseCursorRequest(s.priority);
        EXPECT_EQ(view.CursorRequestCode(), s.expectCode);
        EXPECT_EQ(view.CursorRequestPriority(), s.expectPriority);
    }
    // The stored request shows; a locked design shows the arrow whatever
    // is asked for.
    window.pointer = CPoint(10, 10);
    view.RequestCursor(12, 1);
    view.UpdateCursor();
    EXPECT_EQ(window.pointerShape, 12);
    Design()->ToggleFlags(kFileLocked);
    view.UpdateCursor();
    EXPECT_EQ(window.pointerShape, kPointerArrow);
    Design()->ToggleFlags(kFileLocked);
    // Delete tool: code 8 without a holder.
    view.ReleaseCursorRequest(5);
    view.SetToolMode(1);
    view.UpdateCursor();
    EXPECT_EQ(window.pointerShape, 8);
}

TEST_F(VexoViewTest, ResettingTheMouseStateForgetsTheHover) {
    RecordingViewWindow& window = NewWindow();
    CVexoView& view = NewView(window);
    ViewContext& v = ViewCtx();
    v.hoverFlag = true;
    v.lastHover = CPoint(40, 40);
    view.RequestCursor(5, 0);
    EXPECT_EQ(view.ResetMouseState(true), -1000);
    EXPECT_EQ(v.lastHover, CPoint(-1000, -1000));
    EXPECT_FALSE(v.hoverFlag);
    EXPECT_EQ(view.CursorRequestPriority(), 0);

    // The same point as last time answers by the hover flag alone.
    v.lastHover = CPoint(40, 40);
    v.hoverFlag = true;
    EXPECT_EQ(view.HitTestHover(CPoint(40, 40), nullptr), 2);
    v.hoverFlag = false;
    EXPECT_EQ(view.HitTestHover(CPoint(40, 40), nullptr), 0);
    EXPECT_EQ(view.HitTestHover(CPoint(-1, 40), nullptr), 0);  // outside

    // A press into a child window resets the hover; other messages do not.
    v.hoverFlag = true;
    v.lastHover = CPoint(1, 1);
    view.OnChildMessage(512);
    EXPECT_TRUE(v.hoverFlag);
    view.OnChildMessage(513);
    EXPECT_FALSE(v.hoverFlag);
    EXPECT_EQ(v.lastHover, CPoint(-1000, -1000));
}

// A part that tells about itself wherever the pointer is on it.
class CDescribedPart : public CTestConductance {
public:
    bool HasInfoAt(int, int) override { return true; }
    int Describe(std::string& text, int, CCircuit*, int, int) override {
        ++descriptions;
        text = "10 kOhm";
        return 0;
    }
    int descriptions = 0;
};

// The tip goes just below the pointer's image with the part's description,
// and keeps that text while the pointer rests: a step or an idle pass that
// asks for no new description never blanks it.
TEST_F(VexoViewTest, TheBubbleSitsBelowThePointersImageAndKeepsItsText) {
    struct Bubble : BubbleLink {
        void ShowAtPointer(int mode, const std::string& text, CPoint point) override {
            modes.push_back(mode);
            texts.push_back(text);
            points.push_back(point);
        }
        std::vector<int> modes;
        std::vector<std::string> texts;
        std::vector<CPoint> points;
    } bubble;
    BubbleLink* previous = SetBubbleLink(&bubble);
    RecordingViewWindow& window = NewWindow();
    CVexoView& view = NewView(window);
    if (!(Design()->GetFlags() & kInformationBubbles)) Design()->ToggleFlags(kInformationBubbles);
    if (!(Design()->GetFlags() & kAnimation)) Design()->ToggleFlags(kAnimation);
    auto* part = new CDescribedPart;
    part->AttachToCircuit(Design());
    part->Offset(CSize(200 - part->bounds.left, 200 - part->bounds.top));
    Design()->AddChild(part);
    const CPoint s = view.GetScrollPosition();
    const CPoint centre = part->bounds.CenterPoint() - CSize(s.x, s.y);
    const struct {
        int cursorHeight, below;
    } cases[] = {{32, 26}, {20, 16}, {1, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursorHeight);
        // Nothing hovered yet.
        ViewContext& v = ViewCtx();
        v.hoveredPart = v.previousHovered = nullptr;
        v.hoverFlag = false;
        v.lastHover = CPoint(-1000, -1000);
        bubble.modes.clear();
        bubble.texts.clear();
        bubble.points.clear();
        window.cursorHeight = c.cursorHeight;
        window.pointer = centre;
        view.OnStepDone();
        ASSERT_EQ(bubble.modes, std::vector<int>{1});
        EXPECT_EQ(bubble.texts[0], "10 kOhm");
        EXPECT_EQ(bubble.points[0], centre + CSize(0, c.below));
        // The pointer rests: steps and idle passes leave the text alone.
        for (int step = 0; step < 3; ++step) view.OnStepDone();
        for (long count = 0; count < 8; ++count) view.IdleStep(count);
        // A move on the part: the part tells about itself again.
        window.pointer = centre + CSize(1, 0);
        view.OnStepDone();
        EXPECT_EQ(bubble.modes.back(), 2);
        for (const std::string& text : bubble.texts) EXPECT_EQ(text, "10 kOhm");
    }
    EXPECT_GT(part->descriptions, 4);
    SetBubbleLink(previous);
}

// After steps the view is drawn at most every 40 ms, and only the area
// whose pixels changed is painted again: a design that stands still marks
// nothing.
TEST_F(VexoViewTest, StepsShowOnlyWhatChangedAtMostEvery40Ms) {
    RecordingViewWindow& window = NewWindow();
    CVexoView& view = NewView(window);
    CTestConductance* part = AddPart(CPoint(200, 200));
    view.Paint();
    window.invalidated.clear();
    const CPoint s = view.GetDeviceScrollPosition();
    // The part with everything it draws (its terminals and labels), on the
    // window.
    auto onWindow = [&](CPart* p) {
        CRect r = p->bounds;
        std::function<void(CPart*)> add = [&](CPart* c) {
            for (CPart* child = c->firstChild; child; child = child->next) {
                r.UnionRect(r, child->bounds);
                add(child);
            }
        };
        add(p);
        r.OffsetRect(-s.x, -s.y);
        return r;
    };

    // Nothing changed since the window was painted: nothing goes to it.
    view.RefreshAfterStep();
    EXPECT_EQ(view.StepRefreshes(), 1);
    EXPECT_TRUE(window.invalidated.empty());

    // The part moves: the window gets the area of its old and new places,
    // a small part of the view.
    clock.Advance(40);
    const CRect before = onWindow(part);
    part->Offset(CSize(30, 0));
    const CRect after = onWindow(part);
    view.RefreshAfterStep();
    ASSERT_EQ(window.invalidated.size(), 1u);
    const CRect shown = window.invalidated[0];
    CRect both;
    both.UnionRect(before, after);
    EXPECT_FALSE(shown.IsRectEmpty());
    CRect inside;
    EXPECT_TRUE(inside.IntersectRect(shown, both));
    EXPECT_LE(shown.Width(), both.Width() + 4);
    EXPECT_LE(shown.Height(), both.Height() + 4);
    view.Paint(&window.invalidated.back());  // as the window does

    // Steps sooner than 40 ms after the last refresh draw nothing; the
    // timer tick that is due shows their changes, once.
    for (int step = 0; step < 3; ++step) {
        clock.Advance(10);
        part->Offset(CSize(10, 0));
        view.RefreshAfterStep();
    }
    EXPECT_EQ(window.invalidated.size(), 1u);
    EXPECT_TRUE(view.IsStepRefreshPending());
    view.OnTimer(kStepTimerId);
    EXPECT_EQ(window.invalidated.size(), 1u) << "30 ms after the last refresh";
    clock.Advance(10);
    view.OnTimer(kStepTimerId);
    EXPECT_EQ(window.invalidated.size(), 2u);
    EXPECT_FALSE(view.IsStepRefreshPending());
    EXPECT_EQ(view.StepRefreshes(), 3);
    // Painted, the window shows the design as it is now.
    view.Paint(&window.invalidated.back());
    clock.Advance(40);
    view.RefreshAfterStep();
    EXPECT_EQ(window.invalidated.size(), 2u);
}

// In the slow rate band the bubble's delay ends after ten steps of the
// active design at the latest: the design's steps reach the view.
TEST_F(VexoViewTest, TheActiveDesignsStepsEndTheBubblesDelayInTheSlowBand) {
    struct Bubble : BubbleLink {
        void FireDelay() override { ++fired; }
        int fired = 0;
    } bubble;
    BubbleLink* previous = SetBubbleLink(&bubble);
    RecordingViewWindow& window = NewWindow();
    CVexoView& view = NewView(window);
    Design()->sampleRate = 20;
    view.OnActivateView(true, &view, nullptr);
    ASSERT_EQ(window.timers.count(kStepTimerId), 1u);
    view.CheckRateBand(true);
    for (int step = 1; step <= 10; ++step) Design()->Step();
    EXPECT_EQ(bubble.fired, 0);
    Design()->Step();
    EXPECT_EQ(bubble.fired, 1);
    Design()->Step();
    EXPECT_EQ(bubble.fired, 1) << "the count ends with the delay";
    // Outside the band the steps end nothing.
    Design()->sampleRate = 50;
    view.CheckRateBand(true);
    for (int step = 0; step < 12; ++step) Design()->Step();
    EXPECT_EQ(bubble.fired, 1);
    SetBubbleLink(previous);
}

TEST_F(VexoViewTest, ThePointerOverTheScopePaneIsTheArrow) {
    struct Frame : ViewFrameLink {
        bool IsGraphPaneShown() const override { return graphShown; }
        bool graphShown = true;
    } frame;
    struct Scope : ScopeLink {
        bool ContainsPoint(CPoint p) const override { return p.y >= 600 && p.y < 800; }
    } scope;
    Ctx().frameLink = &frame;
    RecordingViewWindow& window = NewWindow();  // 800 x 600
    CVexoView& view = NewView(window);
    // What is bound and shown, where the pointer is, the shape it gets.
    const struct {
        CPoint pointer;
        int shape;
        bool bound, graphShown;
        const char* what;
    } cases[] = {
        {CPoint(100, 700), kPointerArrow, true, true, "over the scope pane"},
        {CPoint(100, 900), -1000, true, true, "below the scope pane"},
        {CPoint(100, 700), -1000, true, false, "the frame hides the scope"},
        {CPoint(100, 700), -1000, false, true, "no scope bound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.SetScopeLink(c.bound ? &scope : nullptr);
        frame.graphShown = c.graphShown;
        window.pointer = c.pointer;
        window.pointerShape = -1000;
        view.UpdateCursor();
        EXPECT_EQ(window.pointerShape, c.shape);
    }
    view.SetScopeLink(nullptr);
    Ctx().frameLink = nullptr;
}

TEST_F(VexoViewTest, TheShownPartIsDrawnAfreshAndTheDesignStepsWithoutATimer) {
    struct Shown : CTestConductance {
        void Erase() override { events.push_back("erase"); }
        void Refresh(uint32_t) override { events.push_back("refresh"); }
        std::vector<std::string> events;
    };
    struct Frame : MainFrameLink {
        CPart* GetShownPart() override { return shown; }
        CPart* shown = nullptr;
    } frame;
    MainFrameLink* previous = SetMainFrameLink(&frame);
    RecordingViewWindow& window = NewWindow();
    CVexoView& view = NewView(window);
    auto* part = new Shown;
    part->AttachToCircuit(Design());
    Design()->AddChild(part);
    Design()->ChooseReferenceNode();
    const struct {
        const char* what;
        bool shown, step, redraw, timer;
        std::vector<std::string> events;
        bool steps;
    } cases[] = {
        {"redraw only", true, false, true, false, {"erase", "refresh"}, false},
        {"step without a timer", true, true, false, false, {}, true},
        {"step with the timer running", true, true, false, true, {}, false},
        {"both", true, true, true, false, {"erase", "refresh"}, true},
        {"nothing shown", false, true, true, false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame.shown = c.shown ? part : nullptr;
        Design()->stepTimer = c.timer ? 1 : 0;
        part->events.clear();
        const int stamps = part->stamps;
        view.RefreshShownPart(c.step, c.redraw);
        EXPECT_EQ(part->events, c.events);
        EXPECT_EQ(part->stamps > stamps, c.steps);
    }
    Design()->stepTimer = 0;
    SetMainFrameLink(previous);
}

// A change typed in place is committed when the bar moves to another part
// or to none, never while it keeps its part.
TEST_F(VexoViewTest, APendingChangeIsCommittedWhenTheBarLeavesItsPart) {
    struct Frame : MainFrameLink {
        void ShowPartProperties(CPart* part, CDocumentView*) override { shown = part; }
        CPart* GetShownPart() override { return shown; }
        CPart* shown = nullptr;
    } frame;
    MainFrameLink* previous = SetMainFrameLink(&frame);
    RecordingViewWindow& window = NewWindow();
    CVexoView& view = NewView(window);
    CTestConductance* a = AddPart(CPoint(100, 100));
    CTestConductance* b = AddPart(CPoint(300, 100));
    const struct {
        const char* what;
        CPart* asked;
        bool keepIfSame, noPart;
        bool committed;
        CPart* shownAfter;
    } cases[] = {
        {"the same part, kept", a, true, false, false, a},
        {"the same part, shown again", a, false, false, false, a},
        {"another part", b, true, false, true, b},
        {"no part asked", a, true, true, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame.shown = a;
        doc.SetModifiedFlag(false);
        Design()->pendingChange = 1;
        view.ShowPropertiesFor(c.asked, c.keepIfSame, c.noPart);
        EXPECT_EQ(Design()->pendingChange, c.committed ? 0 : 1);
        EXPECT_EQ(doc.IsModified(), c.committed);
        EXPECT_EQ(frame.shown, c.shownAfter);
    }
    Design()->pendingChange = 0;
    SetMainFrameLink(previous);
}

// A part on the sheet is shown by the root view, one on a control block's
// page (beyond the sheet limits) by the block view.
TEST_F(VexoViewTest, AComponentsViewIsTheRootViewOnTheSheetElseTheBlockView) {
    RecordingViewWindow& rootWindow = NewWindow();
    RecordingViewWindow& blockWindow = NewWindow();
    CVexoView& root = NewView(rootWindow);
    CVexoView& block = NewView(blockWindow);
    block.SetOwner(&root);
    doc.AddView(&root);
    doc.AddView(&block);
    CTestConductance* onSheet = AddPart(CPoint(200, 200));
    CTestConductance* onBlockPage = AddPart(CPoint(kMainAreaLimit + 100, 200));
    EXPECT_EQ(GetComponentView(onSheet), &root);
    EXPECT_EQ(GetComponentView(onBlockPage), &block);
    EXPECT_EQ(GetComponentView(nullptr), nullptr);
    CTestConductance loose;  // in no design
    EXPECT_EQ(GetComponentView(&loose), nullptr);
    doc.RemoveView(&block);
    doc.RemoveView(&root);
}

// The loudspeaker's first recorded step reaches the scope of the view that
// shows its design, only while the desktop's hook is installed.
TEST_F(VexoViewTest, TheSoundCurveReachesTheScopeOfTheDesignsView) {
    struct Scope : ScopeLink {
        void StartSoundCurve() override { ++started; }
        int started = 0;
    } scope;
    RecordingViewWindow& window = NewWindow();
    CVexoView& view = NewView(window);
    view.SetScopeLink(&scope);
    doc.AddView(&view);
    InstallSoundScopeHooks(true);
    StartSoundCurve(*Design());
    EXPECT_EQ(scope.started, 1);
    CCircuit other;  // a design no document shows
    StartSoundCurve(other);
    EXPECT_EQ(scope.started, 1);
    InstallSoundScopeHooks(false);
    StartSoundCurve(*Design());
    EXPECT_EQ(scope.started, 1);
    doc.RemoveView(&view);
    view.SetScopeLink(nullptr);
}

// --- Selection holder and capture ---

TEST_F(VexoViewTest, SelectingMakesAHolderThatTheBlockViewShares) {
    RecordingViewWindow& rootWindow = NewWindow();
    RecordingViewWindow& blockWindow = NewWindow();
    CVexoView& root = NewView(rootWindow);
    CVexoView& block = NewView(blockWindow);
    block.SetOwner(&root);
    CTestConductance* part = AddPart(CPoint(200, 200));
    part->Select(kDrawNoRedraw);
    EXPECT_TRUE(block.SelectPart(part, false));
    ASSERT_NE(root.GetSelection(), nullptr);
    EXPECT_EQ(block.GetSelection(), root.GetSelection());
    EXPECT_EQ(Design()->copySource, root.GetSelection());
    bool several = false;
    EXPECT_EQ(root.GetSelectedPart(several), part);
    EXPECT_FALSE(several);
    EXPECT_FALSE(root.DeselectAll(true, true));  // a holder existed
    EXPECT_EQ(root.GetSelection(), nullptr);
    EXPECT_EQ(Design()->copySource, nullptr);
    EXPECT_FALSE(part->IsSelected());
    EXPECT_TRUE(root.DropHolder(true));  // none left
    several = true;
    EXPECT_EQ(root.GetSelectedPart(several), nullptr);
    EXPECT_FALSE(several);

    // The capture is held only by the active view (or its owner).
    root.SetCaptureView();
    EXPECT_FALSE(root.HoldDragCapture());  // no active view: forgotten
    EXPECT_EQ(ViewCtx().captureView, nullptr);
    root.OnActivateView(true, &root, nullptr);
    root.SetCaptureView();
    rootWindow.capture = false;  // lost to another window
    EXPECT_TRUE(root.HoldDragCapture());
    EXPECT_TRUE(rootWindow.capture);
    root.ReleaseCaptureView();
    EXPECT_FALSE(root.HoldDragCapture());
}

TEST_F(VexoViewTest, ScaleToFitAndABlockViewsRange) {
    RecordingViewWindow& window = NewWindow(CSize(400, 300));
    CVexoView& view = NewView(window);
    SetPage(1600, 1200);
    view.UpdateScrollSizes(false);
    view.ScrollToPosition(CPoint(100, 100));
    view.SetScaleToFitSize(CSize(1600, 1200));
    EXPECT_EQ(view.GetScrollPosition(), CPoint(0, 0));
    EXPECT_FALSE(window.bars[kBarHorizontal].shown);
    EXPECT_FALSE(window.bars[kBarVertical].shown);
    CDC* dc = view.GetDC();
    ASSERT_NE(dc, nullptr);
    view.OnPrepareDC(dc);
    EXPECT_EQ(dc->LPtoDP(CPoint(1600, 1200)), CPoint(400, 300));  // the page fills the client
    view.ReleaseDC(dc);

    // A block view scrolls over its block's page only.
    auto* block = new CCtrlBlock;
    block->AttachToCircuit(Design());
    Design()->AddChild(block);
    block->AssignNumber(Design());
    const CRect page = Design()->GetSizeManager().GetBlockRect(block);
    ASSERT_FALSE(page.IsRectEmpty());
    RecordingViewWindow& small = NewWindow(CSize(200, 150));
    CVexoView& blockView = NewView(small);
    blockView.SetOwner(&view);
    blockView.SetShownBlock(block);
    for (bool zoom : {false, true}) {
        SCOPED_TRACE(zoom ? "zoom 2" : "zoom 1");
        if (zoom) Design()->ToggleFlags(kZoomTwice);
        const int z = zoom ? 2 : 1;
        blockView.UpdateScrollSizes(true);
        EXPECT_EQ(small.bars[kBarHorizontal].min, page.left * z);
        EXPECT_EQ(small.bars[kBarHorizontal].max, page.right * z - 1);
        EXPECT_EQ(small.bars[kBarVertical].min, page.top * z);
        EXPECT_EQ(small.bars[kBarVertical].max, page.bottom * z - 1);
        EXPECT_EQ(small.bars[kBarHorizontal].page, 200);
        EXPECT_TRUE(blockView.IsScrollPositionIn(CRect(page.left * z, page.top * z, page.right * z, page.bottom * z)));
    }
    EXPECT_EQ(blockView.GetSelection(), view.GetSelection());
    EXPECT_EQ(Ctx().viewedBlock, block);
    blockView.SetShownBlock(nullptr);
}

// --- Blocks and the toolbar ---

TEST_F(VexoViewTest, TheCurrentBlockIsTheMarkedOneElseTheLowestNumberOnTheSheet) {
    RecordingViewWindow& window = NewWindow();
    CVexoView& view = NewView(window);
    EXPECT_EQ(view.GetCurrentCtrlBlock(), nullptr);
    const auto block = [&](uint32_t number, bool onSheet) {
        auto* b = new CCtrlBlock;
        b->AttachToCircuit(Design());
        Design()->AddChild(b);
        b->componentNumber = number;
        const int x = onSheet ? 100 * static_cast<int>(number) : kMainAreaLimit + 100;
        b->Offset(CSize(x - b->bounds.left, 100 - b->bounds.top));
        return b;
    };
    CCtrlBlock* five = block(5, true);
    block(2, false);  // beyond the sheet: not a candidate
    CCtrlBlock* three = block(3, true);
    CCtrlBlock* otherThree = block(3, true);  // a tie: the first found wins
    (void)otherThree;
    EXPECT_EQ(view.GetCurrentCtrlBlock(), three);
    Ctx().currentBlock = five;
    EXPECT_EQ(view.GetCurrentCtrlBlock(), five);
    // Activation clears the marker.
    view.OnActivateView(true, &view, nullptr);
    EXPECT_EQ(Ctx().currentBlock, nullptr);
    EXPECT_EQ(view.GetCurrentCtrlBlock(), three);
}

TEST_F(VexoViewTest, TheToolbarFollowsTheDesignsBit) {
    struct Frame : MainFrameLink {
        bool IsToolbarShown() const override { return shown; }
        void ShowToolbar(bool show) override {
            shown = show;
            ++calls;
        }
        bool shown = true;
        int calls = 0;
    } frame;
    MainFrameLink* previous = SetMainFrameLink(&frame);
    RecordingViewWindow& window = NewWindow();
    CVexoView& view = NewView(window);
    Design()->SetFlags2(Design()->GetFlags2() | kToolbarShownBit);
    view.SyncToolbar();
    EXPECT_EQ(frame.calls, 0);  // already as the design wants
    Design()->SetFlags2(Design()->GetFlags2() & ~kToolbarShownBit);
    view.SyncToolbar();
    EXPECT_FALSE(frame.shown);
    view.SyncToolbar();
    EXPECT_EQ(frame.calls, 1);
    SetMainFrameLink(previous);
}

TEST_F(VexoViewTest, APaintShowsTheLegsOfTheWireBeingDrawnUnlessABandIsDragged) {
    RecordingViewWindow& window = NewWindow();
    CVexoView& view = NewView(window);
    SetPage(1600, 1200);
    view.UpdateScrollSizes(true);
    CTestConductance* part = AddPart(CPoint(1000, 1000));
    const CRect visible = view.GetVisibleRect();
    const CPoint s = view.GetScrollPosition();
    // A wire is being drawn: a leg across, then one down.
    CWire wire(CPoint(0, 0), 0, 0);
    CWireDrawState& d = Ctx().wireDraw;
    d.start = visible.TopLeft() + CSize(100, 300);
    d.bend = d.start + CSize(200, 0);
    d.current = d.bend + CSize(0, 150);
    const CPoint across = d.start + CSize(100, 0) - CSize(s.x, s.y);
    const CPoint down = d.bend + CSize(0, 75) - CSize(s.x, s.y);
    const CPoint aside = d.start + CSize(100, 50) - CSize(s.x, s.y);
    auto inked = [&](CPoint p) { return view.BackingImage().GetPixel(p.x, p.y) != kWhite; };
    struct Case {
        const char* what;
        bool drawing, held, band, legs;
    } cases[] = {
        {"a wire is drawn from the held part", true, true, false, true},
        {"no wire is drawn", false, true, false, false},
        {"nothing is held", true, false, false, false},
        {"a rubber band is dragged instead", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.wire = c.drawing ? &wire : nullptr;
        view.DropHolder(false);
        if (c.held) view.SelectPart(part, false);
        view.SetBand(c.band, d.start + CSize(0, 400), d.start + CSize(10, 410));
        view.Paint();
        EXPECT_EQ(inked(across), c.legs);
        EXPECT_EQ(inked(down), c.legs);
        EXPECT_FALSE(inked(aside));
    }
    d.wire = nullptr;
    view.SetBand(false, CPoint(), CPoint());
}

TEST_F(VexoViewTest, ABandDraggedNearAnEdgeScrollsAfterAWaitInStepsOfEight) {
    RecordingViewWindow& window = NewWindow(CSize(800, 600));
    CVexoView& view = NewScrollableView(window);
    view.OnActivateView(true, &view, nullptr);
    struct Case {
        const char* what;
        CPoint scroll, pointer;
        bool scrolls;
        CSize step;
    } cases[] = {
        {"right edge zone", CPoint(0, 0), CPoint(790, 300), true, CSize(32, 0)},
        {"at the very edge", CPoint(0, 0), CPoint(799, 300), true, CSize(48, 0)},
        {"on the edge itself", CPoint(0, 0), CPoint(800, 300), false, CSize(0, 0)},
        {"outside the zone", CPoint(0, 0), CPoint(769, 300), false, CSize(0, 0)},
        {"left edge, nothing to the left", CPoint(0, 0), CPoint(10, 300), false, CSize(0, 0)},
        {"left edge, scrolled", CPoint(100, 0), CPoint(10, 300), true, CSize(-24, 0)},
        {"bottom-right corner", CPoint(0, 0), CPoint(795, 595), true, CSize(40, 40)},
        {"top edge, scrolled", CPoint(0, 100), CPoint(300, 1), true, CSize(0, -40)},
        {"no more page to the right", CPoint(800, 0), CPoint(790, 300), false, CSize(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.ScrollToPosition(c.scroll);
        ASSERT_EQ(view.GetScrollPosition(), c.scroll);
        view.SetBand(true, CPoint(400, 300), CPoint(401, 301));
        clock.Set(1000);
        EXPECT_FALSE(view.CheckAutoScroll(c.pointer));  // the wait starts
        EXPECT_EQ(view.AutoScrollStart() != 0, c.scrolls);
        clock.Advance(600);
        EXPECT_FALSE(view.CheckAutoScroll(c.pointer));
        clock.Advance(1);
        EXPECT_EQ(view.CheckAutoScroll(c.pointer), c.scrolls);
        if (c.scrolls) EXPECT_EQ(view.AutoScrollStep(), c.step);
        EXPECT_FALSE(view.CheckAutoScroll(CPoint(400, 300)));  // away from the edges: the wait ends
        EXPECT_EQ(view.AutoScrollStart(), 0u);
        view.SetBand(false, CPoint(), CPoint());
    }

    // Through the idle pass: the first step 600 ms after the wait began,
    // the next 200 ms later; the band's anchor moves along.
    view.ScrollToPosition(CPoint(0, 0));
    view.SetBand(true, CPoint(400, 300), CPoint(790, 300));
    window.pointer = CPoint(799, 300);
    clock.Set(5000);
    ASSERT_FALSE(view.CheckAutoScroll(window.pointer));
    clock.Advance(601);
    view.IdleStep(1);
    EXPECT_EQ(view.GetScrollPosition(), CPoint(48, 0));
    EXPECT_EQ(view.BandAnchor(), CPoint(448, 300));
    clock.Advance(199);
    view.IdleStep(2);
    EXPECT_EQ(view.GetScrollPosition(), CPoint(48, 0));
    clock.Advance(2);
    view.IdleStep(3);
    EXPECT_EQ(view.GetScrollPosition(), CPoint(96, 0));
    // Leaving the zone ends the wait.
    window.pointer = CPoint(400, 300);
    view.IdleStep(4);
    EXPECT_EQ(view.AutoScrollStart(), 0u);
    view.SetBand(false, CPoint(), CPoint());
}

TEST_F(VexoViewTest, NoEdgeScrollWithoutADragOrForABandOfNoSize) {
    RecordingViewWindow& window = NewWindow(CSize(800, 600));
    CVexoView& view = NewScrollableView(window);
    clock.Set(1000);
    EXPECT_FALSE(view.CheckAutoScroll(CPoint(799, 300)));  // nothing dragged
    view.SetBand(true, CPoint(400, 300), CPoint(400, 300));
    EXPECT_FALSE(view.CheckAutoScroll(CPoint(799, 300)));
    EXPECT_EQ(view.AutoScrollStart(), 0u);
    view.SetBand(false, CPoint(), CPoint());
    // A held part without a part drag or a wire being drawn.
    CTestConductance* part = AddPart(CPoint(200, 200));
    view.SelectPart(part, false);
    EXPECT_FALSE(view.CheckAutoScroll(CPoint(799, 300)));
    EXPECT_EQ(view.AutoScrollStart(), 0u);
    // With a part drag: the pointer still at the press point does nothing.
    Ctx().drag.dragging = true;
    view.SetPressPoint(CPoint(799, 300));
    EXPECT_FALSE(view.CheckAutoScroll(CPoint(799, 300)));
    EXPECT_EQ(view.AutoScrollStart(), 0u);
    EXPECT_FALSE(view.CheckAutoScroll(CPoint(798, 300)));
    EXPECT_NE(view.AutoScrollStart(), 0u);
    Ctx().drag.dragging = false;
}

// --- Clipboard steps ---

class ViewClipboardTest : public VexoViewTest {
protected:
    int PartCount(CCircuit* design) {
        int n = 0;
        for (CPart* p = design->GetGroup(kGroupComponents)->firstChild; p; p = p->next) ++n;
        return n;
    }
    Clipboard clipboard;
    ServiceScope clipScope{nullptr, nullptr, nullptr, &clipboard};
};

TEST_F(ViewClipboardTest, CopyLeavesTheDesignCutTakesThePartsPastePlacesThem) {
    RecordingViewWindow& window = NewWindow();
    CVexoView& view = NewView(window);
    CTestConductance* a = AddPart(CPoint(100, 100));
    CTestConductance* b = AddPart(CPoint(200, 100));
    AddPart(CPoint(300, 100));
    a->Select(kDrawNoRedraw);
    b->Select(kDrawNoRedraw);
    CPart* last = nullptr;
    ASSERT_EQ(Design()->CountSelected(&last, false), 2);
    EXPECT_EQ(view.CopySelection(false), 1);
    std::unique_ptr<CCircuit> copied = PasteDesignFromClipboard();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(PartCount(copied.get()), 2);
    EXPECT_EQ(PartCount(Design()), 3);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(Design()->copySource, view.GetSelection());  // the last part, held again
    ASSERT_NE(view.GetSelection(), nullptr);
    EXPECT_TRUE(view.GetSelection()->IsSelectionHolder());

    // Paste: the clipboard's design becomes the holder to be placed.
    window.pointer = CPoint(50, 60);
    ASSERT_TRUE(view.PasteFromClipboard());
    ASSERT_NE(view.GetSelection(), nullptr);
    EXPECT_EQ(PartCount(view.GetSelection()), 2);
    EXPECT_TRUE(view.IsPlacingNewPart());
    EXPECT_FALSE(a->IsSelected());  // everything was deselected first

    // Cut takes the selected parts out of the design.
    view.DropHolder(false);
    b->Select(kDrawNoRedraw);
    EXPECT_EQ(view.CopySelection(true), 1);
    EXPECT_EQ(PartCount(Design()), 2);
    copied = PasteDesignFromClipboard();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(PartCount(copied.get()), 1);
    EXPECT_EQ(view.CopySelection(false), 0);  // nothing selected any more
}

TEST_F(ViewClipboardTest, PastingNothingOrOntoALockedDesign) {
    RecordingViewWindow& window = NewWindow();
    CVexoView& view = NewView(window);
    clipboard.SetText("no design");
    EXPECT_FALSE(view.PasteFromClipboard());
    EXPECT_EQ(ui.messages, (std::vector<std::string>{LoadStringResource(kIdsPasteFailed)}));
    EXPECT_EQ(view.GetSelection(), nullptr);
    // Damaged design data is refused the same way.
    ClipboardContent damaged;
    damaged.formats[kDesignClipboardFormat] = {0xFF, 0xFF, 0x02, 0x00, 0x08, 0x00, 'C', 'C'};
    ASSERT_TRUE(clipboard.Publish(damaged));
    EXPECT_FALSE(view.PasteFromClipboard());
    EXPECT_EQ(ui.messages.size(), 2u);
    // A locked design takes nothing and says nothing.
    Design()->ToggleFlags(kFileLocked);
    ui.messages.clear();
    EXPECT_FALSE(view.PasteFromClipboard());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ViewClipboardTest, APastedDesignFollowsThePointerAndLandsOnTheNextClick) {
    RecordingViewWindow& window = NewWindow();
    CVexoView& view = NewView(window);
    SetPage(1600, 1200);
    Design()->gridSize = 10;
    CTestConductance* a = AddPart(CPoint(100, 100));
    CTestConductance* b = AddPart(CPoint(200, 100));
    // Where the parts lie within what they draw (their texts included).
    CRect drawn;
    drawn.SetRectEmpty();
    a->UnionBoundsExceptBlocks(drawn, true, nullptr, 0);
    b->UnionBoundsExceptBlocks(drawn, true, nullptr, 0);
    const CSize inset = a->bounds.TopLeft() - drawn.TopLeft();
    a->Select(kDrawNoRedraw);
    b->Select(kDrawNoRedraw);
    ASSERT_EQ(view.CopySelection(false), 1);
    view.DeselectAll(true, false);

    auto heldBounds = [&] {
        CRect r;
        r.SetRectEmpty();
        view.GetSelection()->UnionBoundsExceptBlocks(r, false, nullptr, 0);
        return r;
    };
    const CPoint s = view.GetScrollPosition();
    // The held design's top-left sits at the pointer, in whole grid steps.
    window.pointer = CPoint(54, 66) - CSize(s.x, s.y);
    ASSERT_TRUE(view.PasteFromClipboard());
    ASSERT_TRUE(view.IsPlacingNewPart());
    EXPECT_TRUE(window.HasCapture());
    EXPECT_EQ(heldBounds().TopLeft(), CPoint(50, 70));

    // It follows the pointer.
    view.OnPlacingMove(CPoint(307, 504) - CSize(s.x, s.y));
    EXPECT_EQ(heldBounds().TopLeft(), CPoint(310, 500));
    EXPECT_EQ(PartCount(Design()), 2);

    // A click that would put it past the page's edge is refused: it stays
    // held.
    EXPECT_FALSE(view.OnPlacingPress(CPoint(1550, 100) - CSize(s.x, s.y)));
    EXPECT_TRUE(view.IsPlacingNewPart());
    EXPECT_EQ(PartCount(Design()), 2);

    // The next click on free room lands it there, selected.
    ASSERT_TRUE(view.OnPlacingPress(CPoint(402, 598) - CSize(s.x, s.y)));
    EXPECT_FALSE(view.IsPlacingNewPart());
    EXPECT_FALSE(window.HasCapture());
    EXPECT_EQ(PartCount(Design()), 4);
    std::vector<CPoint> landed;
    for (CPart* p = Design()->GetGroup(kGroupComponents)->firstChild; p; p = p->next)
        if (p != a && p != b) {
            EXPECT_TRUE(p->IsSelected());
            landed.push_back(p->bounds.TopLeft());
        }
    EXPECT_EQ(landed, (std::vector<CPoint>{CPoint(400, 600) + inset, CPoint(500, 600) + inset}));
    // A further move or click does nothing.
    view.OnPlacingMove(CPoint(10, 10));
    EXPECT_FALSE(view.OnPlacingPress(CPoint(10, 10)));
    EXPECT_EQ(PartCount(Design()), 4);
}

TEST_F(ViewClipboardTest, AnEmptyHolderIsDroppedAtOnce) {
    RecordingViewWindow& window = NewWindow();
    CVexoView& view = NewView(window);
    auto* empty = new CCircuit;
    empty->mainDesign = 0;
    view.SetSelection(empty);
    EXPECT_FALSE(view.BeginPlaceHolder(CPoint(100, 100)));
    EXPECT_EQ(view.GetSelection(), nullptr);
    EXPECT_FALSE(view.IsPlacingNewPart());
    EXPECT_FALSE(window.HasCapture());
}

}  // namespace
