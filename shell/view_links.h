// Links of the design view to the information bubble and the scope pane.
// The desktop installs the real ones; the defaults do nothing.
#pragma once

#include <string>

#include "platform/geometry.h"

class CCircuit;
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
};

BubbleLink& TheBubble();
BubbleLink* SetBubbleLink(BubbleLink* link);
