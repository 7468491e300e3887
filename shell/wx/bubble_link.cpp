#include "shell/wx/bubble_link.h"

#include "platform/services.h"
#include "platform/string_table.h"
#include "shell/command_table.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/wx/view_canvas.h"
#include "ui/wx/bubble.h"

namespace {

CViewCanvas* ActiveCanvas() {
    CVexoView* view = ViewCtx().activeView;
    return view ? dynamic_cast<CViewCanvas*>(&view->Window()) : nullptr;
}

}  // namespace

CWxBubbleLink::~CWxBubbleLink() {
    CBubble& bubble = CBubble::Instance();
    bubble.SetPendingHook(nullptr);
    bubble.SetStatusHook(nullptr);
    bubble.DestroyWindow();
}

bool CWxBubbleLink::Exists() const { return CBubble::Exists(); }

void CWxBubbleLink::Create() {
    CBubble& bubble = CBubble::Instance();
    if (!bubble.CreateBubble(frame_)) return;
    bubble.SetPendingHook([](bool pending) {
        if (CVexoView* view = ViewCtx().activeView) view->CheckRateBand(pending);
    });
    // The main frame's status bar shows the status part of the string.
    bubble.SetStatusHook([](int id) {
        Ui().SetStatusText(id == 0 ? std::string() : SplitCommandString(LoadStringResource(id)).help);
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
