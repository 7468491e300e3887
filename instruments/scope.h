// The scope view's model: it owns the scope settings, records while a
// recording runs (every accepted step of its design hands it a sample),
// sends the probe values to its graph widget as points, restarts or ends a
// recording when the number of samples is reached, and plots whole curves
// again when settings or probes change. No toolkit here: the desktop gives
// it a window (timers, size, repaint) and paints the graph's picture.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "instruments/graph_model.h"
#include "instruments/scope_toolbar.h"
#include "platform/geometry.h"

class CCircuit;
class CDC;
class CProbe;

// What the scope needs of its window. The defaults serve a scope without
// one: timers are taken as set and never fire.
class ScopeWindow {
public:
    virtual ~ScopeWindow() = default;
    virtual bool SetTimer(int id, int periodMs) {
        (void)id;
        (void)periodMs;
        return true;
    }
    virtual void KillTimer(int id) { (void)id; }
    virtual CSize GetClientSize() const { return CSize(0, 0); }
    // The graph's picture changed.
    virtual void Invalidate() {}
    // The window shows its picture again (unchanged).
    virtual void Repaint() {}
};

class CScope {
public:
    // Timer ids: the refresh timer runs while the design steps on every
    // idle pass, the view timer while the view is active.
    static constexpr int kRefreshTimer = 1543;
    static constexpr int kViewTimer = 1544;
    static constexpr int kTimerPeriodMs = 50;
    // Curve numbers inside a trace: 0-3 the colour probes, 4 the sound
    // probe, 5 and 6 the difference curves.
    static constexpr int kSoundCurve = 4;
    static constexpr int kCurveCount = 7;

    CScope();
    ~CScope();
    CScope(const CScope&) = delete;
    CScope& operator=(const CScope&) = delete;

    // Makes the graph wrapper (`graph` when given, else the standard one)
    // and its widget; `window` may be null (no timers, no size).
    bool Create(ScopeWindow* window, std::unique_ptr<CGraphAx> graph = nullptr);
    // Binds the design (null unbinds): the design then stores this scope's
    // settings, which start as those it was loaded with. A design with a
    // probe starts recording at once. Unbinding gives the design its
    // settings back; binding another design in place of one means the
    // document replaced it, and the old one is not touched.
    void OnInitialUpdate(CCircuit* design) { Bind(design); }
    void OnUpdate(CCircuit* design) { Bind(design); }
    void Bind(CCircuit* design);
    CCircuit* GetDesign() const { return design_; }
    CScopeToolbar& Settings() { return settings_; }
    CGraphAx* Graph() const { return graph_.get(); }
    const CGraphModel* Model() const { return graph_ ? graph_->Model() : nullptr; }

    // --- Recording. ---
    bool IsRecording() const { return recording_ != 0; }
    void StartRecording(bool send, bool reset);
    void StopRecording(bool send);
    // The loudspeaker's first recorded step: recording starts when it does
    // not run, and both traces show the sound curve.
    void StartSoundCurve();
    // After every accepted step while recording (step counts from 1).
    void OnNewSample(int step);
    void PlotSample(int step);
    // Hands the buffered points of a trace to the graph.
    void FlushTrace(int trace);
    void FlushAll();
    // The buffered points of a curve (for tests and the window).
    const std::vector<double>& BufferX(int trace, int curve) const;
    const std::vector<double>& BufferY(int trace, int curve) const;
    void AddPoint(int trace, int curve, double x, double y);

    // --- Whole curves. ---
    void RefreshTraces(bool restart);
    void ClearTraces();
    void ScrollToTime(double seconds);
    void DropProbeCurves(int number);
    void PlotProbeCurve(int trace, int probe);
    void PlotDifferenceCurve(int trace, int which);
    void PlotTrace(int trace);
    // Sends a trace's settings to the graph; with `before` only what
    // differs from it (and a re-plot when a range, quantity, prefix or x
    // probe changed), else everything.
    void ApplyTrace(int trace, const CScopeTrace* before);
    void ApplyAllTraces();
    // "Two graphs" on or off.
    void ShowSecondTrace(bool on);
    void UpdateAxisTitles();
    std::string AxisCaption(int trace, bool xAxis) const;

    // --- The sound probe's selection. ---
    void ResetSoundSelection();
    void SetSoundSelection(int from, int to);
    void GetSoundSelection(int& from, int& to) const;
    bool TakeRedraw();

    // --- Timers, layout and the window. ---
    void StartRefreshTimer();
    void StopRefreshTimer();
    bool IsRefreshTimerRunning() const { return refreshTimer_ != 0; }
    void StartViewTimer();
    bool IsViewTimerRunning() const { return viewTimer_ != 0; }
    void KillTimers();
    // A tick of either timer: buffered points reach the graph.
    void OnTimer(int id);
    void BeginLayout() { inLayout_ = 1; }
    void EndLayout();
    void DisableGraph();
    void OnSize(int width, int height);
    bool IsVisible() const { return visible_ != 0; }
    // Whether the frame shows the graph pane.
    void SetShown(bool shown) { shown_ = shown; }
    bool IsShown() const { return shown_; }
    // The page print: the graph's picture scaled into the printable
    // rectangle less 40 units each side and 50 at the top, centred.
    void Print(CDC& dc, const CRect& printable);

    double WindowLength() const { return windowLength_; }
    double WindowStart() const { return windowStart_; }

private:
    CProbe* ProbeOf(int number) const;
    double SampleRate() const;
    int SampleCount() const;
    bool TimeBased(int trace) const;
    bool Accepts(int trace, CProbe* probe) const;
    double AxisValue(double v, uint32_t quantity) const;
    void EmptyBuffers();
    void DropBuffer(int trace, int curve);
    void SendRanges(int trace);
    void SendWindow(double from, double to);
    void PlaceSoundWindow(int samples);
    void Unbind();

    CCircuit* design_ = nullptr;
    ScopeWindow* window_ = nullptr;
    std::unique_ptr<CGraphAx> graph_;
    CScopeToolbar settings_;
    int visible_ = 0;
    int redraw_ = 0;
    int inLayout_ = 0;
    int recording_ = 0;
    int refreshTimer_ = 0;
    int viewTimer_ = 0;
    int flushing_ = 0;
    int flushed_ = 0;
    bool shown_ = false;
    double windowLength_ = 0;
    double windowStart_ = 0;
    struct Buffers {
        std::array<std::vector<double>, kCurveCount> x, y;
    };
    std::array<Buffers, kGraphTraceCount> buffers_;
};
