/*
 * Passes a design view's scope calls on to one CScope, with checks where a window, hit test or
 * device context may be absent. The sound hook starts from the circuit instead: it goes through
 * the document and its main view to that view's ScopeLink, looked up at each call.
 */
#include "shell/scope_link.h"

#include "core/circuit.h"
#include "graphics/dc.h"
#include "instruments/scope.h"
#include "instruments/sound_output.h"
#include "shell/vexo_view.h"

CScopePaneLink::CScopePaneLink(CScope& scope, ScopeWindow* window) : scope_(scope), window_(window) {}

void CScopePaneLink::Bind(CCircuit* design) { scope_.OnUpdate(design); }
void CScopePaneLink::KillTimers() { scope_.KillTimers(); }

void CScopePaneLink::Refresh() {
    // Every trace is plotted again before the window is invalidated; Invalidate() below plots
    // nothing.
    for (int trace = 0; trace < kGraphTraceCount; ++trace) scope_.PlotTrace(trace);
    if (window_) window_->Invalidate();
}

// Until hitTest is set no point counts as inside; calling an empty std::function would throw.
bool CScopePaneLink::ContainsPoint(CPoint viewClient) const { return hitTest && hitTest(viewClient); }
CPart* CScopePaneLink::SettingsPart() { return &scope_.Settings(); }
bool CScopePaneLink::IsRecording() const { return scope_.IsRecording(); }
void CScopePaneLink::NewSample(int step) { scope_.OnNewSample(step); }

void CScopePaneLink::Redraw() {
    if (scope_.TakeRedraw()) Invalidate();
}

void CScopePaneLink::ClearTraces() { scope_.ClearTraces(); }
void CScopePaneLink::RefreshTraces(bool restart) { scope_.RefreshTraces(restart); }
void CScopePaneLink::DropProbeCurves(int number) { scope_.DropProbeCurves(number); }
void CScopePaneLink::StartRefreshTimer() { scope_.StartRefreshTimer(); }
void CScopePaneLink::StopRefreshTimer() { scope_.StopRefreshTimer(); }
void CScopePaneLink::StartViewTimer() { scope_.StartViewTimer(); }

// After each step: the picture only changes when points reach the graph
// (the timers' ticks), so the window shows the one it has.
void CScopePaneLink::Invalidate() {
    // Without a window, or while the scope is not shown, nothing is painted.
    if (window_ && scope_.IsShown()) window_->Repaint();
}

void CScopePaneLink::UpdateAxisTitles() { scope_.UpdateAxisTitles(); }

void CScopePaneLink::Print(CDC* dc, const CRect& printable) {
    if (dc) scope_.Print(*dc, printable);
}

void CScopePaneLink::StartSoundCurve() { scope_.StartSoundCurve(); }

void InstallSoundScopeHooks(bool install) {
    if (!install) {
        GetSoundScopeHooks().startSoundCurve = nullptr;
        return;
    }
    GetSoundScopeHooks().startSoundCurve = [](CCircuit& design) {
        const auto* doc = static_cast<const CVexoDoc*>(design.document);
        // A null document, or a main view that is not a CVexoView, gives null here, and the call
        // then does nothing.
        auto* view = doc ? dynamic_cast<CVexoView*>(doc->GetMainView()) : nullptr;
        if (ScopeLink* scope = view ? view->GetScopeLink() : nullptr) scope->StartSoundCurve();
    };
}
