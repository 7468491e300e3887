/*
 * Joins the folder tree logic to the dragging tree base. Each item's data serves both: the logic
 * reads its record, the base its word. Selecting a design file asks the page to open it, dropping
 * one hands its path to the page, and opening or closing a folder tells the page the current
 * folder.
 */
#include "ui/wx/file_tree_draggable.h"

#include "ui/wx/books_pane.h"

namespace {

// The record of an item beside the data word the dragging base reads: a
// design file's word is its type's band, everything else has none, so
// that only design files are clicked or dragged.
class CFolderWordData : public CTreeItemWord {
public:
    // The base is initialised before the member, so WordOf reads the record before it is moved
    // away.
    explicit CFolderWordData(FolderItemRecord r) : CTreeItemWord(WordOf(r)), record(std::move(r)) {}
    static long WordOf(const FolderItemRecord& r) {
        if (r.kind != FolderItemKind::DesignFile) return 0;
        // A design file of type 1 gets 13000, type 15 gets 8000 and other types 20000.
        return r.fileType == 1 ? 13000 : (r.fileType == 15 ? 8000 : 20000);
    }
    FolderItemRecord record;
};

class CDraggableFolderView : public CWxFolderTreeView {
public:
    using CWxFolderTreeView::CWxFolderTreeView;

protected:
    // Both overrides belong together: the plain reader would not recognise this data and would
    // return empty records.
    wxTreeItemData* MakeItemData(const FolderItemRecord& record) override { return new CFolderWordData(record); }
    FolderItemRecord RecordOf(wxTreeItemData* data) override {
        auto* word = dynamic_cast<CFolderWordData*>(data);
        return word ? word->record : FolderItemRecord{};
    }
};

}  // namespace

CDraggableFileStructure::CDraggableFileStructure(CFilePane* pane)
    : CDraggableTreeCtrl(pane, kTreeId, wxDefaultPosition, wxSize(120, 200),
                         wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE),
      pane_(pane) {
    binding_ = std::make_unique<CFolderTreeBinding>(this, true, std::make_unique<CDraggableFolderView>(this));
    Logic().SetListener(this);
}

CDraggableFileStructure::~CDraggableFileStructure() { binding_->StopWatching(); }

void CDraggableFileStructure::FillTree(int folderPicture, int expandedFolderPicture, int filePicture) {
    FolderTreePictures pictures;
    pictures.folder = pictures.selectedFolder = folderPicture;
    pictures.expandedFolder = expandedFolderPicture;
    pictures.siblingFile = pictures.designFile = filePicture;
    // The pictures are set before filling so that new items can use them.
    Logic().SetPictures(pictures);
    binding_->FillTree();
}

void CDraggableFileStructure::DropOnView(CVexoView* view) {
    const wxTreeItemId item = GetPressedItem();
    // Without a pressed item or a page nothing is dropped.
    if (!item.IsOk() || !pane_) return;
    pane_->DropFile(view, GetItemPath(item));
}

void CDraggableFileStructure::FolderExpandedOrCollapsed(const std::string& path) {
    if (pane_) pane_->SetCurrentFolder(path);
}

void CDraggableFileStructure::DesignFileSelected(FolderTreeView::Item item, const std::string& path) {
    (void)path;
    if (pane_) pane_->OpenSelected();
    // The item may have gone while the file opened.
    const wxTreeItemId selected = GetSelection();
    // The pointer is only compared, and used only when it is still the selected item.
    if (selected.IsOk() && selected.GetID() == item) binding_->View().ClearSelectedLook(item);
}
