// The vertical scrolling of a page whose controls stand where its template
// put them (the property bar, the Space page): the range is the template's
// height less what the collapsed groups hide (property_protocol.h), and the
// scroll bar's events move the controls.
#pragma once

#include <wx/event.h>

class wxWindow;

class CTemplateScroll {
public:
    enum class Move {
        Window,       // the toolkit scrolls the whole window
        EachControl,  // each control moves by itself, so that those a
                      // collapsed group hides stay where the group put them
    };

    // Takes the page's scroll bar events.
    CTemplateScroll(wxWindow& page, Move move);

    void SetTemplateHeight(int height) { templateHeight_ = height; }
    int Position() const { return position_; }
    // The scroll bar for the visible height; a position past the new range
    // moves back into it.
    void Update(int visibleHeight);

private:
    void OnScroll(wxScrollWinEvent& e);
    void MoveTo(int position);

    wxWindow& page_;
    Move move_;
    int templateHeight_ = 0;
    int position_ = 0;
    bool updating_ = false;
};
