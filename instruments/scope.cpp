/*
 * Feeds a graph with curves made from the samples that a design's probes record. While recording,
 * OnNewSample passes a step to PlotSample, which buffers points per trace and curve; a timer tick,
 * a stop or a restart flushes the buffers, which appends them to the graph. When settings change,
 * whole curves are rebuilt from the probes' rings instead, and the matching buffers are dropped
 * first so that no point is drawn twice. A design must be bound before anything is recorded; its
 * settings are copied in by Bind and copied back by Unbind.
 */
#include "instruments/scope.h"

#include <algorithm>
#include <cmath>

#include "core/circuit.h"
#include "graphics/bitmap.h"
#include "graphics/dc.h"
#include "instruments/probe.h"
#include "instruments/quantities.h"

namespace {

// The order in which buffered curves reach the graph.
constexpr int kFlushOrder[] = {0, 1, 2, 3, kScopeCurveRedMinusBlue, kScopeCurvePurpleMinusGreen, CScope::kSoundCurve};

// The graph shows a difference curve in place of its first probe's curve.
int SentCurve(int curve) {
    // Sharing the graph's curve works because PlotSample buffers, for each pair of probes, either
    // the difference or the two single curves, not both in one step.
    if (curve == kScopeCurveRedMinusBlue) return 0;
    if (curve == kScopeCurvePurpleMinusGreen) return 2;
    return curve;
}

int SamplesSetting(const CScopeToolbar& s) {
    const double v = s.GetSampleCount().GetValue();
    // A count that is not finite or is below 1 becomes 1, and the ring size is the upper limit:
    // 2.5 gives 3, 20000 gives 9999.
    if (!std::isfinite(v) || v < 1) return 1;
    return static_cast<int>(std::min(std::lround(v), static_cast<long>(CProbe::kRingSize)));
}

// Base units of one axis step of a grid box (its mantissa counts in the
// axis' prefix).
double GridStepValue(const CNumber& step, int prefix) {
    double m = 0;
    step.GetMantissa(m);
    return m * CNumber::PrefixScale(prefix);
}

}  // namespace

CScope::CScope() { settings_.SetScope(this); }

CScope::~CScope() {
    // Both calls can still reach the window, KillTimers directly and Unbind through the last
    // flush, so a window given to Create has to outlive the scope.
    KillTimers();
    Unbind();
}

bool CScope::Create(ScopeWindow* window, std::unique_ptr<CGraphAx> graph) {
    // While this flag is set, OnSize leaves the graph alone; the size is sent once below, after
    // the graph has been created.
    inLayout_ = 1;
    window_ = window;
    graph_ = graph ? std::move(graph) : std::make_unique<CGraphAx>();
    const bool made = graph_->Create();
    if (window_) {
        const CSize size = window_->GetClientSize();
        graph_->SetPlotSize(size.cx, size.cy);
    }
    inLayout_ = 0;
    ApplyAllTraces();
    return made;
}

// --- The design ---

void CScope::Unbind() {
    if (!design_) return;
    // Recording ends while the design is still bound, and what was buffered still reaches the
    // graph. The settings edited in the scope then go back into the design, where the next Bind
    // reads them.
    StopRecording(false);
    design_->AttachScopeSettings(nullptr);
    design_->GetScopeSettings().CopySettingsFrom(settings_);
    design_ = nullptr;
}

void CScope::Bind(CCircuit* design) {
    if (design == design_) return;
    if (design_ && design) {
        // The document replaced its design (undo, redo): the old one is
        // gone already and is not touched.
        design_ = nullptr;
        // The state is reset by hand because StopRecording would flush the old design's points to
        // the graph. With design_ already null, the Unbind below returns at once and writes no
        // settings into the old design.
        recording_ = 0;
        flushed_ = 0;
        EmptyBuffers();
    }
    Unbind();
    if (!design) return;
    settings_.CopySettingsFrom(design->GetScopeSettings());
    design_ = design;
    design->AttachScopeSettings(&settings_);
    if (graph_) {
        ClearTraces();
        ApplyAllTraces();
    }
    // A design that has probes samples from the start.
    if (design->GetProbeCount() > 0 || design->soundProbe) RefreshTraces(true);
}

