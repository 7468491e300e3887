/*
 * Gives a movie player its window on a design: a canvas placed on the design's view canvas, and a
 * window object that keeps the image, timers, geometry and state. Mouse, key and timer events
 * become messages handed to the window object, and a paint message has the player draw into the
 * image, which is then copied to the screen. The canvas is made late, once a view of the design
 * can be found, so the state is kept apart from it and applied when it appears. Canvas and window
 * point at each other, and whichever goes first must tell the other. Closing stops the timers at
 * once but leaves the final message to the event loop.
 */
#include "shell/wx/player_window.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/toplevel.h>

#include <algorithm>

#include "core/circuit.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/wx/cursors.h"
#include "shell/wx/view_canvas.h"
#include "shell/wx/virtual_keys.h"

// GTK and ATK by name: the window's accessible object takes its name.
extern "C" void* gtk_widget_get_accessible(void* widget);
// Both functions are declared with plain pointers instead of the GTK types, so names and argument
// order must match the libraries exactly.
extern "C" void atk_object_set_name(void* accessible, const char* name);

namespace {

// The player's pointer shapes: the arrow, the program's shapes 118 (the
// zoomed movie is dragged) and 254 (over a button), the I-beam.
const wxCursor& PlayerCursor(int type) {
    static std::unique_ptr<wxCursor> cursors[4];
    // A type outside 0 to 3 becomes the arrow, which keeps the array index in range.
    if (type < 0 || type > 3) type = 0;
    auto& slot = cursors[type];
    if (!slot) {
        const int code = type == 1 ? 118 : type == 2 ? 254 : 0;
        // Types 0 and 3 have no shape number and go straight to the stock cursor. Type 2 tries
        // shape 254 and falls back to the stock hand if the image can't be loaded. The result is
        // kept for later calls.
        const wxImage image = code ? LoadCursorImage(code) : wxImage();
        const wxStockCursor stock = type == 1 ? wxCURSOR_SIZING : type == 2 ? wxCURSOR_HAND
                                    : type == 3 ? wxCURSOR_IBEAM : wxCURSOR_ARROW;
        slot = image.IsOk() ? std::make_unique<wxCursor>(image) : std::make_unique<wxCursor>(stock);
    }
    return *slot;
}

void CollectCanvases(wxWindow* w, std::vector<CViewCanvas*>& out) {
    if (auto* c = dynamic_cast<CViewCanvas*>(w)) out.push_back(c);
    for (wxWindow* child : w->GetChildren()) CollectCanvases(child, out);
}

}  // namespace

CViewCanvas* FindCanvasOfDesign(CCircuit* design) {
    if (!design) return nullptr;
    CVexoView* active = ViewCtx().activeView;
    // The active view wins when several views show the same design. The search through the
    // top-level windows runs only if that view shows another design or its window is not a canvas.
    if (active && active->GetDesign() == design)
        if (auto* c = dynamic_cast<CViewCanvas*>(&active->Window())) return c;
    std::vector<CViewCanvas*> canvases;
    for (wxWindow* top : wxTopLevelWindows) CollectCanvases(top, canvases);
    for (CViewCanvas* c : canvases) {
        // A canvas already being deleted is passed over, since a child placed on it would go down
        // with it.
        if (c->GetView() && c->GetView()->GetDesign() == design && !c->IsBeingDeleted()) return c;
    }
    return nullptr;
}

// --- CPlayerCanvas ---

CPlayerCanvas::CPlayerCanvas(wxWindow* parent, CPlayerWindow& owner, const wxRect& rect)
    : wxWindow(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE | wxWANTS_CHARS, "Flasky"),
      owner_(&owner) {
    // The paint handler draws the whole picture, so the system need not erase the background
    // first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetLabel("Flasky");
    if (void* accessible = GetHandle() ? gtk_widget_get_accessible(GetHandle()) : nullptr)
        atk_object_set_name(accessible, "Flasky");
    Bind(wxEVT_PAINT, &CPlayerCanvas::OnPaint, this);
    for (auto type : {wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN})
        Bind(type, &CPlayerCanvas::OnMouse, this);
    // The pointer leaving (not while a press holds the mouse) lets a lit
    // button go back to its up state.
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
        if (!owner_ || HasCapture()) return;
        PlayerMessage m;
        m.message = kMsgMouseLeave;
        m.wParam = event.LeftIsDown() ? kMouseLeftDown : 0;
        owner_->Deliver(m);
    });
    Bind(wxEVT_KEY_DOWN, &CPlayerCanvas::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CPlayerCanvas::OnChar, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CPlayerCanvas::OnCaptureLost, this);
}

