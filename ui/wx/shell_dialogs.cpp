#include "ui/wx/shell_dialogs.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "platform/display_text.h"

namespace {
wxString Wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

// The box lays each line out whole, at a cost that grows with the square of
// its length: a stored name of many thousands of characters shows its start
// and its end (the converter's message holds it whole).
constexpr size_t kLongestWarningLine = 400;
}  // namespace

CNewAllPicturesPathDlg::CNewAllPicturesPathDlg(wxWindow* parent) : CCenteredDialog(parent, "NewPicturesPath") {
    if (Ok()) edit_ = dynamic_cast<wxTextCtrl*>(FindWindow(XRCID("edit_45155")));
}

std::string CNewAllPicturesPathDlg::NewPath() const { return edit_ ? edit_->GetValue().utf8_string() : std::string(); }

void CNewAllPicturesPathDlg::SetNewPath(const std::string& path) {
    if (edit_) edit_->ChangeValue(Wx(path));
}

CFileOpenWarningsDlg::CFileOpenWarningsDlg(wxWindow* parent, const std::string& fileName, const std::string& warnings)
    : CCenteredDialog(parent, "FileOpenWarnings") {
    if (!Ok()) return;
    warnings_ = dynamic_cast<wxTextCtrl*>(FindWindow(XRCID("edit_256")));
    SetFileName(fileName);
    SetWarnings(warnings);
}

void CFileOpenWarningsDlg::SetFileName(const std::string& name) {
    if (auto* label = dynamic_cast<wxStaticText*>(FindWindow(XRCID("static_255"))))
        label->SetLabel(Wx(ShortenLongLines(RepairUtf8(name), kLongestWarningLine)));
}

void CFileOpenWarningsDlg::SetWarnings(const std::string& text) {
    if (warnings_) warnings_->ChangeValue(Wx(ShortenLongLines(RepairUtf8(text), kLongestWarningLine)));
}