CProbe* CScope::ProbeOf(int number) const {
    // Null is returned without a design, for a number outside 0 to kSoundCurve, and when what the
    // design finds is not a CProbe. Callers rely on this to skip absent probes.
    if (!design_ || number < 0 || number > kSoundCurve) return nullptr;
    return dynamic_cast<CProbe*>(design_->FindProbeByColour(number));
}

double CScope::SampleRate() const { return design_ ? design_->sampleRate : 0.0; }

// The design's counter is held to the ring size, so whole curves never ask for the time of more
// samples than a ring can hold.
int CScope::SampleCount() const { return design_ ? std::clamp(design_->samplesRecorded, 0, CProbe::kRingSize) : 0; }

bool CScope::TimeBased(int trace) const {
    return settings_.GetTraceXQuantity(trace) == static_cast<int>(kQuantityTime);
}

bool CScope::Accepts(int trace, CProbe* probe) const { return probe && settings_.TraceAcceptsProbe(trace, probe); }

double CScope::AxisValue(double v, uint32_t quantity) const {
    // Without a design both flags are false, so angles come out in degrees and angular velocities
    // in rpm.
    const bool radians = design_ && design_->angleUnit != 0;
    const bool radPerSecond = design_ && design_->angularSpeedUnit != 0;
    return ScopeAxisValue(v, quantity, radians, radPerSecond);
}

// --- Recording ---

void CScope::EmptyBuffers() {
    for (Buffers& b : buffers_) {
        for (auto& v : b.x) v.clear();
        for (auto& v : b.y) v.clear();
    }
}

void CScope::StartRecording(bool send, bool reset) {
    // A call during a recording does nothing. Callers that want a restart therefore clear
    // recording_ first, as RefreshTraces and OnNewSample do.
    if (recording_ || !design_) return;
    if (design_->IsPaused()) design_->SetPaused(0);
    const double r = SampleRate();
    // The play length counts samples, so 2000 samples at a rate of 1000 give a window of 2 s. Its
    // start is set one length before zero, here -2, from where PlotSample moves it on. A rate of
    // zero gives length 0, which keeps the window from moving.
    windowLength_ = r > 0 ? design_->autoPlayLength / r : 0.0;
    windowStart_ = -windowLength_;
    design_->ResetTimeBase(reset);
    // The curves of the recording before belong to another time base.
    ClearTraces();
    recording_ = 1;
    if (send && graph_) graph_->SetRecording(true);
}

void CScope::StartSoundCurve() {
    if (!design_) return;
    StartRecording(true, false);
    // StartRecording may have returned early because a recording was already running; the sound
    // curve is made visible in either case.
    if (graph_)
        for (int trace = 0; trace < kGraphTraceCount; ++trace) graph_->ShowCurve(trace, kSoundCurve);
}

void CScope::StopRecording(bool send) {
    if (!recording_) return;
    // The flush has to come before EmptyBuffers, or the points gathered since the last timer tick
    // would be lost.
    FlushAll();
    recording_ = 0;
    flushed_ = 0;
    EmptyBuffers();
    if (send && graph_) graph_->SetRecording(false);
}

void CScope::RefreshTraces(bool restart) {
    // Unlike StopRecording, this discards the buffered points, since StartRecording clears the
    // curves anyway. Clearing recording_ gets past the guard there. The argument decides only
    // whether the graph is told that recording has started.
    if (recording_) {
        EmptyBuffers();
        recording_ = 0;
    }
    StartRecording(restart, false);
}

void CScope::OnNewSample(int step) {
    if (!recording_) return;
    const bool reRecord = settings_.GetReRecord() != 0;
    // With a sample count of 500, step 500 is still plotted normally, while step 501 ends the
    // recording or, with re-record on, starts it over. Re-record can also restart earlier, as soon
    // as either trace reports that its time window has passed.
    if (step > SamplesSetting(settings_)) {
        if (!reRecord) {
            StopRecording(true);
            return;
        }
    } else {
        const double r = SampleRate();
        const double t = r > 0 ? CCircuit::StepTime(step, r) : 0.0;
        if (!(reRecord && (settings_.IsTimeWindowPassed(0, t) || settings_.IsTimeWindowPassed(1, t)))) {
            PlotSample(step);
            return;
        }
    }
    // Restart: what the sweep buffered reaches the graph first.
    flushing_ = 1;
    FlushAll();
    flushing_ = 0;
    flushed_ = 1;
    // StartRecording would return at once if this were still set. The graph is not told about the
    // restart, as it was not told of a stop either.
    recording_ = 0;
    StartRecording(false, !IsRefreshTimerRunning());
    PlotSample(step);
}