CPlayerCanvas::~CPlayerCanvas() {
    // wxWidgets does not allow a window to be destroyed while it holds the mouse.
    if (HasCapture()) ReleaseMouse();
    if (owner_) owner_->CanvasGone();
}

void CPlayerCanvas::OnPaint(wxPaintEvent&) {
    // The paint DC is made even without an owner: a paint event left unanswered would be sent
    // again and again.
    wxPaintDC dc(this);
    if (owner_) owner_->Paint(dc);
}

void CPlayerCanvas::OnMouse(wxMouseEvent& event) {
    if (!owner_) return;
    PlayerMessage m;
    // While the mouse is captured the pointer can be left of or above the canvas; an x of -5 is
    // sent as 0.
    m.lParam = MousePosition(std::max(event.GetX(), 0), std::max(event.GetY(), 0));
    // The pointer coming in is a move too: it may bring no motion event.
    if (event.GetEventType() == wxEVT_MOTION || event.GetEventType() == wxEVT_ENTER_WINDOW) {
        // The player is asked for its pointer shape before it hears of the move itself.
        PlayerMessage cursor;
        cursor.message = kMsgSetCursor;
        cursor.lParam = kHitClient;
        owner_->Deliver(cursor);
        m.message = kMsgMouseMove;
        m.wParam = event.LeftIsDown() ? kMouseLeftDown : 0;
    } else if (event.GetEventType() == wxEVT_LEFT_DOWN || event.GetEventType() == wxEVT_LEFT_DCLICK) {
        // The second press of a double click arrives as its own event type and is passed on as an
        // ordinary press, so quick clicks on a button all count.
        m.message = kMsgLButtonDown;
        m.wParam = kMouseLeftDown;
    } else if (event.GetEventType() == wxEVT_LEFT_UP) {
        m.message = kMsgLButtonUp;
    } else {
        m.message = kMsgRButtonDown;
    }
    owner_->Deliver(m);
}

void CPlayerCanvas::OnKeyDown(wxKeyEvent& event) {
    // The key goes on, so that its character still arrives.
    event.Skip();
    if (!owner_) return;
    PlayerMessage m;
    m.message = kMsgKeyDown;
    m.wParam = VirtualKeyOf(event.GetKeyCode());
    m.keyState = (event.ShiftDown() ? kKeyStateShift : 0) | (event.ControlDown() ? kKeyStateControl : 0);
    owner_->Deliver(m);
}

void CPlayerCanvas::OnChar(wxKeyEvent& event) {
    // A key with Ctrl or Alt is the frame's (New, Save, the menus): it goes
    // on to the accelerators whatever the movie's text field took before.
    // AltGr, which types characters, stays the movie's.
    const int modifiers = event.GetModifiers();
    // AltGr is the Ctrl and Alt bits together, so it is tested as a pair. Ctrl+N has just one of
    // them and goes to the frame; a character typed with AltGr has both and goes to the movie.
    if ((modifiers & (wxMOD_CONTROL | wxMOD_ALT)) && (modifiers & wxMOD_ALTGR) != wxMOD_ALTGR) {
        event.Skip();
        return;
    }
    if (!owner_) return;
    // Backspace (8) and Enter (13) fall below 32 and are dropped here, since OnKeyDown has already
    // delivered them.
    const wxChar c = event.GetUnicodeKey();
    // Control characters arrived as keys.
    if (c == WXK_NONE || c < 32 || c == 127) return;
    PlayerMessage m;
    m.message = kMsgChar;
    m.wParam = static_cast<uintptr_t>(c);
    owner_->Deliver(m);
}

