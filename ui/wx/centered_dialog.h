// A dialog built from its template that centres itself on the screen when it
// opens: the base of the About box, the folder chooser and the programming
// progress dialog.
#pragma once

#include <wx/dialog.h>

#include <string>

class CCenteredDialog : public wxDialog {
public:
    // Loads the dialog template named `templateName` (resources/ui) as a
    // child of `parent`; Ok() tells whether the template was found.
    CCenteredDialog(wxWindow* parent, const std::string& templateName);
    bool Ok() const { return loaded_; }

    // The top-left corner that centres a window of the size on a screen of
    // the size, in whole pixels (integer division).
    static wxPoint CentredOrigin(const wxSize& screen, const wxSize& window);

protected:
    // Runs before the dialog shows: the framework's initialisation, then
    // the move to the screen's centre (size and stacking order kept).
    virtual bool OnInitDialog();

private:
    void OnInitDialogEvent(wxInitDialogEvent& event);
    bool loaded_ = false;
};
