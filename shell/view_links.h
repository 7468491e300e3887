// Links of the design view to the information bubble and the scope pane.
// The desktop installs the real ones; the defaults do nothing.
#pragma once

#include <string>

#include "platform/geometry.h"

class CCircuit;
class CDC;
class CPart;

class BubbleLink {
public:
    virtual ~BubbleLink() = default;
    virtual bool Exists() const { return false; }
    virtual void Create() {}
    // Mode 1 shows the text at the point (client coordinates of the view
    // that asks), mode 2 replaces the text of the bubble shown.
    virtual void ShowAtPointer(int mode, const std::string& text, CPoint point) {
        (void)mode;
        (void)text;
        (void)point;
    }
    virtual void Hide() {}
    // The bubble's delay ends now.
    virtual void FireDelay() {}
};

class ScopeLink {
public:
    virtual ~ScopeLink() = default;
    virtual void Bind(CCircuit* design) { (void)design; }
    virtual void KillTimers() {}
    virtual void Refresh() {}
    // Whether the scope pane lies under the point (client coordinates of
    // the view the scope is bound to).
    virtual bool ContainsPoint(CPoint viewClient) const {
        (void)viewClient;
        return false;
    }
    // The scope's settings part (shown in the property bar), or null.
    virtual CPart* SettingsPart() { return nullptr; }
    // The scope pane's own graph command.
    virtual void GraphCommand() {}

    // --- What a running design asks of the scope (the step host's scope
    // entries) and what the view and the frame ask of it. ---
    virtual bool IsRecording() const { return false; }
    virtual void NewSample(int step) { (void)step; }
    virtual void Redraw() {}
    // The design's time base was reset together with the scope.
    virtual void ClearTraces() {}
    virtual void RefreshTraces(bool restart) { (void)restart; }
    virtual void DropProbeCurves(int number) { (void)number; }
    virtual void StartRefreshTimer() {}
    virtual void StopRefreshTimer() {}
    // The view timer runs while the view is active.
    virtual void StartViewTimer() {}
    // Repaints the graph pane (without erasing) when the frame shows it.
    virtual void Invalidate() {}
    // The design's unit options changed: new axis captions.
    virtual void UpdateAxisTitles() {}
    // The loudspeaker recorded its first step: recording runs and both
    // traces show the sound curve.
    virtual void StartSoundCurve() {}
    // The graph pane's page print into the printable rectangle.
    virtual void Print(CDC* dc, const CRect& printable) {
        (void)dc;
        (void)printable;
    }
};

BubbleLink& TheBubble();
BubbleLink* SetBubbleLink(BubbleLink* link);