// wxWidgets demands a handler for lost capture. Nothing needs undoing, because the code asks
// HasCapture afresh each time.
void CPlayerCanvas::OnCaptureLost(wxMouseCaptureLostEvent&) {}

// --- CPlayerWindow ---

CPlayerWindow::CPlayerWindow(PlayerMessageSink& sink, CCircuit* design) : sink_(sink), design_(design) {
    // The image starts at the size of rect_, so the first ApplyGeometry reports no change of size
    // unless there is one.
    image_.Resize(rect_.width, rect_.height);
}

CPlayerWindow::~CPlayerWindow() {
    timers_.clear();
    if (canvas_) {
        // The canvas is cut loose before it is destroyed, so that its destructor does not call
        // back into this half-destroyed window.
        canvas_->Orphan();
        canvas_->Destroy();
        canvas_ = nullptr;
    }
}

CPlayerCanvas* CPlayerWindow::Canvas() {
    // Tries again on each call until a view of the design exists, so callers must be ready for
    // null. canvas_ is set before ApplyGeometry, which calls Canvas() itself; the other way round
    // the two would recurse without end.
    if (!canvas_) {
        if (CViewCanvas* parent = FindCanvasOfDesign(design_)) {
            canvas_ = new CPlayerCanvas(parent, *this, rect_);
            stale_ = true;
            canvas_->Show(visible_);
            canvas_->Enable(enabled_);
            canvas_->SetCursor(PlayerCursor(cursor_));
            ApplyGeometry();
        }
    }
    return canvas_;
}

void CPlayerWindow::Timer::Notify() {
    PlayerMessage m;
    m.message = kMsgTimer;
    m.wParam = static_cast<uintptr_t>(id_);
    owner_.Deliver(m);
}

void CPlayerWindow::SetTimer(int id, int periodMs) {
    if (destroying_) return;
    periods_[id] = periodMs;
    auto& t = timers_[id];
    // An id has one timer: setting it again restarts that timer with the new period. A period of 0
    // runs as 1 ms, while periods_ keeps the 0 that was asked for.
    if (!t) t = std::make_unique<Timer>(*this, id);
    t->Start(std::max(periodMs, 1));
}

void CPlayerWindow::KillTimer(int id) {
    periods_.erase(id);
    timers_.erase(id);
}

std::map<int, int> CPlayerWindow::TimerPeriods() const { return periods_; }

void CPlayerWindow::Invalidate(const swf::Rect&) {
    // The rectangle is ignored and the whole canvas redrawn. Requests made during the player's own
    // full paint are dropped, as that paint is about to reach the screen anyway.
    if (!painting_ && Canvas()) canvas_->Refresh(false);
}

void CPlayerWindow::ClientSize(int& width, int& height) {
    // Read from the image and not from rect_, because the two differ while the window is
    // maximised.
    width = image_.width;
    height = image_.height;
}

void CPlayerWindow::Resize(int width, int height) {
    rect_.width = std::max(width, 0);
    rect_.height = std::max(height, 0);
    ApplyGeometry();
}

void CPlayerWindow::Move(int x, int y, int width, int height, bool repaint) {
    rect_ = wxRect(x, y, std::max(width, 0), std::max(height, 0));
    ApplyGeometry();
    if (repaint && canvas_) canvas_->Refresh(false);
}

void CPlayerWindow::ApplyGeometry() {
    // A copy is changed for full screen, so rect_ still holds the normal place to return to.
    wxRect r = rect_;
    CPlayerCanvas* c = Canvas();
    // "fullscreen": the whole client area of the view.
    if (maximised_ && c && c->GetParent()) r = wxRect(wxPoint(0, 0), c->GetParent()->GetClientSize());
    // The image gets its new size before the player is told, so ClientSize already agrees with the
    // message. This happens without a canvas too.
    if (r.width != image_.width || r.height != image_.height) {
        image_.Resize(r.width, r.height);
        stale_ = true;
        PlayerMessage size;
        size.message = kMsgSize;
        size.lParam = MousePosition(r.width, r.height);
        sink_.HandleMessage(size);
    }
    if (c) c->SetSize(r);
}

