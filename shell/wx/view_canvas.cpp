#include "shell/wx/view_canvas.h"

#include <wx/dcclient.h>
#include <wx/dc.h>

#include <cairo.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <chrono>

#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/wx/cursors.h"
#include "shell/wx/gdk_queue.h"
#include "shell/wx/view_routing.h"
#include "shell/wx/virtual_keys.h"
#include "ui/wx/wx_bitmaps.h"

namespace {

uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

unsigned MouseFlags(const wxMouseState& m) {
    unsigned f = 0;
    if (m.LeftIsDown()) f |= view_routing::kMouseLeft;
    if (m.RightIsDown()) f |= view_routing::kMouseRight;
    if (m.MiddleIsDown()) f |= view_routing::kMouseMiddle;
    if (m.ShiftDown()) f |= view_routing::kMouseShift;
    if (m.ControlDown()) f |= view_routing::kMouseControl;
    return f;
}

}  // namespace

CViewCanvas::CViewCanvas(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      timer_(*this) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CViewCanvas::OnPaint, this);
    Bind(wxEVT_SIZE, &CViewCanvas::OnSize, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION,
                      wxEVT_MOUSEWHEEL, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
        Bind(type, &CViewCanvas::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &CViewCanvas::OnKey, this);
    for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
                      wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
                      wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &CViewCanvas::OnScrollWin, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CViewCanvas::OnCaptureLost, this);
    Bind(wxEVT_SET_FOCUS, &CViewCanvas::OnSetFocus, this);
}

CViewCanvas::~CViewCanvas() {
    timer_.Stop();
    if (wxWindow::HasCapture()) wxWindow::ReleaseMouse();
}

// --- Painting ---

void CViewCanvas::Blit(wxDC& dc, const wxRect& area) {
    if (!view_) return;
    CBitmap& image = view_->BackingImage();
    if (image.IsNull()) return;
    const wxRect r = area.Intersect(wxRect(0, 0, image.Width(), image.Height()));
    if (r.IsEmpty()) return;
    // On GTK 3 the window draws with Cairo: the backing image is its source
    // as it is, without a conversion.
    if (auto* cr = static_cast<cairo_t*>(dc.GetImpl() ? dc.GetImpl()->GetCairoContext() : nullptr)) {
        cairo_surface_flush(image.Surface());
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, image.Surface(), 0, 0);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_fill(cr);
        cairo_restore(cr);
        return;
    }
    dc.DrawBitmap(wxBitmap(ToWxImage(image, CRect(r.x, r.y, r.x + r.width, r.y + r.height))), r.x, r.y, false);
}

void CViewCanvas::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (!view_) {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        return;
    }
    inPaint_ = true;
    ++paints_;
    // Only the update region is drawn afresh and copied.
    for (wxRegionIterator it(GetUpdateRegion()); it; ++it) {
        const wxRect r = it.GetRect();
        const CRect area(r.x, r.y, r.x + r.width, r.y + r.height);
        view_->Paint(&area);
        Blit(dc, r);
    }
    inPaint_ = false;
}

void CViewCanvas::Present(const CRect& rect) {
    if (inPaint_ || !IsShownOnScreen()) return;
    wxClientDC dc(this);
    Blit(dc, wxRect(rect.left, rect.top, rect.Width(), rect.Height()));
}

void CViewCanvas::Invalidate(const CRect* rect, bool) {
    if (rect) {
        invalidatedPixels_ += int64_t{rect->Width()} * rect->Height();
        RefreshRect(wxRect(rect->left, rect->top, rect->Width(), rect->Height()), false);
    }
    else {
        ++fullInvalidations_;
        Refresh(false);
    }
}

void CViewCanvas::UpdateNow() { Update(); }

void CViewCanvas::OnSize(wxSizeEvent& event) {
    // The window moved under the pointer, perhaps: ask again.
    pointerKnown_ = false;
    if (view_) {
        const wxSize s = wxWindow::GetClientSize();
        view_->OnSize(s.x, s.y);
        Refresh(false);
    }
    event.Skip();
}

CSize CViewCanvas::GetClientSize() const {
    const wxSize s = wxWindow::GetClientSize();
    return CSize(std::max(s.x, 0), std::max(s.y, 0));
}

// --- Scroll bars ---

