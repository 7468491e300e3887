/*
 * Shows the scope's graph in a pane, rendering it into backing_ only when needed and copying that
 * image on each paint. Invalidate and OnSize set dirty_, and OnDraw clears it after rendering.
 * Timer events are passed on to the scope, whose timers live in timers_ by id.
 */
#include "shell/wx/scope_window.h"

#include <wx/app.h>
#include <wx/dcclient.h>

#include "ui/wx/wx_bitmaps.h"

CScopeWindow::CScopeWindow(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(0, 0), wxWANTS_CHARS), link_(scope_, this) {
    SetName("graph pane");
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CScopeWindow::OnPaint, this);
    Bind(wxEVT_SIZE, &CScopeWindow::OnSize, this);
    Bind(wxEVT_TIMER, &CScopeWindow::OnTimer, this);
    Bind(wxEVT_SET_FOCUS, &CScopeWindow::OnSetFocus, this);
    Bind(wxEVT_LEFT_DOWN, &CScopeWindow::OnLeftDown, this);
    scope_.Create(this);
}

CScopeWindow::~CScopeWindow() {
    // Done while the window is still whole: scope_ is declared first, so it is destroyed after
    // timers_ and backing_.
    scope_.KillTimers();
    scope_.Bind(nullptr);
}

bool CScopeWindow::SetTimer(int id, int periodMs) {
    auto& timer = timers_[id];
    // One timer per id, kept after KillTimer stops it and used again; starting a running timer
    // restarts it with the new period.
    if (!timer) timer = std::make_unique<wxTimer>(this, id);
    return timer->Start(periodMs);
}

void CScopeWindow::KillTimer(int id) {
    auto it = timers_.find(id);
    if (it != timers_.end() && it->second) it->second->Stop();
}

CSize CScopeWindow::GetClientSize() const {
    const wxSize s = wxWindow::GetClientSize();
    return CSize(s.x, s.y);
}

void CScopeWindow::Invalidate() {
    // Marked even while hidden, so the next paint after the pane is shown renders afresh.
    dirty_ = true;
    if (IsShownOnScreen()) Refresh(false);
}

void CScopeWindow::Repaint() {
    // A picture not yet shown is painted; an unchanged one stays.
    if (dirty_ && IsShownOnScreen()) Refresh(false);
}

void CScopeWindow::OnTimer(wxTimerEvent& event) {
    ++ticks_;
    // Buffered points reach the graph; the ticks keep idle processing
    // (and so the design's steps) going.
    scope_.OnTimer(event.GetId());
    wxWakeUpIdle();
}

void CScopeWindow::OnDraw() {
    const CSize size = GetClientSize();
    if (size.cx <= 0 || size.cy <= 0) return;
    if (!dirty_ && backing_.Width() == size.cx && backing_.Height() == size.cy) return;
    if (CGraphAx* graph = scope_.Graph()) {
        graph->SetPlotSize(size.cx, size.cy);
        // A failed render leaves dirty_ set, so the next paint tries again.
        if (!graph->RenderPicture(backing_)) return;
    }
    dirty_ = false;
}

void CScopeWindow::OnPaint(wxPaintEvent&) {
    // wx requires a paint DC in each paint handler, even when nothing is drawn.
    wxPaintDC dc(this);
    OnDraw();
    if (backing_.IsNull()) return;
    dc.DrawBitmap(wxBitmap(ToWxImage(backing_)), 0, 0, false);
}

void CScopeWindow::OnSize(wxSizeEvent& event) {
    const wxSize s = wxWindow::GetClientSize();
    scope_.OnSize(s.x, s.y);
    dirty_ = true;
    Refresh(false);
    event.Skip();
}

void CScopeWindow::OnSetFocus(wxFocusEvent& event) {
    if (onFocus) onFocus();
    event.Skip();
}

void CScopeWindow::OnLeftDown(wxMouseEvent& event) {
    if (onClick) onClick();
    // Skipped so that wx still does its own handling of the click, such as giving the window the
    // focus.
    event.Skip();
}
