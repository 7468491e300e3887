/*
 * Forwards the design view's bubble calls to the single CBubble instance, placing tips in the
 * window of whichever view is active at that moment. Create comes first, since it makes the window
 * and installs two hooks through which the bubble reports back to the active view and the status
 * bar.
 */
#include "shell/wx/bubble_link.h"

#include <wx/frame.h>
#include <wx/statusbr.h>

#include <optional>

#include "platform/services.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/wx/view_canvas.h"
#include "ui/wx/bubble.h"

namespace {

// Null without an active view, and also when that view's window is not a canvas, such as the null
// window.
CViewCanvas* ActiveCanvas() {
    CVexoView* view = ViewCtx().activeView;
    return view ? dynamic_cast<CViewCanvas*>(&view->Window()) : nullptr;
}

}  // namespace

// The status hook captures this object while the CBubble instance is shared, so both hooks are
// cleared before the window goes.
CWxBubbleLink::~CWxBubbleLink() {
    CBubble& bubble = CBubble::Instance();
    bubble.SetPendingHook(nullptr);
    bubble.SetStatusHook(nullptr);
    bubble.DestroyWindow();
}

bool CWxBubbleLink::Exists() const { return CBubble::Exists(); }

void CWxBubbleLink::Create() {
    CBubble& bubble = CBubble::Instance();
    // When creation fails, no hook is installed.
    if (!bubble.CreateBubble(frame_)) return;
    bubble.SetPendingHook([](bool pending) {
        if (CVexoView* view = ViewCtx().activeView) view->CheckRateBand(pending);
    });
    // The main frame's status bar shows the status part of the string; the
    // idle text goes only over what the tip put there.
    bubble.SetStatusHook([this](int id) {
        auto* frame = dynamic_cast<wxFrame*>(frame_);
        wxStatusBar* bar = frame ? frame->GetStatusBar() : nullptr;
        const std::string shown = bar ? std::string(bar->GetStatusText(0).utf8_str()) : std::string();
        // An empty answer from Take leaves the status bar as it is.
        if (const std::optional<std::string> text = tipStatus_.Take(id, shown)) Ui().SetStatusText(*text);
    });
}

void CWxBubbleLink::ShowAtPointer(int mode, const std::string& text, CPoint point) {
    CBubble& bubble = CBubble::Instance();
    if (mode == 2) {
        bubble.SetText(text);
        return;
    }
    if (mode != 1) return;
    CViewCanvas* canvas = ActiveCanvas();
    if (!canvas) return;
    const wxPoint screen = canvas->ClientToScreen(wxPoint(point.x, point.y));
    bubble.SetOwner(canvas);
    bubble.Show(screen.x, screen.y, text, 0, false, false);
}

void CWxBubbleLink::Hide() { CBubble::Instance().Hide(); }

void CWxBubbleLink::FireDelay() { CBubble::Instance().FireDelay(); }