void CViewCanvas::SetScrollBar(int bar, const ScrollBarState& state) {
    const int orient = bar == kBarHorizontal ? wxHORIZONTAL : wxVERTICAL;
    if (!state.shown) {
        wxWindow::SetScrollbar(orient, 0, 0, 0);
        return;
    }
    // wx ranges start at 0: the view's range is shifted by its minimum.
    const int range = std::max(state.max - state.min + 1, 0);
    wxWindow::SetScrollbar(orient, state.pos - state.min, std::max(state.page, 1), range);
}

void CViewCanvas::ScrollContents(int, int) { Refresh(false); }

void CViewCanvas::OnScrollWin(wxScrollWinEvent& event) {
    if (!view_) return;
    const wxEventType t = event.GetEventType();
    unsigned request = 8;  // end of scroll: nothing
    if (t == wxEVT_SCROLLWIN_LINEUP) request = 0;
    else if (t == wxEVT_SCROLLWIN_LINEDOWN) request = 1;
    else if (t == wxEVT_SCROLLWIN_PAGEUP) request = 2;
    else if (t == wxEVT_SCROLLWIN_PAGEDOWN) request = 3;
    else if (t == wxEVT_SCROLLWIN_THUMBTRACK || t == wxEVT_SCROLLWIN_THUMBRELEASE) request = 5;
    else if (t == wxEVT_SCROLLWIN_TOP) request = 6;
    else if (t == wxEVT_SCROLLWIN_BOTTOM) request = 7;
    const bool horizontal = event.GetOrientation() == wxHORIZONTAL;
    const int bar = horizontal ? kBarHorizontal : kBarVertical;
    const int position = event.GetPosition() + view_->Bar(bar).min;
    const unsigned code = horizontal ? (0xFF00u | request) : ((request << 8) | 0xFFu);
    view_->OnScroll(code, position, true);
}

// --- Mouse and keys ---

void CViewCanvas::OnMouse(wxMouseEvent& event) {
    // Where the pointer is, as the events tell it: the view asks on every
    // idle pass and after every step, and asking the display server costs
    // a round trip each time.
    pointer_ = event.GetPosition();
    pointerKnown_ = true;
    if (!view_) return;
    const CPoint p(event.GetX(), event.GetY());
    const unsigned flags = MouseFlags(event);
    const wxEventType t = event.GetEventType();
    if (letGo_ && t != wxEVT_LEAVE_WINDOW && wxRect(wxWindow::GetClientSize()).Contains(event.GetPosition())) {
        // Back over the window: it holds the mouse again.
        letGo_ = false;
        if (!wxWindow::HasCapture()) CaptureMouse();
    } else if (t == wxEVT_MOTION && wxWindow::HasCapture() &&
               MayLetGo(ClientToScreen(event.GetPosition()), event.ButtonIsDown(wxMOUSE_BTN_ANY))) {
        // The next click belongs to the window the pointer is over.
        ReleaseMouse();
        letGo_ = true;
    }
    if (t == wxEVT_LEFT_DOWN) {
        wxWindow::SetFocus();
        view_routing::LButtonDown(*view_, flags, p);
    } else if (t == wxEVT_LEFT_UP) {
        view_routing::LButtonUp(*view_, flags, p);
    } else if (t == wxEVT_LEFT_DCLICK) {
        view_routing::LButtonDblClk(*view_, flags, p);
    } else if (t == wxEVT_RIGHT_DOWN) {
        view_routing::RButtonDown(*view_, flags, p);
    } else if (t == wxEVT_RIGHT_UP) {
        view_routing::RButtonUp(*view_, flags, p);
    } else if (t == wxEVT_MOTION) {
        view_routing::MouseMove(*view_, flags, p);
    } else if (t == wxEVT_MOUSEWHEEL) {
        unsigned wf = flags;
        if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL) wf |= kWheelShift;
        view_->OnMouseWheel(wf, event.GetWheelRotation() * 120 / std::max(event.GetWheelDelta(), 1), p);
    } else if (t == wxEVT_ENTER_WINDOW && wxWindow::HasCapture()) {
        // While the window holds the mouse, GTK may report where the
        // pointer came back only as an entry, without a move: a part that
        // follows the pointer must not stay behind.
        view_routing::MouseMove(*view_, flags, p);
        event.Skip();
    } else {
        event.Skip();
    }
}

void CViewCanvas::OnKey(wxKeyEvent& event) {
    if (!view_) return;
    // Only named keys reach the view; a typed character is no command.
    if (const uint32_t key = VirtualKeyOf(event.GetKeyCode())) view_routing::KeyDown(*view_, static_cast<int>(key));
    event.Skip();
}

void CViewCanvas::OnCaptureLost(wxMouseCaptureLostEvent&) {
    if (view_) view_->ResetMouseState(true);
}

