/*
 * Puts the folder tree logic on a wxTreeCtrl. Calls from the logic go through the view, which
 * turns them into tree calls, and the user's expanding and selecting come back through the
 * handlers that the binding installs. View and binding share the quiet count: while it is above
 * zero the handlers keep the tree's events from the logic, so its own changes do not return as
 * user actions. In drive mode a watcher posts a refresh when a watched folder changes; it must be
 * attached before the tree is filled and detached from the logic before it is freed.
 */
#include "ui/wx/file_tree.h"

#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "app/app_services.h"
#include "ui/wx/wx_bitmaps.h"

namespace {

// The record an item carries.
class CFolderItemData : public wxTreeItemData {
public:
    explicit CFolderItemData(FolderItemRecord r) : record(std::move(r)) {}
    FolderItemRecord record;
};

// The logic holds items as bare pointers; a null one becomes an id whose IsOk() is false.
wxTreeItemId Id(FolderTreeView::Item item) { return wxTreeItemId(item); }

}  // namespace

// Cuts the strip into cells of 16 pixels, so picture 3 covers x 48 to 63 and needs a strip at
// least 64 wide. The caller owns the list.
wxImageList* MakeFolderImageList() {
    constexpr int kSize = 16;
    auto* list = new wxImageList(kSize, kSize, true, folder_pictures::kCount);
    // Without a PNG handler LoadFile would fail, and the application may not have registered one
    // yet.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxImage strip;
    const wxString file = wxString::FromUTF8(UiResourcePath("ui/bitmaps/380.png").c_str());
    const bool loaded = wxFileName::FileExists(file) && strip.LoadFile(file, wxBITMAP_TYPE_PNG);
    for (int i = 0; i < folder_pictures::kCount; ++i) {
        wxImage picture = loaded && strip.GetWidth() >= (i + 1) * kSize ? strip.GetSubImage(wxRect(i * kSize, 0, kSize, kSize))
                                                                         : wxImage(kSize, kSize);
        // With no strip the pictures are wholly clear, but the list keeps its full count, so
        // picture indexes stay valid.
        if (!loaded) {
            picture.InitAlpha();
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) picture.SetAlpha(x, y, 0);
        }
        list->Add(wxBitmap(picture));
    }
    return list;
}

// --- The tree interface ---

CWxFolderTreeView::CWxFolderTreeView(wxTreeCtrl* tree) : tree_(tree) {}

FolderTreeView::Item CWxFolderTreeView::Root() {
    wxTreeItemId root = tree_->GetRootItem();
    // The root is made on first use and carries an empty record, so every later call finds the
    // same item.
    if (!root.IsOk()) root = tree_->AddRoot("", -1, -1, MakeItemData(FolderItemRecord{}));
    return root.GetID();
}

FolderTreeView::Item CWxFolderTreeView::FirstChild(Item item) {
    // wx demands the cookie, but it is not kept: the walk goes on through NextSibling.
    wxTreeItemIdValue cookie;
    const wxTreeItemId child = tree_->GetFirstChild(Id(item), cookie);
    return child.IsOk() ? child.GetID() : nullptr;
}

FolderTreeView::Item CWxFolderTreeView::NextSibling(Item item) {
    const wxTreeItemId next = tree_->GetNextSibling(Id(item));
    return next.IsOk() ? next.GetID() : nullptr;
}

FolderTreeView::Item CWxFolderTreeView::Parent(Item item) {
    const wxTreeItemId parent = tree_->GetItemParent(Id(item));
    return parent.IsOk() ? parent.GetID() : nullptr;
}

FolderTreeView::Item CWxFolderTreeView::Insert(Item parent, size_t index, const std::string& text,
                                               const FolderItemRecord& record, int image, int selectedImage) {
    // Only direct children count (false means not recursive). With three children, index 1 inserts
    // before the second, while 3 or more appends.
    const size_t count = tree_->GetChildrenCount(Id(parent), false);
    wxTreeItemData* data = MakeItemData(record);
    const wxString label = wxString::FromUTF8(text.c_str());
    const wxTreeItemId added = index >= count ? tree_->AppendItem(Id(parent), label, image, selectedImage, data)
                                              : tree_->InsertItem(Id(parent), index, label, image, selectedImage, data);
    return added.GetID();
}

void CWxFolderTreeView::Delete(Item item) {
    // Removing items can move the selection, and the binding must not take that for a click. A
    // count rather than a flag lets such calls nest.
    ++quiet_;
    tree_->Delete(Id(item));
    --quiet_;
}

void CWxFolderTreeView::DeleteChildren(Item item) {
    ++quiet_;
    tree_->DeleteChildren(Id(item));
    --quiet_;
}

std::string CWxFolderTreeView::Text(Item item) { return tree_->GetItemText(Id(item)).utf8_string(); }

FolderItemRecord CWxFolderTreeView::Record(Item item) { return RecordOf(tree_->GetItemData(Id(item))); }

