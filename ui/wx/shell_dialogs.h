// Two small dialogs of the shell: 387 "New Pictures Path", which asks for
// the relative folder every picture of the design moves to, and 462
// "Warnings", which lists what went wrong while a design was opened.
#pragma once

#include <string>

#include "ui/wx/centered_dialog.h"

class wxTextCtrl;

class CNewAllPicturesPathDlg : public CCenteredDialog {
public:
    explicit CNewAllPicturesPathDlg(wxWindow* parent);
    // The path typed (after OK); empty at construction.
    std::string NewPath() const;
    void SetNewPath(const std::string& path);
    wxTextCtrl* Edit() const { return edit_; }

private:
    wxTextCtrl* edit_ = nullptr;
};

class CFileOpenWarningsDlg : public CCenteredDialog {
public:
    explicit CFileOpenWarningsDlg(wxWindow* parent, const std::string& fileName = {}, const std::string& warnings = {});
    void SetFileName(const std::string& name);
    void SetWarnings(const std::string& text);
    wxTextCtrl* WarningsEdit() const { return warnings_; }

private:
    wxTextCtrl* warnings_ = nullptr;
};
