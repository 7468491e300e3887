// The graph widget the scope view draws with: one or two stacked plots
// (traces), each with an x and a y axis (names, captions, ranges, grid
// lines), a plot style and seven curves (0 red, 1 blue, 2 purple, 3 green,
// 4 sound; 5 and 6 are held but the scope sends its difference curves as
// 0 and 2). CGraphModel keeps the state and draws it through graphics/;
// CGraphAx is the wrapper the scope calls, one named method per command,
// which does nothing once the graph is disabled.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "graphics/draw_types.h"
#include "platform/geometry.h"

class CBitmap;
class CDC;

constexpr int kGraphTraceCount = 2;
constexpr int kGraphCurveCount = 7;

struct GraphCurve {
    std::vector<double> x, y;
    bool shown = true;
};

struct GraphAxis {
    std::string name;     // the quantity's name
    std::string caption;  // shown beside the axis: "Time (ms)"
    double minorStep = 0;  // distance of the minor grid lines; 0 none
    int divisions = 5;     // minor steps per major step
    bool major = true, minor = true;
    // The range in the values' units; a minimum not below the maximum
    // means "fit the data".
    double minimum = 0, maximum = 0;
    // The labels show values divided by this (the axis' unit prefix).
    double labelUnit = 1;
};

struct GraphTrace {
    bool shown = false;
    int styleIndex = 0;  // 0 lines, 1 points, 2 lines and points
    GraphAxis x, y;
    // The visible x window of a time-based trace; overrides the x range.
    bool hasWindow = false;
    double windowFrom = 0, windowTo = 0;
    std::array<GraphCurve, kGraphCurveCount> curves;
};

// The pen colour of a curve number.
COLORREF GraphCurveColour(int curve);

class CGraphModel {
public:
    CGraphModel();

    // --- Commands (the widget's numbered methods in brackets). ---
    void SetPlotSize(int width, int height);  // 1
    void AppendPoints(int trace, int curve, const std::vector<double>& x, const std::vector<double>& y);  // 4
    void ReplaceCurve(int trace, int curve, const std::vector<double>& x, const std::vector<double>& y);  // 5
    void ShowCurve(int trace, int curve);                     // 6
    void HideCurve(int trace, int curve);                     // 7
    void ClearCurve(int trace, int curve);                    // 8
    void ClearTrace(int trace);                               // 9
    void ShowTrace(int trace);                                // 10
    void HideTrace(int trace);                                // 11
    void SetStyle(int trace, const std::string& style);       // 12
    void SetXAxis(int trace, const std::string& name, const std::string& caption);  // 16
    void SetYAxis(int trace, const std::string& name, const std::string& caption);  // 17
    void SetXGrid(int trace, double minorStep, int divisions, bool major, bool minor);  // 18
    void SetYGrid(int trace, double minorStep, int divisions, bool major, bool minor);  // 19
    void SetXCaption(int trace, const std::string& caption);  // 20
    void SetYCaption(int trace, const std::string& caption);  // 21
    void SetRecording(bool on);                               // 22
    void SetXWindow(int trace, double from, double to);       // 24
    // The axis ranges of a trace from its settings (drops an x window),
    // and the units its labels count in.
    void SetRanges(int trace, double xMin, double xMax, double yMin, double yMax, double xUnit = 1, double yUnit = 1);

    // Draws the whole graph at the plot size; false when the size is empty.
    bool Render(CBitmap& out) const;  // 25
    void Draw(CDC& dc) const;

    // --- State. ---
    CSize GetPlotSize() const { return size_; }
    bool IsRecording() const { return recording_; }
    const GraphTrace& Trace(int trace) const { return traces_.at(static_cast<size_t>(trace)); }
    const GraphCurve& Curve(int trace, int curve) const;
    int ShownTraceCount() const;
    // The inner rectangle of a trace's plot (pixels; right and bottom
    // exclusive); empty when the trace is not shown or there is no room.
    CRect PlotArea(int trace) const;
    // The x and y ranges a trace is drawn with (window, settings or the
    // data's extent).
    void XRange(int trace, double& lo, double& hi) const;
    void YRange(int trace, double& lo, double& hi) const;

private:
    static bool Valid(int trace) { return trace >= 0 && trace < kGraphTraceCount; }
    static bool Valid(int trace, int curve) { return Valid(trace) && curve >= 0 && curve < kGraphCurveCount; }
    CRect SlotOf(int trace) const;
    void DrawTrace(CDC& dc, int trace) const;

    CSize size_{0, 0};
    bool recording_ = false;
    std::array<GraphTrace, kGraphTraceCount> traces_;
};

// The wrapper the scope calls. Create makes the model; after Disable every
// call is skipped (and Render answers false). The methods are virtual so
// that a test can watch what the scope sends.
class CGraphAx {
public:
    CGraphAx() = default;
    virtual ~CGraphAx();
    CGraphAx(const CGraphAx&) = delete;
    CGraphAx& operator=(const CGraphAx&) = delete;

    bool Create();
    bool IsCreated() const { return model_ != nullptr; }
    void Disable() { disabled_ = true; }
    bool IsDisabled() const { return disabled_; }
    // The model, or null before Create.
    const CGraphModel* Model() const { return model_.get(); }

    virtual void SetPlotSize(int width, int height);
    virtual void AppendPoints(int trace, int curve, const std::vector<double>& x, const std::vector<double>& y);
    virtual void ReplaceCurve(int trace, int curve, const std::vector<double>& x, const std::vector<double>& y);
    virtual void ShowCurve(int trace, int curve);
    virtual void HideCurve(int trace, int curve);
    virtual void ClearCurve(int trace, int curve);
    virtual void ClearTrace(int trace);
    virtual void ShowTrace(int trace);
    virtual void HideTrace(int trace);
    virtual void SetStyle(int trace, const std::string& style);
    virtual void SetXAxis(int trace, const std::string& name, const std::string& caption);
    virtual void SetYAxis(int trace, const std::string& name, const std::string& caption);
    virtual void SetXGrid(int trace, double minorStep, int divisions, bool major, bool minor);
    virtual void SetYGrid(int trace, double minorStep, int divisions, bool major, bool minor);
    virtual void SetXCaption(int trace, const std::string& caption);
    virtual void SetYCaption(int trace, const std::string& caption);
    virtual void SetRecording(bool on);
    virtual void SetXWindow(int trace, double from, double to);
    virtual void SetRanges(int trace, double xMin, double xMax, double yMin, double yMax, double xUnit, double yUnit);
    virtual bool RenderPicture(CBitmap& out);

protected:
    bool Live() const { return model_ && !disabled_; }

private:
    std::unique_ptr<CGraphModel> model_;
    bool disabled_ = false;
};
