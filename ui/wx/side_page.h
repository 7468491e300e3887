// One tab page of the side tool bar's sheet.
#pragma once

#include <wx/panel.h>

class CSidePage : public wxPanel {
public:
    CSidePage(wxWindow* parent, const wxString& title) : wxPanel(parent, wxID_ANY), title_(title) {}
    const wxString& Title() const { return title_; }

private:
    wxString title_;
};
