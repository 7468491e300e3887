// The folder trees on wx: the tree logic of ui/folder_tree.h over a
// wxTreeCtrl, the pictures of bitmap 380, the folder watches of drive mode
// (wxFileSystemWatcher, on the event loop), and the folder chooser's tree
// `CFileBrowseCtrl`. The Models and Blocks pages' tree is in
// ui/wx/file_tree_draggable.h.
#pragma once

#include <wx/fswatcher.h>
#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include <map>
#include <memory>
#include <string>

#include "ui/folder_tree.h"

// The fifteen pictures of bitmap 380, 16 pixels wide.
wxImageList* MakeFolderImageList();

// The tree interface over a wxTreeCtrl (hidden root, one record per item).
// Expanding, collapsing and selecting from here are not reported back as
// the user's.
class CWxFolderTreeView : public FolderTreeView {
public:
    explicit CWxFolderTreeView(wxTreeCtrl* tree);
    Item Root() override;
    Item FirstChild(Item item) override;
    Item NextSibling(Item item) override;
    Item Parent(Item item) override;
    Item Insert(Item parent, size_t index, const std::string& text, const FolderItemRecord& record, int image,
                int selectedImage) override;
    void Delete(Item item) override;
    void DeleteChildren(Item item) override;
    std::string Text(Item item) override;
    FolderItemRecord Record(Item item) override;
    void SetImages(Item item, int image, int selectedImage) override;
    bool IsExpanded(Item item) override;
    void SetExpanded(Item item, bool expanded) override;
    Item Selection() override;
    void Select(Item item) override;
    void ClearSelectedLook(Item item) override;
    void ScrollToTop(Item item) override;
    // True while this view changes the tree itself.
    bool Quiet() const { return quiet_ > 0; }

protected:
    // The item data that carries a record, and the record of an item's
    // data (a tree whose base keeps data of its own derives both).
    virtual wxTreeItemData* MakeItemData(const FolderItemRecord& record);
    virtual FolderItemRecord RecordOf(wxTreeItemData* data);

private:
    wxTreeCtrl* tree_;
    int quiet_ = 0;
};

// Watches folders for the tree with wxFileSystemWatcher; a change of a
// folder name refreshes the drive's branch once the event loop is idle.
class CWxFolderWatcher : public wxEvtHandler, public FolderWatcher {
public:
    explicit CWxFolderWatcher(FolderTree& tree);
    ~CWxFolderWatcher() override;
    void Watch(const std::string& path, int drive) override;
    void Unwatch(const std::string& path) override;
    size_t WatchCount() const { return drives_.size(); }

private:
    void OnDriveChanged(wxFileSystemWatcherEvent& event);
    FolderTree& tree_;
    std::unique_ptr<wxFileSystemWatcher> watcher_;
    std::map<std::string, int> drives_;
    std::map<int, bool> refreshPosted_;
};

// The tree logic bound to a tree window: its events go to the logic, the
// pictures are attached, and in drive mode the watcher follows.
class CFolderTreeBinding {
public:
    // `view`: the tree interface to use (null: a plain one over the tree).
    CFolderTreeBinding(wxTreeCtrl* tree, bool rooted, std::unique_ptr<CWxFolderTreeView> view = nullptr);
    ~CFolderTreeBinding();
    FolderTree& Logic() { return logic_; }
    CWxFolderTreeView& View() { return *view_; }
    // Fills the tree; in drive mode the watcher comes first.
    void FillTree();
    // Every watch ends and the tree counts as unfilled.
    void StopWatching();
    size_t WatchCount() const { return watcher_ ? watcher_->WatchCount() : 0; }

private:
    wxTreeCtrl* tree_;
    std::unique_ptr<CWxFolderTreeView> view_;
    FolderTree logic_;
    std::unique_ptr<CWxFolderWatcher> watcher_;
};

// The folder chooser's tree: drive mode in a dialog, rooted elsewhere;
// mode 0 gives book pictures to rooted folders and plain design-file
// pictures, another mode the second books and the marked files.
class CFileBrowseCtrl : public wxTreeCtrl, public FolderTreeListener {
public:
    CFileBrowseCtrl(wxWindow* parent, wxWindowID id, int mode = 0,
                    long style = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE);
    ~CFileBrowseCtrl() override;
    FolderTree& Logic() { return binding_->Logic(); }
    CFolderTreeBinding& Binding() { return *binding_; }
    void SetStartFolder(const std::string& path, bool rooted) { Logic().SetStartFolder(path, rooted); }
    void FillTree();
    std::string GetItemPath(const wxTreeItemId& item) { return Logic().GetItemPath(item.GetID()); }
    // Called after the user selected a folder and it was refreshed.
    virtual void OnFolderRefreshed(const std::string& path) { (void)path; }

    void DesignFileSelected(FolderTreeView::Item item, const std::string& path) override;
    void FolderSelected(FolderTreeView::Item item, const std::string& path) override;

private:
    int mode_;
    std::unique_ptr<CFolderTreeBinding> binding_;
};
