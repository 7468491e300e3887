// The information bubble: one small pale-yellow tip window for the whole
// program that the design view places just below the pointer, with a
// status-bar text from the string table beside it. It shows after a delay
// of 200 ms unless it is showing already, never takes the focus, and hands
// mouse movement over it to its owner (the view's window).
//
// The status texts go to the status hook as string ids: the tip's own id
// while it shows (0 for none), the idle text 57345 when it goes; the
// desktop shows the status part of the string on the status bar. While a
// tip waits for its delay, the pending hook is told (true), and told
// again (false) when it is hidden; the desktop lets the active view know
// (CheckRateBand).
#pragma once

#include <wx/window.h>
#include <wx/weakref.h>

#include <type_traits>

#include <functional>
#include <string>

#include "graphics/draw_types.h"
#include "graphics/font.h"

class CBubbleWindow;

class CBubble {
public:
    static constexpr int kDelayTimerId = 2010;
    static constexpr int kDelayMs = 200;
    static constexpr int kIdleStatusId = 57345;
    static constexpr COLORREF kBackground = RGB(255, 255, 225);

    // The one bubble of the program (its window made by CreateBubble).
    static CBubble& Instance();
    // Whether the one bubble's window exists.
    static bool Exists();

    // Makes the window (a child of `parent`, the main frame) and the tip
    // font; false when either cannot be made.
    bool CreateBubble(wxWindow* parent);
    // Shows `text` with its top-left at (x, y) on the screen; x < 0 centres
    // it on -x. `status` is a string id for the status bar (0 none). An
    // immediate tip is not hidden first; a forced one shows at once.
    void Show(int x, int y, const std::string& text, int status, bool immediate, bool force);
    // Replaces the text of the tip shown (nothing while hidden).
    void SetText(const std::string& text);
    // Hides the tip, stops its delay and restores the idle status text.
    void Hide();
    bool IsShown() const { return shown_; }
    bool DelayRunning() const { return delay_ == 1; }
    bool DestroyWindow();
    // The delay's end (timer 2010): the waiting tip shows.
    void FireDelay();

    // The window that mouse moves over the tip go to (null: the parent).
    void SetOwner(wxWindow* owner) { owner_ = owner; }
    wxWindow* Owner() const;
    // The tip's window while it exists.
    wxWindow* Window() const;
    void SetPendingHook(std::function<void(bool pending)> hook) { pending_ = std::move(hook); }
    void SetStatusHook(std::function<void(int stringId)> hook) { status_hook_ = std::move(hook); }

    const std::string& Text() const { return text_; }
    int TipHeight() const { return tipHeight_; }
    wxPoint Position() const { return wxPoint(x_, y_); }

private:
    friend class CBubbleWindow;
    CBubble() = default;
    void SetWindowText(const std::string& text);
    void ShowNow();
    void SendStatus(int id);
    void WindowGone();

    CBubbleWindow* window_ = nullptr;
    CFont font_;
    bool fontMade_ = false;
    int tipHeight_ = 0;
    int delay_ = -1;
    int status_ = 0;
    int x_ = 0, y_ = 0;
    bool shown_ = false;
    std::string text_;
    wxWeakRef<wxWindow> owner_;
    std::function<void(bool)> pending_;
    std::function<void(int)> status_hook_;
};