void CScope::AddPoint(int trace, int curve, double x, double y) {
    // Points with an index out of range are dropped without notice. Both lists grow together, so x
    // and y stay paired and testing one of them for emptiness is enough.
    if (trace < 0 || trace >= kGraphTraceCount || curve < 0 || curve >= kCurveCount) return;
    Buffers& b = buffers_[static_cast<size_t>(trace)];
    b.x[static_cast<size_t>(curve)].push_back(x);
    b.y[static_cast<size_t>(curve)].push_back(y);
}

const std::vector<double>& CScope::BufferX(int trace, int curve) const {
    // An index out of range throws std::out_of_range here, whereas AddPoint ignores it. The
    // reference is to the live buffer, which the next flush empties.
    return buffers_.at(static_cast<size_t>(trace)).x.at(static_cast<size_t>(curve));
}
const std::vector<double>& CScope::BufferY(int trace, int curve) const {
    return buffers_.at(static_cast<size_t>(trace)).y.at(static_cast<size_t>(curve));
}

void CScope::PlotSample(int step) {
    if (!design_) return;
    const double r = SampleRate();
    if (!(r > 0)) return;
    // Sample b was recorded by this step, and stands at the step's end.
    const int b = step - 1;
    const double t = CCircuit::StepTime(step, r);
    for (int trace = 0; trace < kGraphTraceCount; ++trace) {
        if (!settings_.IsTraceEnabled(trace)) continue;
        const uint32_t xq = static_cast<uint32_t>(settings_.GetTraceXQuantity(trace));
        const uint32_t yq = static_cast<uint32_t>(settings_.GetTraceYQuantity(trace));
        const int xProbe = settings_.GetTraceXProbe(trace);
        CProbe* fixedX = xProbe == kScopeNoXProbe ? nullptr : ProbeOf(xProbe);
        // On an axis other than time, a fixed x probe supplies x for every curve of the trace, so
        // without a usable sample from it the whole trace is skipped for this step. With
        // kScopeNoXProbe each probe supplies its own x. A time axis does not need the x probe at
        // all.
        if (xq != kQuantityTime && xProbe != kScopeNoXProbe &&
            (!fixedX || !fixedX->IsSampleValid(b) || !Accepts(trace, fixedX)))
            continue;
        // The sample of a probe: its x and y values; false when it has none.
        auto sample = [&](CProbe* p, double& x, double& y) {
            if (!p || !p->IsSampleValid(b) || !Accepts(trace, p)) return false;
            if (xq == kQuantityTime) {
                x = t;
            } else {
                CProbe* src = fixedX ? fixedX : p;
                if (!src->IsSampleValid(b)) return false;
                x = AxisValue(src->GetSample(b, xq), xq);
            }
            y = yq == kQuantityTime ? t : AxisValue(p->GetSample(b, yq), yq);
            return true;
        };
        double x = 0, y = 0;
        if (CProbe* sound = ProbeOf(kSoundCurve); sample(sound, x, y)) {
            AddPoint(trace, kSoundCurve, x, y);
            // The sound curve moves the time window by whole lengths, one length behind the newest
            // sample. With a length of 2 s the window is -2 to 0 at step 1, becomes 0 to 2 once t
            // passes 2 s, and 2 to 4 once t passes 4 s. PlaceSoundWindow follows the same rule for
            // whole curves.
            if (step == 1) {
                SendWindow(windowStart_, windowStart_ + windowLength_);
            } else if (windowLength_ > 0 && t - windowLength_ > windowStart_ + windowLength_) {
                windowStart_ += windowLength_;
                SendWindow(windowStart_, windowStart_ + windowLength_);
            }
        }
        for (int first : {0, 2}) {
            const int diff = first == 0 ? kScopeCurveRedMinusBlue : kScopeCurvePurpleMinusGreen;
            CProbe* a = ProbeOf(first);
            CProbe* c = ProbeOf(first + 1);
            // A difference needs samples from both probes; if one is missing, nothing is added. On
            // a time axis x stays t, because subtracting the two equal times would put every point
            // at 0. When the difference is off, both single curves are buffered whether shown or
            // not, and their visibility is left to the graph.
            if (settings_.IsCurveShown(trace, diff)) {
                double xa = 0, ya = 0, xc = 0, yc = 0;
                if (sample(a, xa, ya) && sample(c, xc, yc)) AddPoint(trace, diff, xq == kQuantityTime ? t : xa - xc, ya - yc);
            } else {
                if (sample(a, x, y)) AddPoint(trace, first, x, y);
                if (sample(c, x, y)) AddPoint(trace, first + 1, x, y);
            }
        }
    }
}

