// The graph pane's window: it owns the scope, paints the graph's picture
// from a backing image, runs the scope's two 50 ms timers, and hands
// focus and clicks to the frame's design view.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

#include <functional>
#include <map>
#include <memory>

#include "graphics/bitmap.h"
#include "instruments/scope.h"
#include "shell/scope_link.h"

class CScopeWindow : public wxWindow, public ScopeWindow {
public:
    explicit CScopeWindow(wxWindow* parent);
    ~CScopeWindow() override;

    CScope& Scope() { return scope_; }
    CScopePaneLink& Link() { return link_; }
    // The picture last painted (the graph's render at the client size).
    const CBitmap& Backing() const { return backing_; }
    // Ticks of the scope's timers so far.
    int Ticks() const { return ticks_; }

    // The frame's answers: focus activates its design view, a click
    // resets the run for the scope.
    std::function<void()> onFocus;
    std::function<void()> onClick;

    // --- ScopeWindow ---
    bool SetTimer(int id, int periodMs) override;
    void KillTimer(int id) override;
    CSize GetClientSize() const override;
    void Invalidate() override;
    void Repaint() override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    // Renders the graph into the backing image when it changed.
    void OnDraw();

    CScope scope_;
    CScopePaneLink link_;
    CBitmap backing_;
    bool dirty_ = true;
    int ticks_ = 0;
    std::map<int, std::unique_ptr<wxTimer>> timers_;
};
