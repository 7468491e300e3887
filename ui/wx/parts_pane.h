// The Parts page of the side tool bar: the parts library as a tree of
// folders and part entries, each with a 24 x 24 picture. A click on an
// entry, or dragging it onto a design view, sends the entry's part-adding
// command to the view; entries the active design cannot take are greyed.
#pragma once

#include <wx/imaglist.h>

#include <memory>

#include "ui/wx/draggable_tree.h"

class CDocumentView;

class CPartsPane : public CDraggingSidePane {
public:
    static constexpr int kTemplate = 497;
    static constexpr int kTreeId = 296;
    static constexpr int kPictureSize = 24;

    explicit CPartsPane(wxWindow* parent);
    ~CPartsPane() override;

    bool IsItemEnabled(const wxTreeItemId& item, CVexoView* view) override;
    void UpdateItemImages(const wxTreeItemId& item, CVexoView* view) override;

    // Greys the items for the view (null: none active) and repaints.
    void RefreshFor(CDocumentView* view);
    CDraggableTreeCtrl* Tree() const { return tree_; }
    wxImageList* Images() const { return images_.get(); }
    // The table row an item stands for (its picture index); -1 for none.
    int RowOf(const wxTreeItemId& item) const;
    // The item of a table row (depth-first position), invalid when none.
    wxTreeItemId ItemOfRow(int row) const;

    // The library picture with the bitmap id (resources/library/ID.png),
    // white being clear; greyed on request. A missing picture is white.
    static wxBitmap LoadPicture(int bitmapId, bool greyed);

private:
    // Inserts `count` sibling rows from `firstRow` under `parent`; answers
    // the rows consumed, subtrees included.
    int InsertItems(int firstRow, int count, const wxTreeItemId& parent);
    void UpdateOne(const wxTreeItemId& item, CVexoView* view);

    CDraggableTreeCtrl* tree_ = nullptr;
    std::unique_ptr<wxImageList> images_;
};
