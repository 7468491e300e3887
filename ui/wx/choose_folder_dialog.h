// Dialog 405 "Choose a Folder": a folder tree over every drive (drive
// mode, folders followed while the dialog is open) from which the Models
// or Blocks folder is chosen.
#pragma once

#include <string>

#include "ui/wx/centered_dialog.h"
#include "ui/wx/file_tree.h"

class CChooseFolderDlg : public CCenteredDialog {
public:
    static constexpr int kTreeId = 233;

    explicit CChooseFolderDlg(wxWindow* parent);
    ~CChooseFolderDlg() override;

    // Where the tree opens (before ShowModal).
    void SetStartFolder(const std::string& path);
    CFileBrowseCtrl* Tree() const { return tree_; }
    // The chosen folder with its trailing '/', set when the dialog ends
    // with OK.
    const std::string& ChosenFolder() const { return chosen_; }

    // OK: the selected item's folder; nothing happens without a selection.
    void OnOK();
    // The watches end with the dialog's modal run.
    void EndModal(int result) override;

protected:
    bool OnInitDialog() override;

private:
    CFileBrowseCtrl* tree_ = nullptr;
    std::string chosen_;
};

// The folder an OK gives for the path of the selected item: a folder's
// path with a trailing '/', a design file's folder; empty for none.
std::string ChosenFolderOf(const std::string& itemPath);
