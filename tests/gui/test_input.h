// Pointer and keys for the GUI tests, sent through the X server's test
// extension as a user's hand would send them.
//
// The toolkit's own simulator waits after each event until no event is
// pending at all. A playing movie keeps its timers and repaints coming, so
// that wait may never end. Here the events are handled in a bounded number
// of passes after each one; the caller's pump handles the rest.
#pragma once

#include <wx/defs.h>
#include <wx/gdicmn.h>
#include <wx/uiaction.h>

namespace gui_input {

class CTestInput : public wxUIActionSimulator {
public:
    bool MouseMove(long x, long y);
    bool MouseMove(const wxPoint& p) { return MouseMove(p.x, p.y); }
    bool MouseDown(int button = wxMOUSE_BTN_LEFT) { return Button(button, true); }
    bool MouseUp(int button = wxMOUSE_BTN_LEFT) { return Button(button, false); }
    bool MouseClick(int button = wxMOUSE_BTN_LEFT) { return MouseDown(button) && MouseUp(button); }
    bool MouseDblClick(int button = wxMOUSE_BTN_LEFT) { return MouseClick(button) && MouseClick(button); }
    // The wheel turned by `notches`, towards the user when positive.
    bool Wheel(int notches);

    // A key with its modifiers held: a wx key code (WXK_...) or a Latin-1
    // character; a character typed with Shift on this keyboard gets Shift.
    bool Char(int keycode, int modifiers = wxMOD_NONE);
    bool Text(const char* text);

private:
    bool Button(int button, bool down);
};

}  // namespace gui_input
