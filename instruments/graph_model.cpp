/*
 * Holds the curves, axes and ranges of the graph's traces and paints them onto a device context.
 * The setters only change stored state; Draw works out ranges, plot areas and pixel positions from
 * it afresh each time, so changes show at the next drawing. For each trace the value range and the
 * plot area together fix the mapping that grid, labels and curves share. Render needs a plot size
 * above zero and draws into a bitmap of that size. CGraphAx passes its calls on to a model that
 * Create must have made first.
 */
#include "instruments/graph_model.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "graphics/bitmap.h"
#include "graphics/dc.h"
#include "graphics/font.h"
#include "instruments/scope_toolbar.h"

namespace {

constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kFrame = RGB(0, 0, 0);
constexpr COLORREF kMajorGrid = RGB(176, 176, 176);
constexpr COLORREF kMinorGrid = RGB(224, 224, 224);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr int kTextHeight = 12;
// Holds the y labels, which end 4 pixels left of the plot.
constexpr int kMarginLeft = 54;
constexpr int kMarginRight = 14;
constexpr int kMarginTop = kTextHeight + 8;
// Room for two text rows below the plot: labels at +3 to +15 and the x caption at +18 to +30,
// within 34 pixels. A larger kTextHeight moves both along.
constexpr int kMarginBottom = 2 * kTextHeight + 10;
// Grid lines beyond these counts are left out (a step far below the range).
constexpr double kMostMajorLines = 40;
constexpr double kMostMinorLines = 200;
// Pixel coordinates are kept to this (values far outside the range).
constexpr double kPixelLimit = 1e6;

// One font shared by all graphs, made at the first drawing; creation is tried again on the next
// call if it did not succeed.
const CFont& GraphFont() {
    static CFont font;
    if (!font.IsCreated()) font.CreateFont(kTextHeight, 400, false, false, false, "Liberation Sans");
    return font;
}

// Gives ToPixel a finite range that is not empty, since it divides by hi - lo. Equal ends are
// spread: 5 and 5 become 4.5 and 5.5, 0 and 0 become -1 and 1. An infinite end gives 0 to 1.
void Bound(double& lo, double& hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        lo = 0;
        hi = 1;
    } else if (hi <= lo) {
        const double pad = lo == 0 ? 1 : std::fabs(lo) * 0.1;
        lo -= pad;
        hi += pad;
    }
}

