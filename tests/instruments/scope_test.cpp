// The scope view's model over the RC probe example: recording, restarts,
// buffered points, whole curves and the graph widget's picture, with a
// graph that records what the scope sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/design_file.h"
#include "core/headless_run.h"
#include "graphics/bitmap.h"
#include "instruments/graph_model.h"
#include "instruments/probe.h"
#include "instruments/quantities.h"
#include "instruments/scope.h"
#include "platform/services.h"

namespace {

// Remembers the calls the scope makes, then lets the widget run them.
class RecordingGraph : public CGraphAx {
public:
    struct Points {
        int method = 0;  // 4 append, 5 replace
        int trace = 0, curve = 0;
        std::vector<double> x, y;
    };
    std::vector<bool> recording;  // method 22
    std::vector<Points> points;
    std::vector<std::pair<int, int>> hidden, shown;
    std::vector<std::pair<double, double>> windows;  // method 24

    void SetRecording(bool on) override {
        recording.push_back(on);
        CGraphAx::SetRecording(on);
    }
    void AppendPoints(int trace, int curve, const std::vector<double>& x, const std::vector<double>& y) override {
        points.push_back({4, trace, curve, x, y});
        CGraphAx::AppendPoints(trace, curve, x, y);
    }
    void ReplaceCurve(int trace, int curve, const std::vector<double>& x, const std::vector<double>& y) override {
        points.push_back({5, trace, curve, x, y});
        CGraphAx::ReplaceCurve(trace, curve, x, y);
    }
    void HideCurve(int trace, int curve) override {
        hidden.emplace_back(trace, curve);
        CGraphAx::HideCurve(trace, curve);
    }
    void ShowCurve(int trace, int curve) override {
        shown.emplace_back(trace, curve);
        CGraphAx::ShowCurve(trace, curve);
    }
    void SetXWindow(int trace, double from, double to) override {
        windows.emplace_back(from, to);
        CGraphAx::SetXWindow(trace, from, to);
    }
};

// Routes the design's scope calls to the scope, as the desktop's view does.
class ScopeHost : public HeadlessStepHost {
public:
    CScope* scope = nullptr;
    bool ScopeRecording() override { return scope && scope->IsRecording(); }
    void ScopeNewSample(int step) override { scope->OnNewSample(step); }
    void ScopeReset() override { scope->ClearTraces(); }
    void ScopeRefreshTraces(bool restart) override { scope->RefreshTraces(restart); }
    void ScopeDropProbeCurves(int number) override { scope->DropProbeCurves(number); }
};

class ScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        DesignLoadResult loaded = LoadDesignFile(std::string(VEXO_SOURCE_DIR) + "/examples/rc-probe.wzn");
        ASSERT_TRUE(loaded.design) << loaded.error;
        design = std::move(loaded.design);
        run = std::make_unique<HeadlessRun>(*design);
        host.design = design.get();
        hostScope = std::make_unique<ServiceScope>(nullptr, nullptr, &host);
        auto g = std::make_unique<RecordingGraph>();
        graph = g.get();
        scope.Create(&window, std::move(g));
        host.scope = &scope;
        window.size = CSize(640, 400);
        scope.OnSize(640, 400);
    }
    void TearDown() override {
        scope.Bind(nullptr);
        hostScope.reset();
        run.reset();
    }

    // The probe of a colour.
    CProbe* Probe(int number) { return dynamic_cast<CProbe*>(design->FindProbeByColour(number)); }
    // A blue probe on the wire from the battery's plus end to the switch
    // (9 V all the time).
    CProbe* AddBlueProbe() {
        CProbe* blue = AddProbeAt(*design, CPoint(96, 128));
        return blue && blue->Number() == 1 ? blue : nullptr;
    }
    int Steps(int n) { return run->Run(n); }
    double Rate() const { return design->sampleRate; }

    struct Window : ScopeWindow {
        CSize size{0, 0};
        CSize GetClientSize() const override { return size; }
    };

    std::unique_ptr<CCircuit> design;
    std::unique_ptr<HeadlessRun> run;
    ScopeHost host;
    std::unique_ptr<ServiceScope> hostScope;
    Window window;
    CScope scope;
    RecordingGraph* graph = nullptr;
};

