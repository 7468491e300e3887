// The design view's information bubble on the desktop: the one CBubble
// (ui/wx/bubble.h), placed at the pointer of the active view's window.
#pragma once

#include <wx/window.h>

#include "shell/status_panes.h"
#include "shell/view_links.h"

class CWxBubbleLink : public BubbleLink {
public:
    // The bubble's window is a child of `frame` (the main frame).
    explicit CWxBubbleLink(wxWindow* frame) : frame_(frame) {}
    ~CWxBubbleLink() override;

    bool Exists() const override;
    // Makes the bubble; a tip that waits for its delay tells the active
    // view (CheckRateBand).
    void Create() override;
    // Mode 1: the tip at the point of the active view's window, mapped to
    // the screen, with that window as its owner (no status text, after the
    // delay); mode 2: the tip shown takes the text.
    void ShowAtPointer(int mode, const std::string& text, CPoint point) override;
    void Hide() override;
    void FireDelay() override;

private:
    wxWindow* frame_;
    CTipStatus tipStatus_;
};
