// Trees whose items are clicked or dragged onto a design view, and the
// side pages that hold them. An item carries a data word (a command id on
// the Parts page, a file marker on the folder pages); the page that owns
// the tree says which items may be used with the active view, and the tree
// hands the pressed item to a view when it is clicked or dragged onto one.
#pragma once

#include <wx/cursor.h>
#include <wx/image.h>
#include <wx/treectrl.h>

#include <functional>
#include <string>

#include "ui/wx/side_page.h"

class CVexoView;

// A side page whose tree items can be used on a design view. The tree of
// such a page is a CDraggableTreeCtrl that is a direct child of the page.
class CDraggingSidePane : public CSidePage {
public:
    using CSidePage::CSidePage;

    // Whether the item may be used with the view (null when no design view
    // is active).
    virtual bool IsItemEnabled(const wxTreeItemId& item, CVexoView* view) = 0;
    // Refreshes the pictures of the item, its descendants and its following
    // siblings (from the first root when the item is not valid) for the
    // view. The base does nothing.
    virtual void UpdateItemImages(const wxTreeItemId& item, CVexoView* view) {
        (void)item;
        (void)view;
    }
};

// The data word of a tree item. A tree that keeps more per item derives
// its item data from this.
class CTreeItemWord : public wxTreeItemData {
public:
    explicit CTreeItemWord(long word) : word_(word) {}
    long Word() const { return word_; }
    void SetWord(long word) { word_ = word; }

private:
    long word_;
};

class CDraggableTreeCtrl : public wxTreeCtrl {
public:
    CDraggableTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE);
    ~CDraggableTreeCtrl() override;

    // Gives the pressed item to a design view. The default moves the
    // keyboard focus to the view and sends it the item's data word as a
    // command, as a menu would.
    virtual void DropOnView(CVexoView* view);
    // A click (press and release on one item) gives the item to the
    // active view as a drop does; trees whose items only drag do nothing.
    virtual void ClickOnView(CVexoView* view) { DropOnView(view); }
    // Whether the item can be clicked or dragged: allow, and the owning
    // page's IsItemEnabled(item, active view).
    virtual bool CanDragItem(const wxTreeItemId& item, bool allow);

    // The item's data word (0 for an invalid item or one without a word).
    long GetItemWord(const wxTreeItemId& item) const;
    void SetItemWord(const wxTreeItemId& item, long word);

    // Sets (on) or clears the window style bits.
    void SetStyleBits(long bits, bool on);
    // Expanding an item collapses its open siblings.
    void SetSingleExpand(bool on) { singleExpand_ = on; }
    bool IsSingleExpand() const { return singleExpand_; }

    // The selected item's text is kept when the tree's window goes away (by
    // the window's name, so a new tree of the same name finds it).
    // RestoreSelection collapses the first root and selects the first item
    // (depth first) whose text equals the kept text ignoring case, the first
    // root when none does; without a kept text it only collapses.
    void RememberSelection();
    void RestoreSelection();
    wxString RememberedText() const;
    // Depth-first search from `from` (the first root when invalid) for the
    // text, ignoring case.
    wxTreeItemId FindItemByText(const wxString& text, const wxTreeItemId& from = wxTreeItemId()) const;

    // The item under the mouse when the button went down or a drag began.
    wxTreeItemId GetPressedItem() const { return pressed_; }
    bool IsDragging() const { return dragging_; }
    // While dragging: the pointer is over a view that refuses the drop.
    bool IsDragImageHidden() const { return imageHidden_; }
    // Ends a drag without dropping (a button release does this).
    void EndDrag();

    // The page that owns the tree (its parent) when it is a dragging page.
    CDraggingSidePane* OwnerPane() const;

    // The design view a window shows, when it shows one: the desktop, which
    // owns the views' windows, installs the lookup. Parents of the window
    // are asked too.
    using ViewLookup = std::function<CVexoView*(wxWindow*)>;
    static void SetViewLookup(ViewLookup lookup);
    static CVexoView* ViewOfWindow(wxWindow* window);
    // The pointer shown while a drag is over a view that refuses it.
    static void SetNoDropCursor(const wxCursor& cursor);

    // The drag step for a pointer position on the screen (the mouse-move
    // handler's work; also the way tests move a drag).
    void DragTo(const wxPoint& screen);

    // The pointer shown while an item is dragged: an arrow whose tip is the
    // hot spot (0, 0), with the item's picture on a card beside it, below
    // and to the right. A drag image of its own cannot be drawn over other
    // windows on this toolkit, so the picture travels in the pointer.
    // Outside the arrow and the card the image is clear (masked).
    static wxImage PointerWithPicture(const wxImage& picture);
    static constexpr int kPictureX = 12, kPictureY = 16;  // the card's picture, top-left

protected:
    void OnLeftDown(wxMouseEvent& event);
    void OnButtonUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnExpanding(wxTreeEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

private:
    void SetDropItem(wxWindow* window, const wxTreeItemId& item);
    enum class Pointer { Default, Drag, NoDrop };
    void ShowPointer(Pointer pointer);
    wxCursor DragCursor(const wxTreeItemId& item) const;

    bool dragging_ = false;
    bool imageHidden_ = false;
    bool singleExpand_ = false;
    wxTreeItemId pressed_;
    wxTreeItemId dropItem_;
    wxWindow* dropWindow_ = nullptr;
    wxWindow* lastWindow_ = nullptr;
    wxCursor dragCursor_;
    Pointer shownPointer_ = Pointer::Default;
};