void CScope::FlushTrace(int trace) {
    if (trace < 0 || trace >= kGraphTraceCount) return;
    Buffers& b = buffers_[static_cast<size_t>(trace)];
    // Falling x values point to a restart only on a time axis. With another quantity on x the
    // curve may run backwards at any time, so it is not cut.
    const bool cutAtRestart = settings_.GetReRecord() != 0 && TimeBased(trace);
    for (int curve : kFlushOrder) {
        std::vector<double>& xs = b.x[static_cast<size_t>(curve)];
        std::vector<double>& ys = b.y[static_cast<size_t>(curve)];
        const size_t n = std::min(xs.size(), ys.size());
        if (n == 0) continue;
        if (cutAtRestart && n >= 2 && xs[n - 1] < xs[0]) {
            // The recording restarted inside the buffer: only the longer
            // of the two runs goes on.
            size_t cut = 1;
            while (cut < n && xs[cut] >= xs[cut - 1]) ++cut;
            // Here cut is the length of the first run. For 8, 9, 10, 1, 2 it is 3, more than 5 / 2
            // = 2, so 8, 9, 10 stay. For 9, 10, 1, 2, 3 it is 2, so the newer run 1, 2, 3 stays.
            // Two runs of equal length also leave the newer one.
            if (cut > n / 2) {
                xs.resize(cut);
                ys.resize(cut);
            } else {
                xs.erase(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(cut));
                ys.erase(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(cut));
            }
        }
        if (graph_) graph_->AppendPoints(trace, SentCurve(curve), xs, ys);
        // The lists are emptied even when there is no graph to take them, so they do not grow from
        // flush to flush.
        xs.clear();
        ys.clear();
    }
}

void CScope::FlushAll() {
    bool any = false;
    for (const Buffers& b : buffers_)
        for (const auto& v : b.x) any = any || !v.empty();
    // A timer tick with nothing buffered ends here and causes no repaint.
    if (!any) return;
    for (int trace = 0; trace < kGraphTraceCount; ++trace) FlushTrace(trace);
    if (window_) window_->Invalidate();
}

// --- Whole curves ---

void CScope::ClearTraces() {
    // The buffers go first, or the next flush would bring points of the cleared curves back. The
    // sound selection is reset as well, since its indices refer to samples of the cleared
    // recording.
    EmptyBuffers();
    if (graph_) {
        graph_->ClearTrace(0);
        if (settings_.IsTraceEnabled(1)) graph_->ClearTrace(1);
    }
    ResetSoundSelection();
    if (window_) window_->Invalidate();
}

void CScope::SendWindow(double from, double to) {
    if (!graph_) return;
    // The limits are in seconds, so traces with another quantity on x keep their range.
    for (int trace = 0; trace < kGraphTraceCount; ++trace)
        if (settings_.IsTraceEnabled(trace) && TimeBased(trace)) graph_->SetXWindow(trace, from, to);
}

