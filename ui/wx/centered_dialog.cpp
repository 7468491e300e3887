/*
 * Builds a dialog from an XRC template and moves it to the middle of its display when wx sends the
 * init event. The handler is bound only after a successful load, so a failed load leaves nothing
 * to centre.
 */
#include "ui/wx/centered_dialog.h"

#include <wx/display.h>
#include <wx/xrc/xmlres.h>

#include "ui/wx/xrc_templates.h"

CCenteredDialog::CCenteredDialog(wxWindow* parent, const std::string& templateName) {
    ui::LoadXrcTemplates();
    loaded_ = wxXmlResource::Get()->LoadDialog(this, parent, wxString::FromUTF8(templateName.c_str()));
    if (loaded_) Bind(wxEVT_INIT_DIALOG, &CCenteredDialog::OnInitDialogEvent, this);
}

wxPoint CCenteredDialog::CentredOrigin(const wxSize& screen, const wxSize& window) {
    return {(screen.x - window.x) / 2, (screen.y - window.y) / 2};
}

void CCenteredDialog::OnInitDialogEvent(wxInitDialogEvent& event) {
    event.Skip();  // the framework's own initialisation (validators) runs too
    OnInitDialog();
}

bool CCenteredDialog::OnInitDialog() {
    int display = wxDisplay::GetFromWindow(this);
    wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetGeometry();
    wxPoint origin = CentredOrigin(screen.GetSize(), GetSize());
    // CentredOrigin ignores where the display lies, so its position is added: a 400x300 window on
    // a 1920x1080 display at (1920, 0) goes to (2680, 390).
    Move(screen.GetPosition() + origin);
    return true;
}