TEST_F(ScopeTest, BindingADesignWithAProbeStartsRecording) {
    ASSERT_NE(Probe(0), nullptr);
    EXPECT_FALSE(scope.IsRecording());
    scope.Bind(design.get());
    EXPECT_TRUE(scope.IsRecording());
    EXPECT_EQ(&design->GetScopeSettings(), &scope.Settings());
    EXPECT_EQ(Steps(5), 5);
    EXPECT_EQ(design->samplesRecorded, 5);
    scope.FlushAll();
    EXPECT_EQ(scope.Model()->Curve(0, 0).x.size(), 5u);
    // Unbinding gives the design its settings back, with the changes.
    scope.Settings().SetReRecord(0);
    scope.Bind(nullptr);
    EXPECT_NE(&design->GetScopeSettings(), &scope.Settings());
    EXPECT_EQ(design->GetScopeSettings().GetReRecord(), 0);
}

TEST_F(ScopeTest, ADesignReplacedByItsDocumentIsNotTouched) {
    scope.Bind(design.get());
    Steps(3);
    // Undo reads a new design and deletes the old one before the views
    // hear of it.
    DesignLoadResult again = LoadDesignFile(std::string(VEXO_SOURCE_DIR) + "/examples/rc-probe.wzn");
    ASSERT_TRUE(again.design);
    again.design->GetScopeSettings().SetReRecord(0);
    hostScope.reset();
    run.reset();
    design = std::move(again.design);
    run = std::make_unique<HeadlessRun>(*design);
    host.design = design.get();
    hostScope = std::make_unique<ServiceScope>(nullptr, nullptr, &host);
    scope.Bind(design.get());
    EXPECT_EQ(scope.Settings().GetReRecord(), 0);
    EXPECT_EQ(&design->GetScopeSettings(), &scope.Settings());
    EXPECT_TRUE(scope.IsRecording());
}

TEST_F(ScopeTest, WithoutReRecordTheRecordingEndsAfterTheSamplesOnce) {
    design->GetScopeSettings().SetReRecord(0);
    design->GetScopeSettings().GetSampleCount().SetMantissa(8, 4);
    scope.Bind(design.get());
    Steps(20);
    EXPECT_FALSE(scope.IsRecording());
    EXPECT_EQ(std::count(graph->recording.begin(), graph->recording.end(), false), 1);
    EXPECT_FALSE(graph->recording.back());
    // The eight samples reached the graph, none after them; the design
    // took the ninth before the scope ended, and no more.
    EXPECT_EQ(scope.Model()->Curve(0, 0).x.size(), 8u);
    EXPECT_EQ(design->samplesRecorded, 9);
}

TEST_F(ScopeTest, ReRecordRestartsPastTheXMaximum) {
    CScopeToolbar& s = design->GetScopeSettings();
    s.Trace(0).xMaximum.SetMantissa(1, 4);  // one second: five steps at 5 per second
    scope.Bind(design.get());
    ASSERT_DOUBLE_EQ(Rate(), 5.0);
    scope.StartRefreshTimer();
    for (int i = 0; i < 16; ++i) {
        Steps(1);
        scope.OnTimer(CScope::kRefreshTimer);
    }
    EXPECT_TRUE(scope.IsRecording());
    // A sample stands at the end of its step: t = step / 5 first exceeds 1
    // at step 6; each sweep then holds five samples, from 0.2 s to 1 s, and
    // the time base starts again.
    EXPECT_LE(design->samplesRecorded, 5);
    const GraphCurve& red = scope.Model()->Curve(0, 0);
    ASSERT_FALSE(red.x.empty());
    EXPECT_DOUBLE_EQ(red.x.front(), 1 / Rate());
    for (size_t i = 1; i < red.x.size(); ++i) EXPECT_GT(red.x[i], red.x[i - 1]) << i;
    EXPECT_LE(red.x.back(), 1.0);
}