void CScope::PlaceSoundWindow(int samples) {
    const double r = SampleRate();
    // A length or rate read from a damaged file moves no window.
    if (!(windowLength_ > 0) || !(r > 0) || samples <= 0) return;
    // Puts the window on the last complete length before the newest sample: with t = 5.3 s and a
    // length of 2 s, 5.3 - 1.3 - 2 gives a start of 2 and a window of 2 to 4 s. A rate above 0
    // implies a bound design, so design_ needs no check of its own.
    const double t = design_->SampleTime(samples - 1);
    windowStart_ = t - std::fmod(t, windowLength_) - windowLength_;
    SendWindow(windowStart_, windowStart_ + windowLength_);
}

void CScope::ScrollToTime(double seconds) {
    // The argument becomes the length of the window; where the window stands follows from the
    // newest sample.
    windowLength_ = seconds;
    PlaceSoundWindow(SampleCount());
}

void CScope::DropBuffer(int trace, int curve) {
    Buffers& b = buffers_[static_cast<size_t>(trace)];
    b.x[static_cast<size_t>(curve)].clear();
    b.y[static_cast<size_t>(curve)].clear();
}

void CScope::PlotProbeCurve(int trace, int probe) {
    if (!settings_.IsTraceEnabled(trace) || !design_ || !graph_ || probe < 0 || probe >= kCurveCount) return;
    // The whole curve holds what was buffered.
    DropBuffer(trace, probe);
    // The old curve is removed before the checks below, so a probe that is missing or no longer
    // fits the trace leaves an empty curve, not a stale one.
    graph_->ClearCurve(trace, probe);
    CProbe* yp = ProbeOf(probe);
    const int xNumber = settings_.GetTraceXProbe(trace);
    CProbe* xp = xNumber == kScopeNoXProbe ? yp : ProbeOf(xNumber);
    const int n = SampleCount();
    if (!Accepts(trace, yp) || !Accepts(trace, xp) || n <= 0) return;
    const uint32_t xq = static_cast<uint32_t>(settings_.GetTraceXQuantity(trace));
    const uint32_t yq = static_cast<uint32_t>(settings_.GetTraceYQuantity(trace));
    std::vector<double> xs, ys;
    if (xq == kQuantityTime) {
        const double r = SampleRate();
        if (!(r > 0)) return;
        xs.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) xs.push_back(design_->SampleTime(i));
    } else {
        xp->CopySamples(xq, xs);
        for (double& v : xs) v = AxisValue(v, xq);
    }
    yp->CopySamples(yq, ys);
    for (double& v : ys) v = AxisValue(v, yq);
    // Times are made for n samples, while CopySamples gives what the probe's ring holds. Cutting
    // both lists to the shorter one keeps x and y paired from the oldest sample on.
    const size_t m = std::min(xs.size(), ys.size());
    xs.resize(m);
    ys.resize(m);
    graph_->ReplaceCurve(trace, probe, xs, ys);
    if (probe == kSoundCurve) PlaceSoundWindow(n);
}

void CScope::PlotDifferenceCurve(int trace, int which) {
    if (!settings_.IsTraceEnabled(trace) || !design_ || !graph_) return;
    // Any value other than kScopeCurveRedMinusBlue selects the second pair, probes 2 and 3.
    const int first = which == kScopeCurveRedMinusBlue ? 0 : 2;
    DropBuffer(trace, which);
    CProbe* a = ProbeOf(first);
    CProbe* b = ProbeOf(first + 1);
    const int n = SampleCount();
    if (!Accepts(trace, a) || !Accepts(trace, b) || n <= 0) return;
    const uint32_t xq = static_cast<uint32_t>(settings_.GetTraceXQuantity(trace));
    const uint32_t yq = static_cast<uint32_t>(settings_.GetTraceYQuantity(trace));
    std::vector<double> xs, ys, other;
    if (xq == kQuantityTime) {
        const double r = SampleRate();
        if (!(r > 0)) return;
        for (int i = 0; i < n; ++i) xs.push_back(design_->SampleTime(i));
    } else {
        a->CopySamples(xq, xs);
        b->CopySamples(xq, other);
        // Each value is converted before the subtraction, because the angle conversion drops the
        // sign: -10 and 10 degrees both show as 10 and differ by 0, while converting their raw
        // difference would give 20. Where the second probe has fewer values, the missing ones
        // count as 0.
        for (size_t i = 0; i < xs.size(); ++i)
            xs[i] = AxisValue(xs[i], xq) - (i < other.size() ? AxisValue(other[i], xq) : 0.0);
    }
    // CopySamples appends, so the x values of the second probe have to go before its y values are
    // read.
    other.clear();
    a->CopySamples(yq, ys);
    b->CopySamples(yq, other);
    for (size_t i = 0; i < ys.size(); ++i)
        ys[i] = AxisValue(ys[i], yq) - (i < other.size() ? AxisValue(other[i], yq) : 0.0);
    const size_t m = std::min(xs.size(), ys.size());
    xs.resize(m);
    ys.resize(m);
    graph_->ReplaceCurve(trace, SentCurve(which), xs, ys);
}