// The tree takes ownership of the data and deletes it with the item.
wxTreeItemData* CWxFolderTreeView::MakeItemData(const FolderItemRecord& record) { return new CFolderItemData(record); }

FolderItemRecord CWxFolderTreeView::RecordOf(wxTreeItemData* data) {
    // Missing data, or data of another class, gives an empty record. A subclass that changes
    // MakeItemData must therefore change this reader too.
    auto* folderData = dynamic_cast<CFolderItemData*>(data);
    return folderData ? folderData->record : FolderItemRecord{};
}

void CWxFolderTreeView::SetImages(Item item, int image, int selectedImage) {
    tree_->SetItemImage(Id(item), image, wxTreeItemIcon_Normal);
    tree_->SetItemImage(Id(item), selectedImage, wxTreeItemIcon_Selected);
}

bool CWxFolderTreeView::IsExpanded(Item item) {
    // The root is treated as hidden: it counts as open, and SetExpanded leaves it alone because wx
    // refuses to expand a hidden root.
    if (Id(item) == tree_->GetRootItem()) return true;
    return tree_->IsExpanded(Id(item));
}

void CWxFolderTreeView::SetExpanded(Item item, bool expanded) {
    if (Id(item) == tree_->GetRootItem()) return;
    ++quiet_;
    if (expanded) tree_->Expand(Id(item));
    else tree_->Collapse(Id(item));
    --quiet_;
}

FolderTreeView::Item CWxFolderTreeView::Selection() {
    const wxTreeItemId selected = tree_->GetSelection();
    return selected.IsOk() ? selected.GetID() : nullptr;
}

void CWxFolderTreeView::Select(Item item) {
    // EnsureVisible may open parent items, so it stays inside the quiet stretch along with the
    // selection itself.
    ++quiet_;
    tree_->SelectItem(Id(item));
    tree_->EnsureVisible(Id(item));
    --quiet_;
}

void CWxFolderTreeView::ClearSelectedLook(Item item) {
    ++quiet_;
    // Deselecting can raise a selection event as well, hence the quiet count; a null item is
    // ignored.
    if (item) tree_->SelectItem(Id(item), false);
    --quiet_;
}

void CWxFolderTreeView::ScrollToTop(Item item) { tree_->ScrollTo(Id(item)); }

// --- Watching ---

CWxFolderWatcher::CWxFolderWatcher(FolderTree& tree) : tree_(tree) {
    Bind(wxEVT_FSWATCHER, &CWxFolderWatcher::OnDriveChanged, this);
}

CWxFolderWatcher::~CWxFolderWatcher() {
    // The watcher sends its events to this object, so the watches end before the members they use
    // are destroyed.
    if (watcher_) watcher_->RemoveAll();
}

void CWxFolderWatcher::Watch(const std::string& path, int drive) {
    // Made at the first watch, since on some platforms wxFileSystemWatcher needs an event loop
    // already running.
    if (!watcher_) {
        watcher_ = std::make_unique<wxFileSystemWatcher>();
        watcher_->SetOwner(this);
    }
    // DirName takes the whole path as a folder; otherwise its last part would count as a file
    // name.
    const wxFileName folder = wxFileName::DirName(wxString::FromUTF8(path.c_str()));
    // The path is recorded only when the watch was accepted, so WatchCount and the lookup of
    // changes leave out refused folders.
    if (watcher_->Add(folder, wxFSW_EVENT_CREATE | wxFSW_EVENT_DELETE | wxFSW_EVENT_RENAME)) drives_[path] = drive;
}

void CWxFolderWatcher::Unwatch(const std::string& path) {
    auto it = drives_.find(path);
    if (it == drives_.end()) return;
    // The entry goes first, so a change still on its way finds no drive and is ignored.
    drives_.erase(it);
    if (watcher_) watcher_->Remove(wxFileName::DirName(wxString::FromUTF8(path.c_str())));
}

void CWxFolderWatcher::OnDriveChanged(wxFileSystemWatcherEvent& event) {
    const int type = event.GetChangeType();
    if (!(type & (wxFSW_EVENT_CREATE | wxFSW_EVENT_DELETE | wxFSW_EVENT_RENAME))) return;
    // The parent of the changed entry is the key: a change to "/media/disk/new" looks up
    // "/media/disk". Trailing slashes are cut to match, but a lone "/" stays. Changes whose parent
    // is not itself watched are dropped.
    std::string folder = event.GetPath().GetPath().utf8_string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    auto it = drives_.find(folder);
    if (it == drives_.end()) return;
    const int drive = it->second;
    // One refresh for a burst of changes on the drive.
    if (refreshPosted_[drive]) return;
    refreshPosted_[drive] = true;
    CallAfter([this, drive] {
        // Cleared before the refresh, so a change that arrives during it can post another.
        refreshPosted_[drive] = false;
        tree_.RefreshDrive(drive);
    });
}

// --- The binding ---

