#include "test_input.h"

#include <wx/app.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace gui_input {

namespace {

// A connection of our own to the display the program shows on, kept for
// the test program's life.
Display* Xd() {
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

// Once our connection is synced the server has made the program's events
// of ours. They are handled as the toolkit's own simulator does (its events,
// then one idle pass), but in a bounded number of passes: a playing movie
// keeps events coming, and the toolkit's wait for none left would not end.
// The caller's pump handles the rest.
void Handle(Display* d) {
    XSync(d, False);
    for (int n = 0; n < 50 && wxTheApp->Pending(); ++n) wxTheApp->Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

KeySym SymOf(int code) {
    switch (code) {
    case WXK_DELETE: return XK_Delete;
    case WXK_ESCAPE: return XK_Escape;
    case WXK_BACK: return XK_BackSpace;
    case WXK_TAB: return XK_Tab;
    case WXK_RETURN: return XK_Return;
    case WXK_LEFT: return XK_Left;
    case WXK_RIGHT: return XK_Right;
    case WXK_UP: return XK_Up;
    case WXK_DOWN: return XK_Down;
    case WXK_HOME: return XK_Home;
    case WXK_END: return XK_End;
    case WXK_PAGEUP: return XK_Prior;
    case WXK_PAGEDOWN: return XK_Next;
    case WXK_INSERT: return XK_Insert;
    default: break;
    }
    if (code >= WXK_F1 && code <= WXK_F12) return XK_F1 + static_cast<KeySym>(code - WXK_F1);
    // Latin-1 characters are their own key symbols.
    if ((code >= 0x20 && code < 0x7f) || (code >= 0xa0 && code <= 0xff)) return static_cast<KeySym>(code);
    return NoSymbol;
}

}  // namespace

bool CTestInput::MouseMove(long x, long y) {
    Display* d = Xd();
    if (!d) return false;
    XTestFakeMotionEvent(d, -1, static_cast<int>(x), static_cast<int>(y), CurrentTime);
    Handle(d);
    return true;
}

bool CTestInput::Button(int button, bool down) {
    Display* d = Xd();
    if (!d) return false;
    const unsigned x = button == wxMOUSE_BTN_RIGHT ? 3 : button == wxMOUSE_BTN_MIDDLE ? 2 : 1;
    XTestFakeButtonEvent(d, x, down ? True : False, CurrentTime);
    Handle(d);
    return true;
}

bool CTestInput::Wheel(int notches) {
    Display* d = Xd();
    if (!d) return false;
    // X reports the wheel as buttons 4 (away) and 5 (towards the user).
    const unsigned button = notches > 0 ? 5 : 4;
    for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
        XTestFakeButtonEvent(d, button, True, CurrentTime);
        XTestFakeButtonEvent(d, button, False, CurrentTime);
    }
    Handle(d);
    return true;
}

bool CTestInput::Char(int keycode, int modifiers) {
    Display* d = Xd();
    if (!d) return false;
    const KeySym sym = SymOf(keycode);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!code) return false;
    const bool shift = (modifiers & wxMOD_SHIFT) || XkbKeycodeToKeysym(d, code, 0, 0) != sym;
    KeyCode held[3];
    int n = 0;
    if (modifiers & wxMOD_CONTROL) held[n++] = XKeysymToKeycode(d, XK_Control_L);
    if (modifiers & wxMOD_ALT) held[n++] = XKeysymToKeycode(d, XK_Alt_L);
    if (shift) held[n++] = XKeysymToKeycode(d, XK_Shift_L);
    for (int i = 0; i < n; ++i) XTestFakeKeyEvent(d, held[i], True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    for (int i = n - 1; i >= 0; --i) XTestFakeKeyEvent(d, held[i], False, CurrentTime);
    Handle(d);
    return true;
}

bool CTestInput::Text(const char* text) {
    for (const char* c = text; *c; ++c)
        if (!Char(static_cast<unsigned char>(*c))) return false;
    return true;
}

}  // namespace gui_input