// The extent of the shown curves' values along one axis.
void DataExtent(const GraphTrace& t, bool xAxis, double& lo, double& hi) {
    // Starts the wrong way round, so that the first finite value sets both ends. If lo is still
    // above hi after the loops, no shown curve had a finite value and 0 to 1 is used.
    lo = HUGE_VAL;
    hi = -HUGE_VAL;
    for (const GraphCurve& c : t.curves) {
        if (!c.shown) continue;
        for (double v : xAxis ? c.x : c.y) {
            // An infinity would stretch the range without end; DrawTrace treats the same values as
            // gaps.
            if (!std::isfinite(v)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (lo > hi) {
        lo = 0;
        hi = 1;
    }
    Bound(lo, hi);
}

// The index decides what DrawTrace paints: 0 lines, 1 point squares, 2 both. An unknown name
// counts as 0.
int StyleIndexOf(const std::string& style) {
    for (int i = 0; i < 3; ++i)
        if (style == ScopeStyleName(i)) return i;
    return 0;
}

// Uses span - 1 so that lo and hi land on the first and last pixel of the plot. With flip the axis
// runs upwards, as pixel rows count downwards: for from 20, span 101 and range 0 to 10, the value
// 5 gives 70 and 10 gives 20. The clamp keeps the later conversion to int within range.
double ToPixel(double v, double lo, double hi, int from, int span, bool flip) {
    double f = (v - lo) / (hi - lo) * (span - 1);
    double p = flip ? from + span - 1 - f : from + f;
    return std::clamp(p, -kPixelLimit, kPixelLimit);
}

// A value that is tiny against the step is a rounded zero. Setting it to 0 also removes the sign
// of a negative zero, which GridValues yields for lo = 0 (ceil of -1e-9) and which would print as
// "-0".
std::string Label(double v, double step) {
    if (std::fabs(v) < step * 1e-6) v = 0;
    return fmt::format("{:.4g}", v);
}

}  // namespace

// Some curves share a colour: 0 and 5 are red, 2 and 6 magenta, and numbers without a case are
// black.
COLORREF GraphCurveColour(int curve) {
    switch (curve) {
        case 0:
        case 5: return RGB(255, 0, 0);
        case 1: return RGB(0, 0, 255);
        case 2:
        case 6: return RGB(255, 0, 255);
        case 3: return RGB(0, 128, 0);
        default: return RGB(0, 0, 0);
    }
}

// Trace 0 is shown from the start; the minor steps of 2 for x and 1 for y hold until the grid
// setters replace them.
CGraphModel::CGraphModel() {
    traces_[0].shown = true;
    for (GraphTrace& t : traces_) {
        t.x.name = t.x.caption = "";
        t.x.minorStep = 2;
        t.y.minorStep = 1;
    }
}

// A negative size is stored as 0, which Render refuses.
void CGraphModel::SetPlotSize(int width, int height) { size_ = CSize(std::max(width, 0), std::max(height, 0)); }

// Takes only as many points as the shorter vector has, so that x and y of a curve stay equally
// long: 5 x values with 3 y values add 3 points. A hidden curve collects points too.
void CGraphModel::AppendPoints(int trace, int curve, const std::vector<double>& x, const std::vector<double>& y) {
    if (!Valid(trace, curve)) return;
    GraphCurve& c = traces_[static_cast<size_t>(trace)].curves[static_cast<size_t>(curve)];
    const size_t n = std::min(x.size(), y.size());
    c.x.insert(c.x.end(), x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    c.y.insert(c.y.end(), y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
}

// The stored points are emptied before x and y are read, so these must not be the curve's own
// vectors. Whether the curve is shown does not change.
void CGraphModel::ReplaceCurve(int trace, int curve, const std::vector<double>& x, const std::vector<double>& y) {
    ClearCurve(trace, curve);
    AppendPoints(trace, curve, x, y);
}

void CGraphModel::ShowCurve(int trace, int curve) {
    if (Valid(trace, curve)) traces_[static_cast<size_t>(trace)].curves[static_cast<size_t>(curve)].shown = true;
}
void CGraphModel::HideCurve(int trace, int curve) {
    if (Valid(trace, curve)) traces_[static_cast<size_t>(trace)].curves[static_cast<size_t>(curve)].shown = false;
}
void CGraphModel::ClearCurve(int trace, int curve) {
    if (!Valid(trace, curve)) return;
    GraphCurve& c = traces_[static_cast<size_t>(trace)].curves[static_cast<size_t>(curve)];
    c.x.clear();
    c.y.clear();
}
// Only the points go; axes, grid, ranges and shown flags stay. A bad trace number is caught in
// ClearCurve.
void CGraphModel::ClearTrace(int trace) {
    for (int c = 0; c < kGraphCurveCount; ++c) ClearCurve(trace, c);
}
void CGraphModel::ShowTrace(int trace) {
    if (Valid(trace)) traces_[static_cast<size_t>(trace)].shown = true;
}
void CGraphModel::HideTrace(int trace) {
    if (Valid(trace)) traces_[static_cast<size_t>(trace)].shown = false;
}
void CGraphModel::SetStyle(int trace, const std::string& style) {
    if (Valid(trace)) traces_[static_cast<size_t>(trace)].styleIndex = StyleIndexOf(style);
}
void CGraphModel::SetXAxis(int trace, const std::string& name, const std::string& caption) {
    if (!Valid(trace)) return;
    traces_[static_cast<size_t>(trace)].x.name = name;
    traces_[static_cast<size_t>(trace)].x.caption = caption;
}
void CGraphModel::SetYAxis(int trace, const std::string& name, const std::string& caption) {
    if (!Valid(trace)) return;
    traces_[static_cast<size_t>(trace)].y.name = name;
    traces_[static_cast<size_t>(trace)].y.caption = caption;
}

namespace {
// A step that is not finite or not above zero becomes 0, for which GridValues gives neither lines
// nor labels. The major step is minorStep times divisions, so 0.5 with 4 divisions puts a major
// line at every 2; at least 1 division keeps it from becoming zero or negative.
void SetGrid(GraphAxis& a, double minorStep, int divisions, bool major, bool minor) {
    a.minorStep = std::isfinite(minorStep) && minorStep > 0 ? minorStep : 0;
    a.divisions = std::max(divisions, 1);
    a.major = major;
    a.minor = minor;
}
}  // namespace

void CGraphModel::SetXGrid(int trace, double minorStep, int divisions, bool major, bool minor) {
    if (Valid(trace)) SetGrid(traces_[static_cast<size_t>(trace)].x, minorStep, divisions, major, minor);
}
void CGraphModel::SetYGrid(int trace, double minorStep, int divisions, bool major, bool minor) {
    if (Valid(trace)) SetGrid(traces_[static_cast<size_t>(trace)].y, minorStep, divisions, major, minor);
}
void CGraphModel::SetXCaption(int trace, const std::string& caption) {
    if (Valid(trace)) traces_[static_cast<size_t>(trace)].x.caption = caption;
}
void CGraphModel::SetYCaption(int trace, const std::string& caption) {
    if (Valid(trace)) traces_[static_cast<size_t>(trace)].y.caption = caption;
}
void CGraphModel::SetRecording(bool on) { recording_ = on; }

// The window takes precedence over the x limits until SetRanges drops it. A non-finite end leaves
// the earlier window in force, while one with to not above from is stored but passed over by
// XRange.
void CGraphModel::SetXWindow(int trace, double from, double to) {
    if (!Valid(trace) || !std::isfinite(from) || !std::isfinite(to)) return;
    GraphTrace& t = traces_[static_cast<size_t>(trace)];
    t.hasWindow = true;
    t.windowFrom = from;
    t.windowTo = to;
}

// Limits with minimum not below maximum, such as 0 and 0, make the axis follow its data. The units
// only divide the label numbers; an unusable unit becomes 1.
void CGraphModel::SetRanges(int trace, double xMin, double xMax, double yMin, double yMax, double xUnit,
                            double yUnit) {
    if (!Valid(trace)) return;
    GraphTrace& t = traces_[static_cast<size_t>(trace)];
    t.x.labelUnit = std::isfinite(xUnit) && xUnit > 0 ? xUnit : 1;
    t.y.labelUnit = std::isfinite(yUnit) && yUnit > 0 ? yUnit : 1;
    t.x.minimum = xMin;
    t.x.maximum = xMax;
    t.y.minimum = yMin;
    t.y.maximum = yMax;
    // Ends any x window, so a caller wanting both must call SetXWindow after SetRanges.
    t.hasWindow = false;
}

// Unlike the setters, which ignore a bad index, at() throws std::out_of_range; a negative number
// turns into a huge size_t and throws as well.
const GraphCurve& CGraphModel::Curve(int trace, int curve) const {
    return traces_.at(static_cast<size_t>(trace)).curves.at(static_cast<size_t>(curve));
}

int CGraphModel::ShownTraceCount() const {
    return static_cast<int>(std::count_if(traces_.begin(), traces_.end(), [](const GraphTrace& t) { return t.shown; }));
}

// The first usable source wins: the window, then the fixed limits, then the extent of the shown
// curves. NaN limits fail the comparison and so lead to the data.
void CGraphModel::XRange(int trace, double& lo, double& hi) const {
    const GraphTrace& t = Trace(trace);
    if (t.hasWindow && t.windowTo > t.windowFrom) {
        lo = t.windowFrom;
        hi = t.windowTo;
    } else if (t.x.minimum < t.x.maximum) {
        lo = t.x.minimum;
        hi = t.x.maximum;
    } else {
        DataExtent(t, true, lo, hi);
    }
    Bound(lo, hi);
}

// The x window plays no part here: a y axis that follows its data spans all points of the shown
// curves, including those outside the window.
void CGraphModel::YRange(int trace, double& lo, double& hi) const {
    const GraphTrace& t = Trace(trace);
    if (t.y.minimum < t.y.maximum) {
        lo = t.y.minimum;
        hi = t.y.maximum;
    } else {
        DataExtent(t, false, lo, hi);
    }
    Bound(lo, hi);
}

// The band of the plot size a trace takes: all of it, or the upper or
// lower half when both traces are shown.
CRect CGraphModel::SlotOf(int trace) const {
    if (!Trace(trace).shown) return CRect();
    // A single shown trace gets the full height, whichever of the two it is.
    if (ShownTraceCount() < 2) return CRect(0, 0, size_.cx, size_.cy);
    // With an odd height the lower band has the extra row: 301 gives 150 and 151.
    const int half = size_.cy / 2;
    return trace == 0 ? CRect(0, 0, size_.cx, half) : CRect(0, half, size_.cx, size_.cy);
}

// The slot less its margins: 400 x 300 at the origin leaves (54, 20) to (386, 266). ToPixel needs
// at least 2 pixels each way, so a slot narrower than 70 or lower than 56 has no plot area and
// DrawTrace skips it.
CRect CGraphModel::PlotArea(int trace) const {
    const CRect slot = SlotOf(trace);
    CRect r(slot.left + kMarginLeft, slot.top + kMarginTop, slot.right - kMarginRight, slot.bottom - kMarginBottom);
    if (r.right - r.left < 2 || r.bottom - r.top < 2) return CRect();
    return r;
}

bool CGraphModel::Render(CBitmap& out) const {
    if (size_.cx <= 0 || size_.cy <= 0) return false;
    // A bitmap of the right size is used again. Its old picture need not be cleared, because Draw
    // fills the whole plot size first.
    if (out.IsNull() || out.Width() != size_.cx || out.Height() != size_.cy)
        if (!out.Create(size_.cx, size_.cy)) return false;
    CDC dc(&out);
    Draw(dc);
    return true;
}

void CGraphModel::Draw(CDC& dc) const {
    dc.FillSolidRect(CRect(0, 0, size_.cx, size_.cy), kBackground);
    for (int t = 0; t < kGraphTraceCount; ++t) DrawTrace(dc, t);
}

namespace {

// Grid lines of one axis: the positions in value units of the multiples
// of `step` inside the range.
std::vector<double> GridValues(double lo, double hi, double step, double most) {
    // For the range 1 to 7 and step 2, k runs from 1 to 3 and gives 2, 4 and 6.
    std::vector<double> out;
    // The negated test also catches a NaN step. Too dense a grid gives no values at all rather
    // than a thinned set: 100 steps in the range exceed the major limit of 40, and the labels go
    // with the lines.
    if (!(step > 0) || (hi - lo) / step > most) return out;
    // Multiplying k by the step keeps rounding errors from adding up. The small tolerances save
    // lines at the very ends: 3 * 0.1 comes out just above 0.3 and would otherwise be lost for hi
    // = 0.3.
    for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + step * 1e-9; k += 1) out.push_back(k * step);
    return out;
}

// Expects the pen and the clip region to be selected already. A single point still shows, as the
// one pixel set at the end.
void PolylineClipped(CDC& dc, const std::vector<CPoint>& pts) {
    if (pts.empty()) return;
    dc.MoveTo(pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i) dc.LineTo(pts[i].x, pts[i].y);
    // LineTo leaves out the last point.
    dc.SetPixel(pts.back().x, pts.back().y, dc.GetPen().colour);
}

}  // namespace

// The order matters: grid and texts go first, the curves are painted over the grid under a clip
// region, and the frame comes last with the clip lifted. The ranges are read once so that lines,
// labels and curves agree.
void CGraphModel::DrawTrace(CDC& dc, int trace) const {
    const CRect area = PlotArea(trace);
    if (area.right <= area.left) return;
    const GraphTrace& t = Trace(trace);
    double xlo, xhi, ylo, yhi;
    XRange(trace, xlo, xhi);
    YRange(trace, ylo, yhi);
    const int w = area.right - area.left, h = area.bottom - area.top;
    auto px = [&](double v) { return ToPixel(v, xlo, xhi, area.left, w, false); };
    auto py = [&](double v) { return ToPixel(v, ylo, yhi, area.top, h, true); };

    // The previous font is kept so that it can be selected again at the end.
    const CFont* oldFont = dc.SelectFont(&GraphFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kText);

    // Grid: minor lines first, major lines over them, labels at the majors.
    auto grid = [&](const GraphAxis& a, double lo, double hi, bool vertical) {
        const double majorStep = a.minorStep * a.divisions;
        if (a.minor)
            for (double v : GridValues(lo, hi, a.minorStep, kMostMinorLines)) {
                dc.SelectPen(CPen(PS_SOLID, 1, kMinorGrid));
                const int p = static_cast<int>(std::lround(vertical ? px(v) : py(v)));
                if (vertical) {
                    dc.MoveTo(p, area.top);
                    dc.LineTo(p, area.bottom);
                } else {
                    dc.MoveTo(area.left, p);
                    dc.LineTo(area.right, p);
                }
            }
        for (double v : GridValues(lo, hi, majorStep, kMostMajorLines)) {
            const int p = static_cast<int>(std::lround(vertical ? px(v) : py(v)));
            // Only the line depends on this flag; the label below is written either way, so an
            // axis without major lines still has its numbers.
            if (a.major) {
                dc.SelectPen(CPen(PS_SOLID, 1, kMajorGrid));
                if (vertical) {
                    dc.MoveTo(p, area.top);
                    dc.LineTo(p, area.bottom);
                } else {
                    dc.MoveTo(area.left, p);
                    dc.LineTo(area.right, p);
                }
            }
            // Value and step are divided by the same unit, which keeps the zero test in Label in
            // proportion: 0.004 with unit 0.001 reads "4".
            const std::string text = Label(v / a.labelUnit, majorStep / a.labelUnit);
            if (vertical) {
                dc.SetTextAlign(TA_CENTER | TA_TOP);
                dc.TextOut(p, area.bottom + 3, text);
            } else {
                dc.SetTextAlign(TA_RIGHT | TA_TOP);
                // Half the text height up, so that the label is centred on its grid line.
                dc.TextOut(area.left - 4, p - kTextHeight / 2, text);
            }
        }
    };
    grid(t.x, xlo, xhi, true);
    grid(t.y, ylo, yhi, false);

    // Captions: x below the labels, y above the plot's left edge.
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    dc.TextOut((area.left + area.right) / 2, area.bottom + kTextHeight + 6, t.x.caption);
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    dc.TextOut(area.left, area.top - kTextHeight - 5, t.y.caption);

    // The curves, clipped to the plot.
    dc.SelectClipRect(&area);
    std::vector<CPoint> pts;
    for (int c = 0; c < kGraphCurveCount; ++c) {
        const GraphCurve& curve = t.curves[static_cast<size_t>(c)];
        if (!curve.shown || curve.x.empty()) continue;
        const COLORREF colour = GraphCurveColour(c);
        dc.SelectPen(CPen(PS_SOLID, 1, colour));
        pts.clear();
        // Paints the run of points gathered so far and empties it, so that the next run is not
        // joined to it. A square covers 3 x 3 pixels around its point: x = 10 fills 9 to 11.
        auto flush = [&] {
            if (t.styleIndex != 1) PolylineClipped(dc, pts);
            if (t.styleIndex != 0)
                for (const CPoint& p : pts) dc.FillSolidRect(CRect(p.x - 1, p.y - 1, p.x + 2, p.y + 2), colour);
            pts.clear();
        };
        const size_t n = std::min(curve.x.size(), curve.y.size());
        for (size_t i = 0; i < n; ++i) {
            // For y values 1, 2, NaN, 4 the line style draws a line from 1 to 2 and a lone pixel
            // at 4.
            if (!std::isfinite(curve.x[i]) || !std::isfinite(curve.y[i])) {
                flush();  // a gap in the curve
                continue;
            }
            const CPoint p(static_cast<int>(std::lround(px(curve.x[i]))), static_cast<int>(std::lround(py(curve.y[i]))));
            // Runs of points on one pixel draw nothing new.
            if (!pts.empty() && pts.back() == p && t.styleIndex == 0) continue;
            pts.push_back(p);
        }
        // The last run has no gap after it to trigger its painting.
        flush();
    }
    // The frame lies outside the clip region and would not show if this were still in force.
    dc.SelectClipRect(nullptr);

    // The frame over everything.
    dc.FrameRect(CRect(area.left - 1, area.top - 1, area.right + 1, area.bottom + 1), CBrush::MakeSolid(kFrame));
    dc.SelectFont(oldFont);
}

// --- The wrapper ---

CGraphAx::~CGraphAx() = default;

// A second call keeps the present model with its curves and settings.
bool CGraphAx::Create() {
    if (!model_) model_ = std::make_unique<CGraphModel>();
    return true;
}

// Here and in the calls below, a call made while Live() is false is dropped, not queued, so
// settings made before Create have to be given again.
void CGraphAx::SetPlotSize(int width, int height) {
    if (Live()) model_->SetPlotSize(width, height);
}
void CGraphAx::AppendPoints(int trace, int curve, const std::vector<double>& x, const std::vector<double>& y) {
    if (Live()) model_->AppendPoints(trace, curve, x, y);
}
void CGraphAx::ReplaceCurve(int trace, int curve, const std::vector<double>& x, const std::vector<double>& y) {
    if (Live()) model_->ReplaceCurve(trace, curve, x, y);
}
void CGraphAx::ShowCurve(int trace, int curve) {
    if (Live()) model_->ShowCurve(trace, curve);
}
void CGraphAx::HideCurve(int trace, int curve) {
    if (Live()) model_->HideCurve(trace, curve);
}
void CGraphAx::ClearCurve(int trace, int curve) {
    if (Live()) model_->ClearCurve(trace, curve);
}
void CGraphAx::ClearTrace(int trace) {
    if (Live()) model_->ClearTrace(trace);
}
void CGraphAx::ShowTrace(int trace) {
    if (Live()) model_->ShowTrace(trace);
}
void CGraphAx::HideTrace(int trace) {
    if (Live()) model_->HideTrace(trace);
}
void CGraphAx::SetStyle(int trace, const std::string& style) {
    if (Live()) model_->SetStyle(trace, style);
}
void CGraphAx::SetXAxis(int trace, const std::string& name, const std::string& caption) {
    if (Live()) model_->SetXAxis(trace, name, caption);
}
void CGraphAx::SetYAxis(int trace, const std::string& name, const std::string& caption) {
    if (Live()) model_->SetYAxis(trace, name, caption);
}
void CGraphAx::SetXGrid(int trace, double minorStep, int divisions, bool major, bool minor) {
    if (Live()) model_->SetXGrid(trace, minorStep, divisions, major, minor);
}
void CGraphAx::SetYGrid(int trace, double minorStep, int divisions, bool major, bool minor) {
    if (Live()) model_->SetYGrid(trace, minorStep, divisions, major, minor);
}
void CGraphAx::SetXCaption(int trace, const std::string& caption) {
    if (Live()) model_->SetXCaption(trace, caption);
}
void CGraphAx::SetYCaption(int trace, const std::string& caption) {
    if (Live()) model_->SetYCaption(trace, caption);
}
void CGraphAx::SetRecording(bool on) {
    if (Live()) model_->SetRecording(on);
}
void CGraphAx::SetXWindow(int trace, double from, double to) {
    if (Live()) model_->SetXWindow(trace, from, to);
}
void CGraphAx::SetRanges(int trace, double xMin, double xMax, double yMin, double yMax, double xUnit, double yUnit) {
    if (Live()) model_->SetRanges(trace, xMin, xMax, yMin, yMax, xUnit, yUnit);
}
// Live() is tested first so that model_ is not used without a model; the answer is then false and
// the bitmap stays untouched.
bool CGraphAx::RenderPicture(CBitmap& out) { return Live() && model_->Render(out); }