TEST_F(ScopeTest, FlushKeepsTheLongerRunOfARestartedBuffer) {
    scope.Bind(design.get());
    scope.StopRecording(false);
    struct Case {
        std::vector<double> x;
        bool reRecord;
        bool timeBased;
        std::vector<double> sent;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3, 4, 0.5}, true, true, {1, 2, 3, 4}},     // the first run holds more than half
        {{3, 4, 0, 1, 2}, true, true, {0, 1, 2}},          // two of five: the rest goes on
        {{4, 5, 6, 0, 1, 2}, true, true, {0, 1, 2}},       // three of six is not more than half
        {{9, 0.1}, true, true, {0.1}},                     // one of two: the rest
        {{0, 1, 2, 0.5, 1.5, 2.5}, true, true, {0, 1, 2, 0.5, 1.5, 2.5}},  // ends above its start: no cut
        {{3, 4, 0, 1, 2}, false, true, {3, 4, 0, 1, 2}},   // without re-record nothing is cut
        {{3, 4, 0, 1, 2}, true, false, {3, 4, 0, 1, 2}},   // nor on an x-probe trace
    };
    for (const Case& c : cases) {
        scope.Settings().SetReRecord(c.reRecord ? 1 : 0);
        scope.Settings().Trace(0).xQuantity = c.timeBased ? kQuantityTime : kQuantityVoltage;
        graph->points.clear();
        for (double x : c.x) scope.AddPoint(0, 0, x, 10 * x);
        scope.FlushTrace(0);
        ASSERT_EQ(graph->points.size(), 1u);
        EXPECT_EQ(graph->points[0].method, 4);
        EXPECT_EQ(graph->points[0].x, c.sent);
        ASSERT_EQ(graph->points[0].y.size(), c.sent.size());
        for (size_t i = 0; i < c.sent.size(); ++i) EXPECT_DOUBLE_EQ(graph->points[0].y[i], 10 * c.sent[i]);
        EXPECT_TRUE(scope.BufferX(0, 0).empty());
    }
}

// Sample i was recorded by step i + 1: it stands at the end of that step,
// (i + 1) / r, the first at 0.2 s, and the copied probe data puts every
// sample at the same time.
TEST_F(ScopeTest, ATimeBasedTracePlotsEachSampleAtTheEndOfItsStep) {
    scope.Bind(design.get());
    Steps(12);
    graph->points.clear();
    scope.PlotTrace(0);
    ASSERT_EQ(graph->points.size(), 1u);
    const auto& p = graph->points[0];
    EXPECT_EQ(p.method, 5);
    EXPECT_EQ(p.curve, 0);
    ASSERT_EQ(p.x.size(), 12u);
    for (size_t i = 0; i < p.x.size(); ++i) EXPECT_DOUBLE_EQ(p.x[i], static_cast<double>(i + 1) / Rate());
    EXPECT_DOUBLE_EQ(p.x.front(), 0.2);
    const std::string table = design->BuildProbeDataText(kQuantityVoltage);
    std::vector<double> times;
    for (size_t at = table.find("\r\n"); at != std::string::npos; at = table.find("\r\n", at + 2))
        times.push_back(std::strtod(table.c_str() + at + 2, nullptr));
    ASSERT_EQ(times.size(), p.x.size()) << table;
    for (size_t i = 0; i < p.x.size(); ++i) EXPECT_NEAR(times[i], p.x[i], 5e-9) << i;
    // The points buffered before the re-plot are in the whole curve: they
    // are not handed over a second time.
    scope.FlushAll();
    EXPECT_EQ(scope.Model()->Curve(0, 0).x.size(), 12u);
    Steps(1);
    scope.FlushAll();
    EXPECT_EQ(scope.Model()->Curve(0, 0).x.size(), 13u);
    EXPECT_DOUBLE_EQ(scope.Model()->Curve(0, 0).x.back(), 13 / Rate());
}

