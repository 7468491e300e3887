// The design view's window on wxWidgets: it paints the update region from
// the view's backing image, keeps the scroll bars, and hands mouse, wheel,
// keys, capture and timer 1 to the view.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

#include <cstdint>

#include "shell/view_window.h"

class CVexoView;

class CViewCanvas : public wxWindow, public ViewWindow {
public:
    CViewCanvas(wxWindow* parent, wxWindowID id);
    ~CViewCanvas() override;

    // The view this window shows (set once the view exists).
    void SetView(CVexoView* view) { view_ = view; }
    CVexoView* GetView() const { return view_; }

    // --- ViewWindow ---
    CSize GetClientSize() const override;
    void Invalidate(const CRect* rect, bool erase) override;
    void Present(const CRect& rect) override;
    void UpdateNow() override;
    void SetScrollBar(int bar, const ScrollBarState& state) override;
    void ScrollContents(int dx, int dy) override;
    void SetCapture() override;
    void ReleaseCapture() override;
    bool HasCapture() const override;
    CPoint GetPointerPosition() const override;
    bool IsUnderPointer() const override;
    bool IsChildUnderPointer() const override;
    bool HasFocus() const override;
    void SetFocus() override;
    void SetPointerShape(int code) override;
    void WarpPointer(CPoint client) override;
    bool IsMainFrameActive() const override;
    bool SetTimer(int id, int periodMs) override;
    void KillTimer(int id) override;
    PendingInput PeekInput() override;
    void DropMouseMove() override;
    bool TakeTimerMessage() override;
    int GetCursorHeight() const override;

    // The step timer as the tests see it: its period (0 when stopped), and
    // one tick delivered as the timer would.
    int StepTimerPeriod() const;
    void FireStepTimer();
    int StepTimerEvents() const { return timerEvents_; }
    // How often the whole client was marked for repainting (the view does
    // it once after every step).
    int FullInvalidations() const { return fullInvalidations_; }
    int Paints() const { return paints_; }
    // Pixels of the rectangles marked for repainting (not whole windows).
    int64_t InvalidatedPixels() const { return invalidatedPixels_; }

    // Copies part of the backing image to the window.
    void Blit(wxDC& dc, const wxRect& area);

private:
    class StepTimer : public wxTimer {
    public:
        explicit StepTimer(CViewCanvas& canvas) : canvas_(canvas) {}
        void Notify() override { canvas_.FireStepTimer(); }

    private:
        CViewCanvas& canvas_;
    };

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnScrollWin(wxScrollWinEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    // The pointer in client coordinates: from the last mouse event, or
    // asked of the display when none has come since the window was sized.
    wxPoint PointerInClient() const;
    // Whether the window may let go of the mouse it holds, the pointer at
    // that screen point: a part follows the pointer with no button down,
    // and the pointer is over another window that is no design view.
    bool MayLetGo(const wxPoint& screen, bool buttonDown) const;

    CVexoView* view_ = nullptr;
    StepTimer timer_;
    int timerEvents_ = 0;
    int fullInvalidations_ = 0;
    int paints_ = 0;
    int64_t invalidatedPixels_ = 0;
    uint64_t tickStart_ = 0;
    int cursorCode_ = -2;
    mutable wxPoint pointer_;
    mutable bool pointerKnown_ = false;
    // The view holds the mouse while the window has let go of it: the
    // pointer left the window with a part following it and no button
    // down. The window takes the mouse back when the pointer returns.
    bool letGo_ = false;
    bool inPaint_ = false;
};
