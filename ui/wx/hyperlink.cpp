/*
 * Draws a text link and opens its target on a click. Create fills in the texts and colours, builds
 * font_, fits the window to the label and binds the handlers; the paint handler then takes its
 * font from font_ and its colour from TextColour. Hovering is tracked in over_ with the mouse
 * captured, and Click sets visited_ by the outcome. BuildFont has to run before ResizeToFit, which
 * measures with font_.
 */
#include "ui/wx/hyperlink.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "graphics/system_colours.h"
#include "platform/services.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/wx_strings.h"

const wxColour CHyperLink::kLinkColour(0, 0, 238);
const wxColour CHyperLink::kVisitedColour(85, 26, 139);

CHyperLink::CHyperLink(wxWindow* parent, int controlId, const std::string& text, const wxPoint& pos,
                       const wxSize& size, long style, const std::string& target) {
    Create(parent, controlId, text, pos, size, style, target);
}

bool CHyperLink::Create(wxWindow* parent, int controlId, const std::string& text, const wxPoint& pos,
                        const wxSize& size, long style, const std::string& target) {
    if (!wxControl::Create(parent, WxIdFor(controlId), pos, size, style | wxBORDER_NONE)) return false;
    SetControlId(this, controlId);
    const COLORREF highlight = SystemColour(kColourHighlight);
    hover_ = wxColour(GetRValue(highlight), GetGValue(highlight), GetBValue(highlight));
    // Each of the two texts stands in for the other when that is empty; target_ is settled first
    // because the label may take it.
    target_ = target.empty() ? text : target;
    SetLabel(FromUtf8(text.empty() ? target_ : text));
    SetBackgroundColour(parent->GetBackgroundColour());
    SetCursor(wxCursor(wxCURSOR_HAND));
    BuildFont();
    ResizeToFit();
    UpdateTip();

    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(this);
        dc.SetFont(font_);
        dc.SetTextForeground(TextColour());
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        const wxSize text = dc.GetTextExtent(GetLabel());
        const wxSize client = GetClientSize();
        int x = 0;
        if (HasFlag(wxALIGN_RIGHT)) x = client.x - text.x;
        else if (HasFlag(wxALIGN_CENTRE_HORIZONTAL)) x = (client.x - text.x) / 2;
        dc.DrawText(GetLabel(), x, (client.y - text.y) / 2);
    });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        e.Skip();
        if (over_) {
            // While the mouse is captured, moves outside the window still arrive here, and that is
            // how leaving is noticed; the capture is then given back so that other windows get the
            // mouse again.
            if (wxRect(GetClientSize()).Contains(e.GetPosition())) return;
            over_ = false;
            if (HasCapture()) ReleaseMouse();
            Refresh();
            Update();
        } else {
            over_ = true;
            Refresh();
            Update();
            if (!HasCapture()) CaptureMouse();
        }
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        // The capture is already gone at this point, so only the hover state is reset; wxWidgets
        // expects a window that captures the mouse to handle this event.
        over_ = false;
        Refresh();
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        if (wxRect(GetClientSize()).Contains(e.GetPosition())) Click();
    });
    return true;
}

CHyperLink* CHyperLink::ReplaceStatic(wxWindow* placeholder, const std::string& target) {
    if (!placeholder || !placeholder->GetParent()) return nullptr;
    const long align = placeholder->GetWindowStyle() &
                       (wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL);
    // The link is built while the placeholder still lives, since its label, place, font and tab
    // position are read from it; afterwards the caller must not use the placeholder pointer.
    auto* link = new CHyperLink(placeholder->GetParent(), ControlIdOf(placeholder), ToUtf8(placeholder->GetLabel()),
                                placeholder->GetPosition(), placeholder->GetSize(), align, target);
    link->SetFont(placeholder->GetFont());
    // The constructor measured with the new control's own font, so font and size are worked out
    // again.
    link->BuildFont();
    link->ResizeToFit();
    link->MoveAfterInTabOrder(placeholder);
    placeholder->Destroy();
    return link;
}

void CHyperLink::BuildFont() {
    font_ = GetFont();
    if (!font_.IsOk()) font_ = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font_.SetUnderlined(underline_);
    if (!face_.empty()) font_.SetFaceName(FromUtf8(face_));
    // -999 means no height was set; otherwise the sign is dropped, so -12 and 12 both give 12
    // pixels.
    if (height_ != -999) font_.SetPixelSize(wxSize(0, height_ < 0 ? -height_ : height_));
}

void CHyperLink::UpdateTip() { SetToolTip(FromUtf8(tooltip_.empty() ? target_ : tooltip_)); }

wxSize CHyperLink::DoGetBestSize() const {
    wxClientDC dc(const_cast<CHyperLink*>(this));
    dc.SetFont(font_);
    return dc.GetTextExtent(GetLabel());
}

void CHyperLink::ResizeToFit() {
    if (!adjustToFit_) return;
    wxClientDC dc(this);
    dc.SetFont(font_);
    const wxSize text = dc.GetTextExtent(GetLabel());
    const wxRect w = GetRect();
    // Right is tested first, so it wins if both flags are set.
    const LinkAlign align = HasFlag(wxALIGN_RIGHT)              ? LinkAlign::Right
                            : HasFlag(wxALIGN_CENTRE_HORIZONTAL) ? LinkAlign::Centre
                                                                 : LinkAlign::Left;
    const CRect r = FitLinkRect(CRect(w.x, w.y, w.x + w.width, w.y + w.height), CSize(text.x, text.y), align,
                                HasFlag(wxALIGN_CENTRE_VERTICAL));
    SetSize(r.left, r.top, r.Width(), r.Height());
}

void CHyperLink::SetURL(const std::string& target) {
    // The label stays as it is, even if it was taken from the earlier target.
    target_ = target;
    ResizeToFit();
    UpdateTip();
}

void CHyperLink::SetTooltipText(const std::string& text) {
    tooltip_ = text;
    ResizeToFit();
    UpdateTip();
}

void CHyperLink::SetUnderline(bool underline) {
    underline_ = underline;
    BuildFont();
    Refresh();
}

void CHyperLink::SetFontOverride(const std::string& face, int height) {
    face_ = face;
    height_ = height;
    BuildFont();
    ResizeToFit();
    Refresh();
}

void CHyperLink::SetColours(const wxColour& link, const wxColour& visited, const wxColour& hover) {
    link_ = link;
    visited_colour_ = visited;
    hover_ = hover;
    Refresh();
}

wxColour CHyperLink::TextColour() const {
    // Hovering outranks the visited state.
    if (over_) return hover_;
    return visited_ ? visited_colour_ : link_;
}

std::string CHyperLink::Text() const { return ToUtf8(GetLabel()); }

void CHyperLink::Click() {
    // The mouse is free while the target opens (a message may show).
    if (HasCapture()) ReleaseMouse();
    over_ = false;
    std::string failure;
    if (OpenHyperlinkTarget(target_, failure)) {
        visited_ = true;
        Refresh();
        return;
    }
    // A failed try also takes back the visited state of an earlier success.
    visited_ = false;
    Refresh();
    wxBell();
    Ui().MessageBox(HyperlinkFailureMessage(failure), MessageStyle::Ok, MessageAnswer::Ok);
}
