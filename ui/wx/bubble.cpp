/*
 * Runs the program's one tip window and its delay. Show sets text and place, then either shows the
 * tip at once or starts a one-shot timer whose end comes back through FireDelay; both ways finish
 * in ShowNow, which also sends the status id. Hide cancels either state. shown_ and delay_ (1
 * while waiting, else -1) carry the state between these calls, and CreateBubble must have made the
 * window and font before Show has any effect.
 */
#include "ui/wx/bubble.h"

#include <wx/display.h>
#include <wx/popupwin.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>

#include "graphics/bitmap.h"
#include "graphics/dc.h"
#include "graphics/drawing_context.h"
#include "ui/wx/wx_bitmaps.h"

namespace {

constexpr int kBorder = 1;  // SM_CXBORDER, SM_CYBORDER
constexpr int kStatusPauseMs = 50;

}  // namespace

// The tip's window: a bordered popup that never takes the focus, with the
// delay timer.
class CBubbleWindow : public wxPopupWindow {
public:
    CBubbleWindow(CBubble& bubble, wxWindow* parent) : bubble_(bubble) {
        Create(parent, wxBORDER_SIMPLE);
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        timer.SetOwner(this, CBubble::kDelayTimerId);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            PaintThroughBitmap(this, [this](CDC& dc, int w, int h) {
                dc.FillSolidRect(CRect(0, 0, w, h), CBubble::kBackground);
                dc.SelectFont(&bubble_.font_);
                dc.SetBkMode(TRANSPARENT);
                dc.SetTextColor(kBlack);
                dc.SetTextAlign(TA_CENTER);
                const CSize extent = dc.GetTextExtent(bubble_.text_);
                // With TA_CENTER the x given is the middle of the text, so only the vertical place
                // is computed.
                dc.TextOut(w / 2, (h - extent.cy) / 2, bubble_.text_);
            });
        });
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { bubble_.FireDelay(); }, CBubble::kDelayTimerId);
        Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
            // Mouse moves over the tip are the owner's.
            wxWindow* owner = bubble_.Owner();
            if (!owner || owner == this) return;
            // The owner gets a copy in its own coordinates; the position goes by way of the screen
            // because the two windows have different origins.
            wxMouseEvent moved(e);
            moved.SetEventObject(owner);
            moved.SetId(owner->GetId());
            const wxPoint at = owner->ScreenToClient(ClientToScreen(e.GetPosition()));
            moved.SetX(at.x);
            moved.SetY(at.y);
            owner->GetEventHandler()->ProcessEvent(moved);
        });
    }
    // The parent may delete this window, so the bubble is told and keeps no dangling pointer.
    ~CBubbleWindow() override {
        timer.Stop();
        bubble_.WindowGone();
    }
    bool AcceptsFocus() const override { return false; }

    wxTimer timer;

private:
    CBubble& bubble_;
};

// The object is never deleted, so a window destroyed late in shutdown can still report to it.
CBubble& CBubble::Instance() {
    // One for the whole run; only its window comes and goes.
    static CBubble* bubble = new CBubble;
    return *bubble;
}

bool CBubble::Exists() { return Instance().window_ != nullptr; }

wxWindow* CBubble::Window() const { return window_; }

wxWindow* CBubble::Owner() const {
    // The weak reference turns null when the owner is destroyed, and the parent then takes its
    // place.
    if (owner_) return owner_.get();
    return window_ ? window_->GetParent() : nullptr;
}

bool CBubble::CreateBubble(wxWindow* parent) {
    if (window_) return true;
    // The font and height are made once and outlive the window, so a later window reuses them.
    if (!fontMade_) {
        CBitmap scratch;
        if (!scratch.Create(8, 8)) return false;
        CDC dc(&scratch);
        bool made = false;
        CreateFittingFont(&dc, font_, made, kDefaultVexoFont, 60, 16, false);
        if (!font_.IsCreated()) return false;
        fontMade_ = true;
        dc.SelectFont(&font_);
        const CTextMetrics tm = dc.GetTextMetrics();
        // A font 16 pixels high with no external leading gives a tip of 16 + 0 + 6 = 22 pixels.
        tipHeight_ = tm.height + tm.externalLeading + 6 * kBorder;
    }
    window_ = new CBubbleWindow(*this, parent);
    return true;
}

