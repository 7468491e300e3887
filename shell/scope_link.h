// The link of the design views to their frame's graph pane: the view's
// scope entries, the running design's scope calls (through the view's
// step host) and the print go to one CScope.
#pragma once

#include <functional>

#include "shell/view_links.h"

class CScope;
class ScopeWindow;

class CScopePaneLink : public ScopeLink {
public:
    // `window` is the scope's window (null without one).
    CScopePaneLink(CScope& scope, ScopeWindow* window);

    CScope& Scope() { return scope_; }
    // Answers ContainsPoint (client coordinates of the bound view); the
    // desktop sets it from the windows' places.
    std::function<bool(CPoint)> hitTest;

    void Bind(CCircuit* design) override;
    void KillTimers() override;
    void Refresh() override;
    bool ContainsPoint(CPoint viewClient) const override;
    CPart* SettingsPart() override;
    void GraphCommand() override {}
    bool IsRecording() const override;
    void NewSample(int step) override;
    void Redraw() override;
    void ClearTraces() override;
    void RefreshTraces(bool restart) override;
    void DropProbeCurves(int number) override;
    void StartRefreshTimer() override;
    void StopRefreshTimer() override;
    void StartViewTimer() override;
    void Invalidate() override;
    void UpdateAxisTitles() override;
    void Print(CDC* dc, const CRect& printable) override;
    void StartSoundCurve() override;

private:
    CScope& scope_;
    ScopeWindow* window_;
};

// Sends the loudspeaker's first recorded step to the scope of the view that
// shows its design (the design's document's first view); false takes the
// hook away again.
void InstallSoundScopeHooks(bool install);
