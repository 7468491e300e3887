// The folder tree of the Models and Blocks pages: rooted at one folder,
// its design files opened (Models) or dragged onto a design view (Blocks)
// through the page that owns it (ui/wx/books_pane.h).
#pragma once

#include <memory>
#include <string>

#include "ui/wx/draggable_tree.h"
#include "ui/wx/file_tree.h"

class CFilePane;

class CDraggableFileStructure : public CDraggableTreeCtrl, public FolderTreeListener {
public:
    static constexpr int kTreeId = 296;

    explicit CDraggableFileStructure(CFilePane* pane);
    ~CDraggableFileStructure() override;

    FolderTree& Logic() { return binding_->Logic(); }
    CFolderTreeBinding& Binding() { return *binding_; }
    void SetStartFolder(const std::string& path, bool rooted) { Logic().SetStartFolder(path, rooted); }
    void SelectPath(const std::string& path) { Logic().SelectPath(path); }
    // Fills the tree with the page's pictures (rooted mode).
    void FillTree(int folderPicture, int expandedFolderPicture, int filePicture);
    bool IsFilled() const { return binding_->Logic().IsFilled(); }
    std::string GetItemPath(const wxTreeItemId& item) { return Logic().GetItemPath(item.GetID()); }

    // The pressed design file goes to the page's DropFile; the keyboard
    // focus stays.
    void DropOnView(CVexoView* view) override;
    // A click on a design file selects it (the page acts on the
    // selection); only a drag hands it to a view.
    void ClickOnView(CVexoView*) override {}

    void FolderExpandedOrCollapsed(const std::string& path) override;
    void DesignFileSelected(FolderTreeView::Item item, const std::string& path) override;

private:
    CFilePane* pane_;
    std::unique_ptr<CFolderTreeBinding> binding_;
};
