/*
 * Shows the parts library as a tree whose pictures follow the state of a view's design. The flat
 * library table is inserted in pre-order, and each row adds one picture to the image list, so an
 * item's picture index is also its table row. Lookups and picture updates rest on that equality.
 * Updates replace pictures in place and leave the items alone.
 */
#include "ui/wx/parts_pane.h"

#include <wx/sizer.h>

#include <functional>
#include <string>

#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "ui/parts_library.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/page_template.h"
#include "ui/wx/wx_bitmaps.h"
#include "ui/wx/wx_strings.h"

CPartsPane::CPartsPane(wxWindow* parent) : CDraggingSidePane(parent, "Parts") {
    // The template gives the tree its place and styles; the tree itself is
    // the draggable one.
    wxRect rect(0, 0, 200, 400);
    long style = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxTR_NO_LINES;
    // The loaded panel only lends its font, and the placeholder's place and style; it is destroyed
    // before the real tree is made with the same control id. Without a template the defaults above
    // stand.
    if (wxPanel* loaded = LoadPageTemplate(this, kTemplate)) {
        SetFont(loaded->GetFont());
        rect.SetSize(loaded->GetSize());
        if (wxWindow* placeholder = FindChildByControlId(loaded, kTreeId)) {
            rect = placeholder->GetRect();
            style = placeholder->GetWindowStyleFlag();
        }
        loaded->Destroy();
    }
    tree_ = new CDraggableTreeCtrl(this, kTreeId, rect.GetPosition(), rect.GetSize(), style | wxBORDER_NONE);
    tree_->SetName("parts");
    SetControlId(tree_, kTreeId);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tree_, 1, wxEXPAND);
    SetSizer(sizer);

    const int rows = static_cast<int>(PartsLibraryTable().size());
    // The list must exist before InsertItems, which adds to it. The pane keeps ownership, as
    // SetImageList does not hand it to the tree.
    images_ = std::make_unique<wxImageList>(kPictureSize, kPictureSize, true, rows);
    const wxTreeItemId root = tree_->AddRoot("");
    InsertItems(0, kPartsLibraryRootCount, root);
    tree_->SetImageList(images_.get());
    tree_->SetSingleExpand(true);
    UpdateItemImages(wxTreeItemId(), ViewCtx().activeView);
}

CPartsPane::~CPartsPane() {
    // The tree lets go of the pictures before they go.
    if (tree_) {
        tree_->SetImageList(nullptr);
    }
}

wxBitmap CPartsPane::LoadPicture(int bitmapId, bool greyed) {
    wxImage image;
    const std::string path = UiResourcePath("library/" + std::to_string(bitmapId) + ".png");
    if (!wxFileExists(FromUtf8(path)) || !image.LoadFile(FromUtf8(path), wxBITMAP_TYPE_PNG) || !image.IsOk()) {
        // A missing or unreadable file still yields a picture, so the row numbering holds. It is
        // all white, which the mask below makes fully transparent.
        image.Create(kPictureSize, kPictureSize);
        image.SetRGB(wxRect(0, 0, kPictureSize, kPictureSize), 255, 255, 255);
    }
    if (image.GetWidth() != kPictureSize || image.GetHeight() != kPictureSize)
        image.Rescale(kPictureSize, kPictureSize, wxIMAGE_QUALITY_HIGH);
    // With the alpha channel gone, transparency comes from the white mask alone.
    if (image.HasAlpha()) image.ClearAlpha();
    if (greyed) GreyBitmap(image.GetData(), image.GetWidth(), image.GetHeight());
    image.SetMaskColour(255, 255, 255);
    return wxBitmap(image);
}