CFolderTreeBinding::CFolderTreeBinding(wxTreeCtrl* tree, bool rooted, std::unique_ptr<CWxFolderTreeView> view)
    : tree_(tree), view_(view ? std::move(view) : std::make_unique<CWxFolderTreeView>(tree)), logic_(*view_, rooted) {
    // AssignImageList hands the list to the tree, which deletes it.
    tree_->AssignImageList(MakeFolderImageList());
    logic_.SetFallbackFolder(GetProgramDirectory());
    tree_->Bind(wxEVT_TREE_ITEM_EXPANDING, [this](wxTreeEvent& e) {
        // A quiet expansion is allowed, since nothing vetoes it, but without Skip it goes no
        // further along the handler chain.
        if (view_->Quiet()) return;
        // The logic answers true to refuse the change; otherwise Skip lets the tree's other
        // handlers see the event.
        if (logic_.OnItemExpanding(e.GetItem().GetID(), true)) e.Veto();
        else e.Skip();
    });
    tree_->Bind(wxEVT_TREE_ITEM_COLLAPSING, [this](wxTreeEvent& e) {
        if (view_->Quiet()) return;
        if (logic_.OnItemExpanding(e.GetItem().GetID(), false)) e.Veto();
        else e.Skip();
    });
    tree_->Bind(wxEVT_TREE_ITEM_EXPANDED, [this](wxTreeEvent& e) {
        e.Skip();
        if (!view_->Quiet()) logic_.OnItemExpandedOrCollapsed();
    });
    tree_->Bind(wxEVT_TREE_ITEM_COLLAPSED, [this](wxTreeEvent& e) {
        e.Skip();
        if (!view_->Quiet()) logic_.OnItemExpandedOrCollapsed();
    });
    tree_->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
        e.Skip();
        if (view_->Quiet() || !e.GetItem().IsOk()) return;
        // Handled once the tree has finished its own work on the change.
        const wxTreeItemId item = e.GetItem();
        tree_->CallAfter([this, item] {
            // The selection may have moved or the item may have been deleted meanwhile, so the id
            // is only compared until it proves to be the current selection.
            if (tree_->GetSelection() == item) logic_.OnSelChanged(item.GetID());
        });
    });
    tree_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
        e.Skip();
        // Destroy events of child windows also travel up to the tree; only the tree's own ends the
        // watching.
        if (e.GetEventObject() == tree_) StopWatching();
    });
}

CFolderTreeBinding::~CFolderTreeBinding() { StopWatching(); }

void CFolderTreeBinding::FillTree() {
    // Rooted trees get no watcher. The logic must have it before filling, and a fill after
    // StopWatching makes a new one.
    if (!logic_.IsRooted() && !watcher_) {
        watcher_ = std::make_unique<CWxFolderWatcher>(logic_);
        logic_.SetWatcher(watcher_.get());
    }
    logic_.FillTree();
}

void CFolderTreeBinding::StopWatching() {
    // The logic winds up while its watcher still exists, then lets go of the pointer before the
    // object is freed. A repeated call finds no watcher and skips that part.
    logic_.OnDestroy();
    if (watcher_) {
        logic_.SetWatcher(nullptr);
        watcher_.reset();
    }
}

// --- The folder chooser's tree ---

CFileBrowseCtrl::CFileBrowseCtrl(wxWindow* parent, wxWindowID id, int mode, long style)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style), mode_(mode) {
    // Drive mode in a dialog, rooted elsewhere.
    const bool inDialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(parent)) != nullptr;
    binding_ = std::make_unique<CFolderTreeBinding>(this, !inDialog);
    FolderTreePictures pictures;
    pictures.folder = mode == 0 ? folder_pictures::kBook : folder_pictures::kBook2;
    pictures.selectedFolder = mode == 0 ? folder_pictures::kOpenBook : folder_pictures::kOpenBook2;
    pictures.siblingFile = mode == 0 ? folder_pictures::kSiblingFile : folder_pictures::kSiblingFilePlus;
    pictures.designFile = mode == 0 ? folder_pictures::kDesignFile : folder_pictures::kDesignFilePlus;
    Logic().SetPictures(pictures);
    Logic().SetListener(this);
}

// Stops while this object is still whole, as the logic holds it as listener.
CFileBrowseCtrl::~CFileBrowseCtrl() { binding_->StopWatching(); }

void CFileBrowseCtrl::FillTree() { binding_->FillTree(); }

void CFileBrowseCtrl::DesignFileSelected(FolderTreeView::Item item, const std::string& path) {
    (void)path;
    CWxFolderTreeView& view = binding_->View();
    // The highlight is taken off the file and the selection moves to the first top-level item,
    // which then loses its highlight too. All of this is quiet, so FolderSelected is not triggered
    // by it.
    view.ClearSelectedLook(item);
    if (FolderTreeView::Item first = view.FirstChild(view.Root())) {
        view.Select(first);
        view.ClearSelectedLook(first);
    }
}

void CFileBrowseCtrl::FolderSelected(FolderTreeView::Item item, const std::string& path) {
    (void)item;
    OnFolderRefreshed(path);
}