void CScope::PlotTrace(int trace) {
    // Without samples the call ends before anything is dropped, and both the buffers and the
    // graph's curves stay as they are.
    if (SampleCount() <= 0 || trace < 0 || trace >= kGraphTraceCount) return;
    // Buffered points of curves the trace no longer shows go too.
    for (int curve = 0; curve < kCurveCount; ++curve) DropBuffer(trace, curve);
    const bool red = ProbeOf(0), blue = ProbeOf(1), purple = ProbeOf(2), green = ProbeOf(3),
               sound = ProbeOf(kSoundCurve);
    if (red) {
        // With the difference shown, blue gets no curve of its own, as it is already part of the
        // result.
        if (settings_.IsCurveShown(trace, kScopeCurveRedMinusBlue)) {
            PlotDifferenceCurve(trace, kScopeCurveRedMinusBlue);
        } else {
            PlotProbeCurve(trace, 0);
            if (blue) PlotProbeCurve(trace, 1);
        }
    } else if (blue) {
        PlotProbeCurve(trace, 1);
    }
    if (purple) {
        // The return keeps green from being drawn beside the difference it belongs to; the sound
        // curve has to be plotted before it.
        if (settings_.IsCurveShown(trace, kScopeCurvePurpleMinusGreen)) {
            PlotDifferenceCurve(trace, kScopeCurvePurpleMinusGreen);
            if (sound) PlotProbeCurve(trace, kSoundCurve);
            return;
        }
        PlotProbeCurve(trace, 2);
    }
    if (green) PlotProbeCurve(trace, 3);
    if (sound) PlotProbeCurve(trace, kSoundCurve);
}

std::string CScope::AxisCaption(int trace, bool xAxis) const {
    const CScopeTrace& t = *settings_.Traces().at(static_cast<size_t>(trace));
    const uint32_t q = static_cast<uint32_t>(xAxis ? t.xQuantity : t.yQuantity);
    // The prefix comes from the axis maximum, the same source ApplyTrace uses, so the caption
    // matches the scaling of the axis. Without a design the unit is left out and only the prefix
    // stands in the brackets.
    const int prefix = xAxis ? t.xMaximum.GetPrefixIndex() : t.yMaximum.GetPrefixIndex();
    std::string text = QuantityName(q) + " (" + PrefixName(prefix) + (design_ ? design_->GetQuantityUnitText(q) : "") + ")";
    if (xAxis && q != kQuantityTime && t.xProbe != kScopeNoXProbe) text = ProbeColourName(t.xProbe) + ": " + text;
    return text;
}

void CScope::SendRanges(int trace) {
    const CScopeTrace& t = *settings_.Traces().at(static_cast<size_t>(trace));
    // The graph is not checked for null here, because ApplyTrace has done so. The stored prefixes
    // must be up to date before this call.
    graph_->SetRanges(trace, t.xMinimum.GetValue(), t.xMaximum.GetValue(), t.yMinimum.GetValue(), t.yMaximum.GetValue(),
                      CNumber::PrefixScale(t.xPrefix), CNumber::PrefixScale(t.yPrefix));
}