void CViewCanvas::OnSetFocus(wxFocusEvent& event) { event.Skip(); }

void CViewCanvas::SetCapture() {
    if (wxWindow::HasCapture() || letGo_) return;
    // A part started from the Parts page or the toolbar leaves the mouse
    // to the window under the pointer until the pointer comes over this one.
    const wxMouseState state = wxGetMouseState();
    if (MayLetGo(state.GetPosition(), state.ButtonIsDown(wxMOUSE_BTN_ANY))) {
        letGo_ = true;
        return;
    }
    CaptureMouse();
}

bool CViewCanvas::MayLetGo(const wxPoint& screen, bool buttonDown) const {
    // A part follows the pointer with no button down, and the pointer is
    // off this window and off every design view (a part carried from a
    // block's view into its owner's is handed over through the mouse this
    // window holds).
    if (buttonDown || !view_ || !view_->FollowsPointerUnpressed()) return false;
    if (wxRect(wxWindow::GetClientSize()).Contains(ScreenToClient(screen))) return false;
    return !dynamic_cast<CViewCanvas*>(wxFindWindowAtPoint(screen));
}

void CViewCanvas::ReleaseCapture() {
    letGo_ = false;
    if (wxWindow::HasCapture()) ReleaseMouse();
}

bool CViewCanvas::HasCapture() const { return letGo_ || wxWindow::HasCapture(); }

wxPoint CViewCanvas::PointerInClient() const {
    if (!pointerKnown_) {
        pointer_ = ScreenToClient(wxGetMousePosition());
        pointerKnown_ = true;
    }
    return pointer_;
}

CPoint CViewCanvas::GetPointerPosition() const {
    const wxPoint p = PointerInClient();
    return CPoint(p.x, p.y);
}

bool CViewCanvas::IsChildUnderPointer() const {
    const wxPoint p = PointerInClient();
    for (wxWindow* child : GetChildren())
        if (child->IsShown() && child->GetRect().Contains(p)) return true;
    return false;
}

bool CViewCanvas::IsUnderPointer() const {
    if (!IsShownOnScreen()) return false;
    const wxSize c = wxWindow::GetClientSize();
    return wxRect(0, 0, c.x, c.y).Contains(PointerInClient());
}

bool CViewCanvas::HasFocus() const { return FindFocus() == this; }
void CViewCanvas::SetFocus() { wxWindow::SetFocus(); }

void CViewCanvas::SetPointerShape(int code) {
    if (code == cursorCode_) return;
    cursorCode_ = code;
    SetCursor(GetCursorById(code == kPointerArrow ? 1 : code));
}

void CViewCanvas::WarpPointer(CPoint client) {
    wxWindow::WarpPointer(client.x, client.y);
    pointer_ = wxPoint(client.x, client.y);
    pointerKnown_ = true;
}

bool CViewCanvas::IsMainFrameActive() const {
    wxWindow* top = wxGetTopLevelParent(const_cast<CViewCanvas*>(this));
    auto* frame = dynamic_cast<wxTopLevelWindow*>(top);
    return frame && frame->IsActive();
}

// --- Timer 1 and the queue ---

bool CViewCanvas::SetTimer(int id, int periodMs) {
    if (id != kStepTimerId) return false;
    return timer_.Start(std::max(periodMs, 1), wxTIMER_CONTINUOUS);
}

void CViewCanvas::KillTimer(int id) {
    if (id == kStepTimerId) timer_.Stop();
}

int CViewCanvas::StepTimerPeriod() const { return timer_.IsRunning() ? timer_.GetInterval() : 0; }

void CViewCanvas::FireStepTimer() {
    ++timerEvents_;
    tickStart_ = NowMs();
    if (view_) view_->OnTimer(kStepTimerId);
}

PendingInput CViewCanvas::PeekInput() { return PeekQueuedInput(); }
void CViewCanvas::DropMouseMove() { DropQueuedMouseMove(); }

bool CViewCanvas::TakeTimerMessage() {
    // A tick is due again when the step took longer than the period.
    if (!timer_.IsRunning() || tickStart_ == 0) return false;
    return NowMs() - tickStart_ > static_cast<uint64_t>(timer_.GetInterval());
}

int CViewCanvas::GetCursorHeight() const { return wxSystemSettings::GetMetric(wxSYS_CURSOR_Y, this) > 0 ? wxSystemSettings::GetMetric(wxSYS_CURSOR_Y, this) : 32; }