void CBubble::WindowGone() {
    window_ = nullptr;
    owner_ = nullptr;
    shown_ = false;
    delay_ = -1;
}

bool CBubble::DestroyWindow() {
    if (!window_) return false;
    CBubbleWindow* w = window_;
    WindowGone();
    w->Destroy();
    return true;
}

// Sizes the window to the text and leaves its position alone: text 100 pixels wide gives 106. It
// uses window_ unchecked, so callers test it first.
void CBubble::SetWindowText(const std::string& text) {
    text_ = text;
    int width = 6 * kBorder;
    CBitmap scratch;
    if (scratch.Create(4, 4)) {
        CDC dc(&scratch);
        dc.SelectFont(&font_);
        width += dc.GetTextExtent(text).cx;
    }
    const wxPoint at = window_->GetPosition();
    window_->SetSize(at.x, at.y, width, tipHeight_);
}

void CBubble::Show(int x, int y, const std::string& text, int status, bool immediate, bool force) {
    if (!window_) return;
    if (text.empty()) {
        window_->Hide();
        return;
    }
    if (!immediate) window_->Hide();
    SetWindowText(text);
    window_->Refresh();
    if (status != 0) wxMilliSleep(kStatusPauseMs);
    const int width = window_->GetSize().x;
    // For x = -500 and a width of 106 the left edge becomes 500 - 53 = 447.
    if (x < 0) x = std::abs(x) - width / 2;
    // The full-screen width: the client area of the display holding the
    // point.
    int display = wxDisplay::GetFromPoint(wxPoint(std::max(x, 0), std::max(y, 0)));
    if (display == wxNOT_FOUND) display = 0;
    const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    const int screenRight = area.x + area.width;
    // A tip that would pass the right edge moves left: at x = 1900, 106 wide, with the edge at
    // 1920, it lands at 1814.
    if (x + width > screenRight) x = screenRight - width;
    window_->Move(x, y);
    window_->Raise();
    status_ = status;
    x_ = x;
    y_ = y;
    if (force) shown_ = true;
    // Once a tip has been shown, later ones skip the delay until Hide clears shown_.
    if (shown_) {
        ShowNow();
        return;
    }
    // A running delay is not restarted, so the tip comes 200 ms after the first Show, with the
    // text and place of the latest. If the timer cannot start, the tip shows at once.
    if (delay_ != 1) {
        if (window_->timer.StartOnce(kDelayMs)) {
            delay_ = 1;
        } else {
            ShowNow();
            shown_ = true;
        }
    }
    if (pending_) pending_(true);
}

void CBubble::ShowNow() {
    window_->Show(true);
    window_->Refresh();
    SendStatus(status_);
}

void CBubble::SetText(const std::string& text) {
    if (!shown_ || !window_ || text == text_) return;
    SetWindowText(text);
    window_->Refresh();
    // Update paints now instead of waiting for the next paint event.
    window_->Update();
}

void CBubble::Hide() {
    if (window_) {
        window_->Hide();
        window_->timer.Stop();
    }
    delay_ = -1;
    if (pending_) pending_(false);
    SendStatus(kIdleStatusId);
    shown_ = false;
}

void CBubble::FireDelay() {
    if (window_) window_->timer.Stop();
    // Hide resets delay_, so a timer event that still arrives after it shows nothing.
    if (delay_ == 1) {
        delay_ = -1;
        if (window_) ShowNow();
        shown_ = true;
    }
}

void CBubble::SendStatus(int id) {
    if (status_hook_) status_hook_(id);
}