void CScope::ApplyTrace(int trace, const CScopeTrace* before) {
    if (!graph_ || trace < 0 || trace >= kGraphTraceCount) return;
    CScopeTrace& t = settings_.Trace(trace);
    // The prefixes are renewed first, since the grid steps, the ranges and the comparison for a
    // replot all read them.
    t.xPrefix = t.xMaximum.GetPrefixIndex();
    t.yPrefix = t.yMaximum.GetPrefixIndex();
    // A grid step is split into five: a step of 10 is passed as a spacing of 2 together with the
    // count 5.
    graph_->SetXGrid(trace, GridStepValue(t.xGridStep, t.xPrefix) / 5, 5, t.xMajor != 0, t.xMinor != 0);
    graph_->SetYGrid(trace, GridStepValue(t.yGridStep, t.yPrefix) / 5, 5, t.yMajor != 0, t.yMinor != 0);
    SendRanges(trace);
    graph_->SetXAxis(trace, QuantityName(static_cast<uint32_t>(t.xQuantity)), AxisCaption(trace, true));
    graph_->SetYAxis(trace, QuantityName(static_cast<uint32_t>(t.yQuantity)), AxisCaption(trace, false));
    graph_->SetStyle(trace, t.style);
    auto shown = [&](int curve) { return settings_.IsCurveShown(trace, curve); };
    auto show = [&](int curve, bool on) { on ? graph_->ShowCurve(trace, curve) : graph_->HideCurve(trace, curve); };
    // Curve 0 also carries the red-minus-blue difference, so it is visible for either. Curve 1 is
    // hidden while the difference is shown, even if blue itself is switched on. Curves 2 and 3
    // follow the same rule.
    show(0, shown(0) || shown(kScopeCurveRedMinusBlue));
    show(1, shown(1) && !shown(kScopeCurveRedMinusBlue));
    show(2, shown(2) || shown(kScopeCurvePurpleMinusGreen));
    show(3, shown(3) && !shown(kScopeCurvePurpleMinusGreen));
    // Curves are rebuilt from the rings only if quantities, x probe, prefixes, ranges or the set
    // of curves changed, or when no earlier state is given. A change of style or grid alone skips
    // this. The earlier state has to be a separate copy; the live trace compared with itself would
    // show no change.
    const bool replot =
        !before || before->xQuantity != t.xQuantity || before->yQuantity != t.yQuantity || before->xProbe != t.xProbe ||
        before->xPrefix != t.xPrefix || before->yPrefix != t.yPrefix ||
        before->xMinimum.GetValue() != t.xMinimum.GetValue() || before->xMaximum.GetValue() != t.xMaximum.GetValue() ||
        before->yMinimum.GetValue() != t.yMinimum.GetValue() || before->yMaximum.GetValue() != t.yMaximum.GetValue() ||
        before->curves != t.curves;
    if (replot) PlotTrace(trace);
    if (window_) window_->Invalidate();
}

void CScope::ApplyAllTraces() {
    if (!graph_) return;
    for (int trace = 0; trace < kGraphTraceCount; ++trace) ApplyTrace(trace, nullptr);
    ShowSecondTrace(settings_.IsTraceEnabled(1));
}

void CScope::ShowSecondTrace(bool on) {
    if (!graph_) return;
    on ? graph_->ShowTrace(1) : graph_->HideTrace(1);
    if (window_) {
        const CSize size = window_->GetClientSize();
        graph_->SetPlotSize(size.cx, size.cy);
        window_->Invalidate();
    }
}

void CScope::UpdateAxisTitles() {
    if (!graph_) return;
    for (int trace = 0; trace < kGraphTraceCount; ++trace) {
        // Only the captions are renewed; the curves are not plotted again.
        graph_->SetXCaption(trace, AxisCaption(trace, true));
        graph_->SetYCaption(trace, AxisCaption(trace, false));
    }
    if (window_) window_->Invalidate();
}

void CScope::DropProbeCurves(int number) {
    if (!design_) return;
    design_->ResetTimeBase(false);
    ClearTraces();
    for (int trace = 0; trace < kGraphTraceCount; ++trace) {
        CScopeTrace& t = settings_.Trace(trace);
        // A trace that took x from this probe moves to the lowest other number present: dropping 1
        // while 0 and 3 exist selects 0. With no other probe it ends at kScopeNoXProbe. The
        // dropped number is excluded explicitly, so the result is the same if the design still
        // holds that probe.
        if (t.xProbe != number) continue;
        t.xProbe = kScopeNoXProbe;
        for (int p = 0; p <= kSoundCurve; ++p)
            if (p != number && ProbeOf(p)) {
                t.xProbe = p;
                break;
            }
    }
    UpdateAxisTitles();
}