// Inserts `count` siblings with their subtrees and returns the number of table rows used,
// descendants included. If row 0 has two childless children, the inner call returns 2, `consumed`
// becomes 3, and the next sibling is read from row 3.
int CPartsPane::InsertItems(int firstRow, int count, const wxTreeItemId& parent) {
    const std::span<const PartsLibraryRow> table = PartsLibraryTable();
    int consumed = 0;
    for (int i = 0; i < count; ++i) {
        const int index = firstRow + consumed;
        // Ends the insertion at the table's end, even when a child count reaches further.
        if (index < 0 || index >= static_cast<int>(table.size())) break;
        const PartsLibraryRow& row = table[static_cast<size_t>(index)];
        // Pictures go in row order, so that picture index and row agree.
        images_->Add(LoadPicture(row.bitmapId, false));
        // The same index serves as normal and selected picture, so selecting an item does not
        // change its look. The tree owns and deletes the CTreeItemWord.
        const wxTreeItemId item = tree_->AppendItem(parent, FromUtf8(PartsLibraryText(row)), index, index,
                                                    new CTreeItemWord(row.commandId));
        if (row.childCount > 0) consumed += InsertItems(index + 1, row.childCount, item);
        ++consumed;
    }
    return consumed;
}

bool CPartsPane::IsItemEnabled(const wxTreeItemId& item, CVexoView* view) {
    return IsPartsItemEnabled(static_cast<int>(tree_->GetItemWord(item)), view ? view->GetDesign() : nullptr);
}

int CPartsPane::RowOf(const wxTreeItemId& item) const { return item.IsOk() ? tree_->GetItemImage(item) : -1; }

wxTreeItemId CPartsPane::ItemOfRow(int row) const {
    // Pre-order walk: the n-th item met is row n.
    int at = 0;
    std::function<wxTreeItemId(const wxTreeItemId&)> walk = [&](const wxTreeItemId& parent) -> wxTreeItemId {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree_->GetFirstChild(parent, cookie); item.IsOk();
             item = tree_->GetNextChild(parent, cookie)) {
            // The counter is shared by all levels of the recursion, so it numbers items across the
            // whole tree. A row outside the tree matches nothing and gives an invalid item.
            if (at++ == row) return item;
            if (const wxTreeItemId found = walk(item); found.IsOk()) return found;
        }
        return wxTreeItemId();
    };
    return walk(tree_->GetRootItem());
}

void CPartsPane::UpdateOne(const wxTreeItemId& item, CVexoView* view) {
    const int row = RowOf(item);
    if (row < 0 || row >= images_->GetImageCount()) return;
    CCircuit* design = view ? view->GetDesign() : nullptr;
    const bool enabled = IsItemEnabled(item, view);
    // Replacing keeps the picture's index, so the item still points at its row. The design decides
    // both which bitmap is loaded and whether it is greyed.
    images_->Replace(row, LoadPicture(PartsItemBitmap(static_cast<size_t>(row), design), !enabled));
}

void CPartsPane::UpdateItemImages(const wxTreeItemId& item, CVexoView* view) {
    wxTreeItemId at = item;
    // An invalid item stands for the whole tree: the walk starts at the first item below the
    // hidden root, which has no picture of its own.
    if (!at.IsOk()) {
        wxTreeItemIdValue cookie;
        at = tree_->GetFirstChild(tree_->GetRootItem(), cookie);
    }
    // Covers the given item and the siblings after it, not those before it; each subtree is
    // updated ahead of its parent.
    for (; at.IsOk(); at = tree_->GetNextSibling(at)) {
        wxTreeItemIdValue cookie;
        const wxTreeItemId child = tree_->GetFirstChild(at, cookie);
        if (child.IsOk()) UpdateItemImages(child, view);
        UpdateOne(at, view);
    }
}

void CPartsPane::RefreshFor(CDocumentView* view) {
    // A view of another kind, or none, becomes null here, and the pictures are then chosen without
    // a design.
    UpdateItemImages(wxTreeItemId(), dynamic_cast<CVexoView*>(view));
    // Changing the image list does not repaint the tree by itself.
    tree_->Refresh();
    Refresh();
}
