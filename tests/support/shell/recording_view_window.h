// A view window for tests: a client of a given size that records what the
// view asks of it (timers, bars, pointer shapes, invalidations, scrolling)
// and answers from fields the test sets.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "shell/view_window.h"

// Plays the window's part for a view under test, with plain public fields in place of a real
// window. Setters such as SetCapture and SetPointerShape keep the last value, while invalidations,
// scrolls and timer calls are appended to lists that grow until the test clears them. Queries
// answer straight from the fields, so a test sets pointer, focus or client before it drives the
// view. No timer ever fires by itself; the test reads the timers map and calls the view as it
// needs.
class RecordingViewWindow : public ViewWindow {
public:
    explicit RecordingViewWindow(CSize size = CSize(800, 600)) : client(size) {}

    CSize GetClientSize() const override { return client; }
    void Invalidate(const CRect* rect, bool erase) override {
        // A null rectangle means the whole client and is stored as such, for example (0, 0, 800,
        // 600) at the default size.
        invalidated.push_back(rect ? *rect : CRect(0, 0, client.cx, client.cy));
        lastEraseFlag = erase;
    }
    // The bar number indexes a two-element array directly, so it must be 0 or 1.
    void SetScrollBar(int bar, const ScrollBarState& state) override { bars[bar] = state; }
    void ScrollContents(int dx, int dy) override { scrolled.push_back(CSize(dx, dy)); }
    void SetCapture() override { capture = true; }
    void ReleaseCapture() override { capture = false; }
    bool HasCapture() const override { return capture; }
    CPoint GetPointerPosition() const override { return pointer; }
    bool IsChildUnderPointer() const override { return childUnderPointer; }
    void SetPointerShape(int code) override { pointerShape = code; }
    bool IsMainFrameActive() const override { return mainFrameActive; }
    bool SetTimer(int id, int periodMs) override {
        // A refused timer leaves no trace, neither in the map nor in the events.
        if (refuseTimers) return false;
        // Setting a running id again replaces its period here, while events keeps a line for both
        // calls.
        timers[id] = periodMs;
        events.push_back("set " + std::to_string(id) + " " + std::to_string(periodMs));
        return true;
    }
    int GetCursorHeight() const override { return cursorHeight; }
    bool IsUnderPointer() const override { return underPointer; }
    bool HasFocus() const override { return focus; }
    void KillTimer(int id) override {
        // Killing an id that is not running changes nothing in the map but is still written to
        // events.
        timers.erase(id);
        events.push_back("kill " + std::to_string(id));
    }

    CSize client;
    CPoint pointer{-1, -1};
    bool childUnderPointer = false;
    bool mainFrameActive = true;
    bool underPointer = false;
    bool focus = false;
    bool capture = false;
    bool refuseTimers = false;
    int pointerShape = -1000;  // none set yet
    int cursorHeight = 32;
    bool lastEraseFlag = false;
    ScrollBarState bars[2];
    std::vector<CRect> invalidated;
    std::vector<CSize> scrolled;
    std::map<int, int> timers;  // id -> period of the timers running
    std::vector<std::string> events;
};