// --- The sound probe's selection ---

void CScope::ResetSoundSelection() { SetSoundSelection(CProbe::kNoSelection, CProbe::kNoSelection); }

void CScope::SetSoundSelection(int from, int to) {
    // The selection is kept in the sound probe itself. Without that probe the values are not
    // stored, and GetSoundSelection reports kNoSelection for both ends, but a redraw is still
    // requested.
    if (CProbe* p = ProbeOf(kSoundCurve)) {
        p->selectionStart = from;
        p->selectionEnd = to;
    }
    redraw_ = 1;
}

void CScope::GetSoundSelection(int& from, int& to) const {
    from = to = CProbe::kNoSelection;
    if (const CProbe* p = ProbeOf(kSoundCurve)) {
        from = p->selectionStart;
        to = p->selectionEnd;
    }
}

bool CScope::TakeRedraw() {
    // Reading the request also clears it, so one or more requests are answered with a single true.
    const bool was = redraw_ != 0;
    redraw_ = 0;
    return was;
}

// --- Timers, layout and the window ---

void CScope::StartRefreshTimer() {
    if (refreshTimer_) return;
    // Without a window the timer is marked as running although no ticks will come from one. If
    // SetTimer fails, the id stays 0 and a later call tries again.
    if (!window_ || window_->SetTimer(kRefreshTimer, kTimerPeriodMs)) refreshTimer_ = kRefreshTimer;
}

void CScope::StopRefreshTimer() {
    if (!refreshTimer_) return;
    if (window_) window_->KillTimer(kRefreshTimer);
    refreshTimer_ = 0;
}

void CScope::StartViewTimer() {
    if (viewTimer_) return;
    if (!window_ || window_->SetTimer(kViewTimer, kTimerPeriodMs)) viewTimer_ = kViewTimer;
}

void CScope::KillTimers() {
    StopRefreshTimer();
    if (viewTimer_ && window_) window_->KillTimer(kViewTimer);
    viewTimer_ = 0;
}

void CScope::OnTimer(int id) {
    // Both timers do the same work: they move buffered points to the graph.
    if (id == kRefreshTimer || id == kViewTimer) FlushAll();
}

void CScope::EndLayout() {
    inLayout_ = 0;
    if (window_ && graph_) {
        const CSize size = window_->GetClientSize();
        graph_->SetPlotSize(size.cx, size.cy);
    }
}

void CScope::DisableGraph() {
    if (graph_) graph_->Disable();
}

void CScope::OnSize(int width, int height) {
    // A window of 8 or less in height counts as hidden, which makes Print do nothing. Sizes that
    // arrive during layout are not passed on; EndLayout sends the final one.
    visible_ = height > 8 ? 1 : 0;
    if (graph_ && !inLayout_) graph_->SetPlotSize(width, height);
}

void CScope::Print(CDC& dc, const CRect& printable) {
    if (!visible_ || !shown_ || !graph_) return;
    CBitmap picture;
    if (!graph_->RenderPicture(picture)) return;
    // Leaves 40 units on the left and right and 50 at the top. The smaller ratio keeps the
    // picture's proportions: 400 x 300 in an area of 800 x 400 has ratios 2 and 1.33, so it is
    // printed 533 wide, and centring puts it 133 + 40 = 173 from the left edge.
    const int areaW = printable.Width() - 80;
    const int areaH = printable.Height() - 50;
    if (areaW <= 0 || areaH <= 0) return;
    const double scale =
        std::min(static_cast<double>(areaW) / picture.Width(), static_cast<double>(areaH) / picture.Height());
    const int w = std::max(1, static_cast<int>(picture.Width() * scale));
    const int h = std::max(1, static_cast<int>(picture.Height() * scale));
    const int x = printable.left + (w < areaW ? (areaW - w) / 2 + 40 : 40);
    const int y = printable.top + 50;
    CDC source(&picture);
    dc.StretchBlt(x, y, w, h, &source, 0, 0, picture.Width(), picture.Height(), SRCCOPY);
}
