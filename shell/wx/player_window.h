// The player window of a Flash viewer on the desktop: a child of the
// design view's canvas named "Flasky", laid over the part. It runs the
// player's frame and caret timers, paints the player's client image, and
// turns mouse and key events into the control's message records. The
// toolkit window is made once the design has a view, and made again should
// that view's canvas go.
#pragma once

#include <wx/dc.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <map>
#include <memory>

#include "swf/viewer/flash_control.h"

class CCircuit;
class CPlayerWindow;
class CViewCanvas;

// The toolkit window itself.
class CPlayerCanvas : public wxWindow {
public:
    CPlayerCanvas(wxWindow* parent, CPlayerWindow& owner, const wxRect& rect);
    ~CPlayerCanvas() override;
    // The owner goes first: the window then only waits to be destroyed.
    void Orphan() { owner_ = nullptr; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    CPlayerWindow* owner_;
};

class CPlayerWindow : public PlayerWindow {
public:
    CPlayerWindow(PlayerMessageSink& sink, CCircuit* design);
    ~CPlayerWindow() override;
    CPlayerWindow(const CPlayerWindow&) = delete;
    CPlayerWindow& operator=(const CPlayerWindow&) = delete;

    // --- swf::PlayerHost ---
    void SetTimer(int id, int periodMs) override;
    void KillTimer(int id) override;
    void Invalidate(const swf::Rect& pixels) override;
    void ClientSize(int& width, int& height) override;
    void Resize(int width, int height) override;
    void Show(bool visible) override;
    swf::WindowImage& ClientImage() override { return image_; }
    void ShowCommand(int command) override;
    void SetCursor(int type) override;
    // The movie quit: the window hides and stops at once and goes once
    // the event that asked is over (kMsgDestroy to the control then).
    void DestroyWindow() override;

    // --- PlayerWindow ---
    void Move(int x, int y, int width, int height, bool repaint) override;
    void Enable(bool on) override;
    bool IsVisible() const override { return visible_; }
    bool IsEnabled() const override { return enabled_; }
    void TakeFocus() override;
    void CaptureMouse() override;
    void ReleaseMouse() override;

    // The toolkit window, made when the design's view exists; null before.
    CPlayerCanvas* Canvas();
    // What the canvas hands over.
    ControlStatus Deliver(const PlayerMessage& message) { return sink_.HandleMessage(message); }
    void Paint(wxDC& dc);
    void CanvasGone() { canvas_ = nullptr; }
    // The wx timers of the player (for tests): period by timer id.
    std::map<int, int> TimerPeriods() const;

private:
    class Timer : public wxTimer {
    public:
        Timer(CPlayerWindow& owner, int id) : owner_(owner), id_(id) {}
        void Notify() override;

    private:
        CPlayerWindow& owner_;
        int id_;
    };
    void ApplyGeometry();
    void ArmTimers();

    PlayerMessageSink& sink_;
    CCircuit* design_;
    CPlayerCanvas* canvas_ = nullptr;
    swf::WindowImage image_;
    wxRect rect_{20, 20, 200, 200};
    bool maximised_ = false;
    bool visible_ = false;
    bool enabled_ = true;
    bool painting_ = false;
    bool stale_ = true;
    int cursor_ = 0;
    std::map<int, int> periods_;                   // armed timers
    std::map<int, std::unique_ptr<Timer>> timers_;  // running ones
    bool destroying_ = false;
    // Expires with the window: a late call finds it gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Makes player windows on the design views of the desktop.
class CWxPlayerWindowFactory : public PlayerWindowFactory {
public:
    std::unique_ptr<PlayerWindow> Create(PlayerMessageSink& sink, void* parent) override;
};

// The canvas of the view that shows the design (the active view first);
// null when none does.
CViewCanvas* FindCanvasOfDesign(CCircuit* design);

// The desktop's player windows: installed at start (true), removed at the
// end (false), when the in-memory windows come back.
void InstallPlayerWindows(bool on);
