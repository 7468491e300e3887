/*
 * Lets the user pick a folder in a tree placed inside a template dialog. The constructor adds the
 * tree only when the template loaded, so each method checks tree_ first. The tree is filled when
 * the dialog initialises, and OK turns the selected item's path into the folder.
 */
#include "ui/wx/choose_folder_dialog.h"

#include <wx/button.h>
#include <wx/xrc/xmlres.h>

std::string ChosenFolderOf(const std::string& itemPath) {
    if (itemPath.empty()) return {};
    std::string path = itemPath;
    if (IsDesignFile(path)) {
        // The name is dropped: the file's folder.
        const size_t slash = path.rfind('/');
        // Keeps the slash, as the folder branch below does: "a/b/name" gives "a/b/", and a bare
        // name gives an empty string, which OnOK ignores.
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
    if (path.back() != '/') path += '/';
    return path;
}

CChooseFolderDlg::CChooseFolderDlg(wxWindow* parent) : CCenteredDialog(parent, "ChooseFolder") {
    if (!Ok()) return;
    tree_ = new CFileBrowseCtrl(this, kTreeId, 0,
                                wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN);
    // The tree's place in the template, in dialog units.
    tree_->SetSize(wxRect(ConvertDialogToPixels(wxPoint(7, 14)), ConvertDialogToPixels(wxSize(136, 124))));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

CChooseFolderDlg::~CChooseFolderDlg() {
    // EndModal stops the watches too; this covers a dialog destroyed without a modal run.
    if (tree_) tree_->Binding().StopWatching();
}

void CChooseFolderDlg::SetStartFolder(const std::string& path) {
    if (tree_) tree_->SetStartFolder(path, false);
}

bool CChooseFolderDlg::OnInitDialog() {
    if (tree_) tree_->FillTree();
    return CCenteredDialog::OnInitDialog();
}

void CChooseFolderDlg::OnOK() {
    if (!tree_) return;
    const wxTreeItemId item = tree_->GetSelection();
    if (!item.IsOk() || !tree_->IsSelected(item)) return;
    const std::string folder = ChosenFolderOf(tree_->GetItemPath(item));
    if (folder.empty()) return;
    chosen_ = folder;
    EndModal(wxID_OK);
}

void CChooseFolderDlg::EndModal(int result) {
    if (tree_) tree_->Binding().StopWatching();
    CCenteredDialog::EndModal(result);
}