TEST_F(ScopeTest, TheRedMinusBlueCurveHidesBlueAndIsSentAsCurveZero) {
    CProbe* blue = AddBlueProbe();
    ASSERT_NE(blue, nullptr);
    scope.Bind(design.get());
    Steps(6);
    const CScopeTrace before = scope.Settings().Trace(0);
    scope.Settings().Trace(0).curves[kScopeCurveRedMinusBlue] = 1;
    graph->points.clear();
    graph->hidden.clear();
    scope.ApplyTrace(0, &before);
    EXPECT_NE(std::find(graph->hidden.begin(), graph->hidden.end(), std::make_pair(0, 1)), graph->hidden.end());
    ASSERT_EQ(graph->points.size(), 1u);
    EXPECT_EQ(graph->points[0].curve, 0);
    std::vector<double> red, bl;
    Probe(0)->CopySamples(kQuantityVoltage, red);
    blue->CopySamples(kQuantityVoltage, bl);
    ASSERT_EQ(graph->points[0].y.size(), red.size());
    for (size_t i = 0; i < red.size(); ++i) EXPECT_DOUBLE_EQ(graph->points[0].y[i], red[i] - bl[i]);
    // Live points of the difference reach the graph as curve 0 too.
    graph->points.clear();
    Steps(2);
    scope.FlushAll();
    ASSERT_FALSE(graph->points.empty());
    for (const auto& p : graph->points) EXPECT_EQ(p.curve, 0);
    EXPECT_TRUE(scope.Model()->Curve(0, 1).x.empty());
}

TEST_F(ScopeTest, ADeletedXProbeGivesWayToTheFirstThatRemains) {
    CProbe* blue = AddBlueProbe();
    ASSERT_NE(blue, nullptr);
    scope.Bind(design.get());
    CScopeTrace& t = scope.Settings().Trace(0);
    t.xProbe = 1;
    t.xQuantity = kQuantityVoltage;
    scope.ApplyTrace(0, nullptr);
    EXPECT_EQ(scope.AxisCaption(0, true).rfind(ProbeColourName(1) + ": ", 0), 0u) << scope.AxisCaption(0, true);
    Steps(4);
    design->RemoveChild(blue);
    delete blue;
    EXPECT_EQ(scope.Settings().GetTraceXProbe(0), 0);
    EXPECT_EQ(design->samplesRecorded, 0);
    EXPECT_TRUE(scope.Model()->Curve(0, 0).x.empty());
    EXPECT_EQ(scope.AxisCaption(0, true).rfind(ProbeColourName(0) + ": ", 0), 0u);
}

TEST_F(ScopeTest, ALengthOrRateNotPositiveMovesNoWindow) {
    scope.Bind(design.get());
    Steps(5);
    graph->windows.clear();
    scope.ScrollToTime(0.0);
    scope.ScrollToTime(-1.0);
    design->sampleRate = 0.0;
    scope.ScrollToTime(1.0);
    EXPECT_TRUE(graph->windows.empty());
    design->sampleRate = 5.0;
    scope.ScrollToTime(0.5);
    // Five samples end at t = 1: the window ends there.
    ASSERT_EQ(graph->windows.size(), 1u);
    EXPECT_DOUBLE_EQ(graph->windows[0].first, 0.5);
    EXPECT_DOUBLE_EQ(graph->windows[0].second, 1.0);
}

// The loudspeaker's first step: a stopped scope starts recording, and both
// traces show the sound curve; a recording one goes on as it is.
TEST_F(ScopeTest, TheSoundCurveStartsRecordingAndShowsOnBothTraces) {
    graph->shown.clear();
    scope.StartSoundCurve();  // no design: nothing
    EXPECT_FALSE(scope.IsRecording());
    EXPECT_TRUE(graph->shown.empty());
    scope.Bind(design.get());
    scope.StopRecording(true);
    Steps(3);
    graph->recording.clear();
    graph->shown.clear();
    scope.StartSoundCurve();
    EXPECT_TRUE(scope.IsRecording());
    EXPECT_EQ(graph->recording, std::vector<bool>{true});
    EXPECT_EQ(design->samplesRecorded, 0) << "a new time base";
    const std::vector<std::pair<int, int>> both = {{0, CScope::kSoundCurve}, {1, CScope::kSoundCurve}};
    EXPECT_EQ(graph->shown, both);
    Steps(2);
    graph->shown.clear();
    scope.StartSoundCurve();
    EXPECT_EQ(graph->recording, std::vector<bool>{true});
    EXPECT_EQ(design->samplesRecorded, 2);
    EXPECT_EQ(graph->shown, both);
}

