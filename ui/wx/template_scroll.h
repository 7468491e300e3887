// The vertical scrolling of a page whose controls stand where its template
// put them (the property bar, the Space page): the range is the template's
// height less what the collapsed groups hide (property_protocol.h), and the
// scroll bar's events move the controls. A notch of the mouse wheel scrolls
// as many line steps as the toolkit asks lines of it, also over a control
// that would take the wheel for its value (a closed drop-down, a spin
// control, a slider): the user scrolling the page changes no value.
#pragma once

#include <wx/event.h>

class wxWindow;

class CTemplateScroll {
public:
    // Takes the page's scroll bar and wheel events. Scrolling moves each
    // control by itself, so that those a collapsed group hides stay where
    // the group put them and the toolkit never lays out a hidden window.
    explicit CTemplateScroll(wxWindow& page);

    void SetTemplateHeight(int height) { templateHeight_ = height; }
    // The wheel over the page's drop-downs, spin controls and sliders
    // scrolls the page; called once the page's controls are made.
    void TakeWheelOfValueControls();
    int Position() const { return position_; }
    // The scroll bar for the visible height; a position past the new range
    // moves back into it.
    void Update(int visibleHeight);

private:
    void OnScroll(wxScrollWinEvent& e);
    void OnWheel(wxMouseEvent& e);
    // Scrolls for the wheel event; false when it is no vertical turn.
    bool Scroll(const wxMouseEvent& e);
    void MoveTo(int position);

    wxWindow& page_;
    int templateHeight_ = 0;
    int position_ = 0;
    int wheelRotation_ = 0;  // turned but less than a notch
    bool updating_ = false;
};