void CPlayerWindow::Show(bool visible) {
    if (destroying_) return;
    visible_ = visible;
    if (Canvas()) canvas_->Show(visible);
}

void CPlayerWindow::ShowCommand(int command) {
    maximised_ = command == swf::kShowMaximized;
    ApplyGeometry();
    if (canvas_) canvas_->Refresh(false);
}

void CPlayerWindow::SetCursor(int type) {
    // The type is remembered even without a canvas, and Canvas() applies it later.
    if (type == cursor_) return;
    cursor_ = type;
    if (canvas_) canvas_->SetCursor(PlayerCursor(type));
}

void CPlayerWindow::DestroyWindow() {
    if (destroying_) return;
    destroying_ = true;
    // A timer may be the one that asked: it stops now and goes with the
    // window.
    for (auto& [id, timer] : timers_) timer->Stop();
    periods_.clear();
    visible_ = false;
    if (canvas_) {
        if (canvas_->HasCapture()) canvas_->ReleaseMouse();
        canvas_->Show(false);
    }
    // Without an application object there is no event loop to carry the last message, so none is
    // sent.
    if (!wxTheApp) return;
    wxTheApp->CallAfter([this, alive = std::weak_ptr<int>(alive_)] {
        // The window may be deleted before the queued call runs. The weak pointer shows this
        // without touching the window, and nothing may use the window after the message below.
        if (alive.expired()) return;
        PlayerMessage gone;
        gone.message = kMsgDestroy;
        // The control deletes this window.
        sink_.HandleMessage(gone);
    });
}

void CPlayerWindow::Enable(bool on) {
    enabled_ = on;
    if (Canvas()) canvas_->Enable(on);
}

void CPlayerWindow::TakeFocus() {
    if (canvas_) canvas_->SetFocus();
}

void CPlayerWindow::CaptureMouse() {
    // Capturing twice is an error in wxWidgets, as is releasing a mouse that is not held, hence
    // the checks here and in ReleaseMouse.
    if (canvas_ && !canvas_->HasCapture()) canvas_->CaptureMouse();
}

void CPlayerWindow::ReleaseMouse() {
    if (canvas_ && canvas_->HasCapture()) canvas_->ReleaseMouse();
}

void CPlayerWindow::Paint(wxDC& dc) {
    // After a change of size or a new canvas the player paints the whole
    // frame afresh; otherwise the client image is up to date.
    if (stale_) {
        // Cleared before the message goes out, so that a change of size made during the paint
        // marks the image stale again and is not lost.
        stale_ = false;
        painting_ = true;
        PlayerMessage paint;
        paint.message = kMsgPaint;
        sink_.HandleMessage(paint);
        painting_ = false;
    }
    const int w = image_.width, h = image_.height;
    if (w <= 0 || h <= 0) return;
    wxImage picture(w, h, false);
    unsigned char* rgb = picture.GetData();
    const uint8_t* src = image_.bytes.data();
    // The image has four bytes a pixel with blue first, the bitmap three with red first. Bytes 10,
    // 20, 30, 255 become 30, 20, 10, and the fourth is skipped. Rows must follow each other
    // without padding.
    for (size_t i = 0, n = static_cast<size_t>(w) * static_cast<size_t>(h); i < n; ++i, src += 4, rgb += 3) {
        rgb[0] = src[2];
        rgb[1] = src[1];
        rgb[2] = src[0];
    }
    dc.DrawBitmap(wxBitmap(picture), 0, 0, false);
}

std::unique_ptr<PlayerWindow> CWxPlayerWindowFactory::Create(PlayerMessageSink& sink, void* parent) {
    // The parent comes as an untyped pointer and must really be a CCircuit, since the cast can't
    // check it.
    return std::make_unique<CPlayerWindow>(sink, static_cast<CCircuit*>(parent));
}

void InstallPlayerWindows(bool on) {
    // Static, so the pointer handed out stays valid after this function returns.
    static CWxPlayerWindowFactory factory;
    SetPlayerWindowFactory(on ? &factory : nullptr);
}