TEST_F(ScopeTest, ADisabledGraphTakesNoCalls) {
    scope.Bind(design.get());
    Steps(3);
    scope.DisableGraph();
    Steps(3);
    scope.FlushAll();
    scope.PlotTrace(0);
    EXPECT_TRUE(scope.Model()->Curve(0, 0).x.empty());
    CBitmap picture;
    EXPECT_FALSE(scope.Graph()->RenderPicture(picture));
}

// The capacitor's voltage after k backward-Euler steps of h (RC = 1 s):
// 9 (1 - (1 + h)^-k), which follows 9 (1 - e^(-t)) within the method's
// error. Sample i holds the state after step i + 1, plotted at the end of
// that step, t = (i + 1) / r.
double EulerVolts(int k, double h) { return 9.0 * (1.0 - std::pow(1.0 + h, -k)); }

TEST_F(ScopeTest, TheChargingCurveFollowsTheClosedFormInValuesAndPixels) {
    design->GetScopeSettings().Trace(0).xMaximum.SetMantissa(10, 4);
    scope.Bind(design.get());
    scope.StartRefreshTimer();
    for (int i = 0; i < 45; ++i) {
        Steps(1);
        if (i % 3 == 0) scope.OnTimer(CScope::kRefreshTimer);
    }
    scope.OnTimer(CScope::kViewTimer);
    const double h = 1.0 / Rate();
    const GraphCurve& c = scope.Model()->Curve(0, 0);
    ASSERT_EQ(c.x.size(), 45u);
    double worst = 0;
    for (size_t i = 0; i < c.x.size(); ++i) {
        EXPECT_DOUBLE_EQ(c.x[i], (i + 1) / Rate());
        EXPECT_NEAR(c.y[i], EulerVolts(static_cast<int>(i) + 1, h), 1e-6) << i;
        const double exact = 9.0 * (1.0 - std::exp(-c.x[i]));
        EXPECT_NEAR(c.y[i], exact, 9.0 * h / 2 * 0.5) << i;
        worst = std::max(worst, std::fabs(c.y[i] - exact));
    }
    EXPECT_GT(worst, 0.0);

    // The picture: in chosen columns the red curve crosses the row of the
    // formula (between samples the line runs straight; it starts with the
    // first sample, at t = h).
    CBitmap png;
    ASSERT_TRUE(scope.Graph()->RenderPicture(png));
    const CGraphModel& m = *scope.Model();
    const CRect area = m.PlotArea(0);
    double xlo, xhi, ylo, yhi;
    m.XRange(0, xlo, xhi);
    m.YRange(0, ylo, yhi);
    EXPECT_DOUBLE_EQ(xlo, 0.0);
    EXPECT_DOUBLE_EQ(xhi, 10.0);
    const int w = area.Width(), hgt = area.Height();
    int checked = 0;
    const int firstColumn = area.left + 3 + static_cast<int>(std::ceil(h * (w - 1) / (xhi - xlo)));
    for (int col = firstColumn; col < area.left + w * 85 / 100; col += 37) {
        const double t = xlo + (col - area.left) * (xhi - xlo) / (w - 1);
        const int k = static_cast<int>(std::floor(t / h));
        const double f = t / h - k;
        const double v = EulerVolts(k, h) * (1 - f) + EulerVolts(k + 1, h) * f;
        const int row = static_cast<int>(std::lround(area.top + hgt - 1 - (v - ylo) / (yhi - ylo) * (hgt - 1)));
        bool red = false;
        for (int r = row - 1; r <= row + 1; ++r) red = red || png.GetPixel(col, r) == RGB(255, 0, 0);
        EXPECT_TRUE(red) << "column " << col << " row " << row;
        ++checked;
    }
    EXPECT_GE(checked, 10);
    const std::string out = std::string(VEXO_BINARY_DIR) + "/scope-rc-probe.png";
    EXPECT_TRUE(png.WritePng(out));
}

