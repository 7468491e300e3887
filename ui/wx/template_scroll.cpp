/*
 * A page is scrolled by moving its child controls, with position_ as the record of how far they
 * have been shifted. Update() fits the range and the bar to the visible height, while bar and
 * wheel events work out a new position and hand it to MoveTo(). The template height has to be set
 * before the first Update(), and the value controls are hooked once they have been created. Events
 * read the range and thumb back from the bar, so they rely on the last Update().
 */
#include "ui/wx/template_scroll.h"

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/window.h>

#include <vector>

#include "ui/property_protocol.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/group_box.h"
#include "ui/wx/number_boxes.h"
#include "ui/wx/property_panel.h"

namespace pp = property_protocol;

CTemplateScroll::CTemplateScroll(wxWindow& page) : page_(page) {
    for (const wxEventTypeTag<wxScrollWinEvent>& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
                             wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
                             wxEVT_SCROLLWIN_THUMBRELEASE})
        page_.Bind(type, &CTemplateScroll::OnScroll, this);
    page_.Bind(wxEVT_MOUSEWHEEL, &CTemplateScroll::OnWheel, this);
}

void CTemplateScroll::Update(int visibleHeight) {
    if (visibleHeight < 1 || updating_) return;
    // Showing or hiding the bar changes the client size, and a size handler may call Update()
    // again from inside SetScrollbar(). The flag turns that inner call away.
    updating_ = true;
    const pp::ScrollRange r =
        pp::ComputeScrollRange(templateHeight_, CollapsedGroupHeights(page_), visibleHeight, position_);
    // The controls move first, so that the bar below is set from the corrected position_.
    if (r.position != position_) MoveTo(r.position);
    if (r.showBar) page_.SetScrollbar(wxVERTICAL, position_, visibleHeight, r.contentHeight);
    else page_.SetScrollbar(wxVERTICAL, 0, 0, 0);
    updating_ = false;
}

void CTemplateScroll::OnScroll(wxScrollWinEvent& e) {
    if (e.GetOrientation() != wxVERTICAL) return;
    // The furthest position is the range less the thumb: 900 with a thumb of 400 gives 500.
    const int limit = page_.GetScrollRange(wxVERTICAL) - page_.GetScrollThumb(wxVERTICAL);
    const int next = pp::ScrollTo(ScrollCodeOf(e.GetEventType()), position_, e.GetPosition(), templateHeight_,
                                  page_.GetClientSize().y, limit);
    if (next == position_) return;
    MoveTo(next);
    // MoveTo() shifts the controls but not the bar, so the thumb is set here.
    page_.SetScrollPos(wxVERTICAL, position_);
    page_.Refresh();
}

void CTemplateScroll::OnWheel(wxMouseEvent& e) {
    if (!Scroll(e)) e.Skip();
}

bool CTemplateScroll::Scroll(const wxMouseEvent& e) {
    if (e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || e.GetWheelDelta() <= 0) return false;
    const int range = page_.GetScrollRange(wxVERTICAL), thumb = page_.GetScrollThumb(wxVERTICAL);
    if (range <= thumb) return true;  // everything shows
    // Fine wheels send parts of a notch, which add up here. With a delta of 120, three turns of 50
    // make 150: one notch is scrolled and 30 is kept. Division rounds towards zero, so -150
    // likewise gives -1 and keeps -30.
    wheelRotation_ += e.GetWheelRotation();
    const int notches = wheelRotation_ / e.GetWheelDelta();
    if (notches == 0) return true;
    wheelRotation_ -= notches * e.GetWheelDelta();
    // The wheel turned towards the user (a negative rotation) goes down.
    const int next = pp::WheelScrollTo(position_, -notches, e.GetLinesPerAction(), templateHeight_, range - thumb);
    // At either end the turn still counts as handled, so OnWheel() does not pass it on.
    if (next == position_) return true;
    MoveTo(next);
    page_.SetScrollPos(wxVERTICAL, position_);
    page_.Refresh();
    return true;
}

namespace {

// Controls whose value the toolkit turns with the wheel, and the number
// boxes with their edits and spin arrows, which would keep it from the
// page.
bool TakesTheWheel(wxWindow* w) {
    return dynamic_cast<wxChoice*>(w) || dynamic_cast<wxComboBox*>(w) || dynamic_cast<wxSpinCtrl*>(w) ||
           dynamic_cast<wxSpinCtrlDouble*>(w) || dynamic_cast<wxSpinButton*>(w) || dynamic_cast<wxSlider*>(w) ||
           dynamic_cast<CNumberBoxBase*>(w) || dynamic_cast<CNumberBoxBase*>(w->GetParent());
}

}  // namespace

void CTemplateScroll::TakeWheelOfValueControls() {
    std::vector<wxWindow*> todo(page_.GetChildren().begin(), page_.GetChildren().end());
    while (!todo.empty()) {
        wxWindow* w = todo.back();
        todo.pop_back();
        // Children are queued before the test below, so controls nested in a plain container are
        // reached too. Each call binds another handler, and a second call would scroll twice per
        // turn if both ran.
        for (wxWindow* child : w->GetChildren()) todo.push_back(child);
        if (!TakesTheWheel(w)) continue;
        // Handled here, the turn never reaches the control: its value stays
        // (a drop-down that is open scrolls its own list, which is no child
        // of the page).
        w->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) { Scroll(e); });
    }
}

void CTemplateScroll::MoveTo(int position) {
    // Going from 0 to 30 gives -30, which moves the controls up; going back to 10 gives +20.
    // Shifting by a difference keeps the offsets that collapsed groups have caused.
    const int delta = position_ - position;
    position_ = position;
    for (wxWindow* child : page_.GetChildren()) MoveControlBy(child, delta);
    page_.Refresh();
}