TEST(GraphModelTest, RangesFollowSettingsWindowsOrTheData) {
    CGraphModel m;
    m.SetPlotSize(300, 200);
    m.AppendPoints(0, 0, {1, 2, 3}, {-4, 5, 2});
    struct Case {
        double xMin, xMax, yMin, yMax;
        bool window;
        double xlo, xhi, ylo, yhi;
    };
    const std::vector<Case> cases = {
        {0, 50, 0, 10, false, 0, 50, 0, 10},   // the settings
        {5, 5, 10, 0, false, 1, 3, -4, 5},     // minimum not below maximum: the data
        {0, 50, 0, 10, true, 20, 30, 0, 10},   // a window overrides x only
    };
    for (const Case& c : cases) {
        m.SetRanges(0, c.xMin, c.xMax, c.yMin, c.yMax);
        if (c.window) m.SetXWindow(0, 20, 30);
        double a, b;
        m.XRange(0, a, b);
        EXPECT_DOUBLE_EQ(a, c.xlo);
        EXPECT_DOUBLE_EQ(b, c.xhi);
        m.YRange(0, a, b);
        EXPECT_DOUBLE_EQ(a, c.ylo);
        EXPECT_DOUBLE_EQ(b, c.yhi);
    }
    // A hidden curve does not count towards the fitted range.
    m.SetRanges(0, 0, 0, 0, 0);
    m.AppendPoints(0, 1, {100}, {100});
    m.HideCurve(0, 1);
    double a, b;
    m.XRange(0, a, b);
    EXPECT_DOUBLE_EQ(b, 3);
}

TEST(GraphModelTest, TwoTracesStackAndEachDrawsItsCurvesInItsColour) {
    CGraphModel m;
    m.SetPlotSize(400, 400);
    m.SetRanges(0, 0, 10, 0, 10);
    m.SetRanges(1, 0, 10, 0, 10);
    m.AppendPoints(0, 1, {0, 10}, {5, 5});  // blue, level, upper plot
    m.AppendPoints(1, 3, {0, 10}, {5, 5});  // green, lower plot
    CBitmap one;
    ASSERT_TRUE(m.Render(one));
    EXPECT_EQ(m.PlotArea(1), CRect());  // trace 1 hidden
    m.ShowTrace(1);
    CBitmap two;
    ASSERT_TRUE(m.Render(two));
    const CRect top = m.PlotArea(0), bottom = m.PlotArea(1);
    EXPECT_LE(top.bottom, 200);
    EXPECT_GE(bottom.top, 200);
    // The row of y = 5, half way up a 0 to 10 range.
    auto rowOf = [](const CRect& r) {
        return static_cast<int>(std::lround(r.top + (r.Height() - 1) - 0.5 * (r.Height() - 1)));
    };
    const int mid = (top.left + top.right) / 2;
    EXPECT_EQ(two.GetPixel(mid, rowOf(top)), RGB(0, 0, 255));
    EXPECT_EQ(two.GetPixel(mid, rowOf(bottom)), RGB(0, 128, 0));
    // Points only: a 3 x 3 mark at each point, no line between them.
    m.SetStyle(0, ScopeStyleName(1));
    ASSERT_TRUE(m.Render(two));
    EXPECT_NE(two.GetPixel(mid, rowOf(top)), RGB(0, 0, 255));
    EXPECT_EQ(two.GetPixel(top.left + 1, rowOf(top) - 1), RGB(0, 0, 255));
    // Nothing to draw at an empty size.
    m.SetPlotSize(0, 10);
    CBitmap none;
    EXPECT_FALSE(m.Render(none));
}

}  // namespace
