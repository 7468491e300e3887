/*
 * A tree whose items each carry a number, the command a view gets when the item is clicked or
 * dragged onto it. A press stores the item in pressed_; a release on the same item makes it a
 * click, while a begin-drag event starts a drag with the mouse captured. DragTo follows the
 * pointer and drops as soon as it enters a view that accepts, without waiting for the release.
 * Every end of a drag goes through EndDrag, which undoes capture, highlight and pointer. The
 * selected text outlives the window in a map keyed by window name.
 */
#include "ui/wx/draggable_tree.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/utils.h>

#include <algorithm>
#include <iterator>
#include <map>

#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "ui/wx/wx_strings.h"

namespace {

// One lookup shared by all trees, made on first use so that it does not depend on the order in
// which statics are initialised.
CDraggableTreeCtrl::ViewLookup& Lookup() {
    static CDraggableTreeCtrl::ViewLookup lookup;
    return lookup;
}

wxCursor& NoDropCursor() {
    static wxCursor cursor(wxCURSOR_NO_ENTRY);
    return cursor;
}

// The selected texts of trees whose windows went away, by window name.
std::map<std::string, wxString>& RememberedTexts() {
    static std::map<std::string, wxString> texts;
    return texts;
}

}  // namespace

CDraggableTreeCtrl::CDraggableTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                       long style)
    : wxTreeCtrl(parent, id, pos, size, style) {
    Bind(wxEVT_LEFT_DOWN, &CDraggableTreeCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CDraggableTreeCtrl::OnButtonUp, this);
    Bind(wxEVT_RIGHT_UP, &CDraggableTreeCtrl::OnButtonUp, this);
    Bind(wxEVT_MOTION, &CDraggableTreeCtrl::OnMouseMove, this);
    Bind(wxEVT_TREE_BEGIN_DRAG, &CDraggableTreeCtrl::OnBeginDrag, this);
    Bind(wxEVT_TREE_ITEM_EXPANDING, &CDraggableTreeCtrl::OnExpanding, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CDraggableTreeCtrl::OnCaptureLost, this);
}

CDraggableTreeCtrl::~CDraggableTreeCtrl() {
    // wx does not allow a window to be destroyed while it holds the mouse capture.
    if (HasCapture()) ReleaseMouse();
    // While the items are still there (the toolkit's destroy notice comes
    // after they are gone).
    RememberSelection();
}

void CDraggableTreeCtrl::SetViewLookup(ViewLookup lookup) { Lookup() = std::move(lookup); }

// Asks about the window itself, then each parent in turn. The top-level window is still asked but
// ends the walk, so a dialog never leads to a view of the frame that owns it.
CVexoView* CDraggableTreeCtrl::ViewOfWindow(wxWindow* window) {
    if (!Lookup()) return nullptr;
    for (wxWindow* w = window; w; w = w->GetParent()) {
        if (CVexoView* view = Lookup()(w)) return view;
        if (w->IsTopLevel()) break;
    }
    return nullptr;
}

void CDraggableTreeCtrl::SetNoDropCursor(const wxCursor& cursor) { NoDropCursor() = cursor; }

CDraggingSidePane* CDraggableTreeCtrl::OwnerPane() const { return dynamic_cast<CDraggingSidePane*>(GetParent()); }

// 0 stands for "no command": an invalid item, or one without a word, gives 0, and the click and
// drag code then sends nothing.
long CDraggableTreeCtrl::GetItemWord(const wxTreeItemId& item) const {
    if (!item.IsOk()) return 0;
    const auto* data = dynamic_cast<const CTreeItemWord*>(GetItemData(item));
    return data ? data->Word() : 0;
}

void CDraggableTreeCtrl::SetItemWord(const wxTreeItemId& item, long word) {
    if (!item.IsOk()) return;
    // An existing word is changed in place; otherwise the tree takes ownership of the new object
    // and deletes it with the item.
    if (auto* data = dynamic_cast<CTreeItemWord*>(GetItemData(item))) data->SetWord(word);
    else SetItemData(item, new CTreeItemWord(word));
}

// Takes the item from pressed_, so callers must set that first. The word is read before the focus
// moves, and the view has the focus by the time it gets the command.
void CDraggableTreeCtrl::DropOnView(CVexoView* view) {
    if (!view) return;
    const long command = GetItemWord(pressed_);
    view->Window().SetFocus();
    view->OnCommand(static_cast<int>(command));
}

// A tree whose parent is not a CDraggingSidePane can drag nothing. Clicks pass the same test, so a
// disabled item can be neither clicked nor dragged.
bool CDraggableTreeCtrl::CanDragItem(const wxTreeItemId& item, bool allow) {
    CDraggingSidePane* pane = OwnerPane();
    return allow && pane && pane->IsItemEnabled(item, ViewCtx().activeView);
}

void CDraggableTreeCtrl::SetStyleBits(long bits, bool on) {
    const long style = GetWindowStyleFlag();
    SetWindowStyleFlag(on ? (style | bits) : (style & ~bits));
}

// --- Clicking ---
// A click is a press and a release on the same item, and sends the item
// once; changing the selection (by keys or otherwise) sends nothing.

void CDraggableTreeCtrl::OnLeftDown(wxMouseEvent& event) {
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    // A press on the expand button or on empty space leaves pressed_ invalid, so its release is no
    // click.
    pressed_ = (item.IsOk() && !(flags & (wxTREE_HITTEST_ONITEMBUTTON | wxTREE_HITTEST_NOWHERE))) ? item
                                                                                                  : wxTreeItemId();
    event.Skip();
}

void CDraggableTreeCtrl::OnButtonUp(wxMouseEvent& event) {
    // Either button's release ends a drag, and without a drop: a view that accepts has already
    // been given the item in DragTo.
    if (dragging_) {
        EndDrag();
        return;
    }
    // Cleared on every release, so that an old press cannot pair with a later one. It is set again
    // just for ClickOnView, since the item to send is held in pressed_.
    const wxTreeItemId pressed = pressed_;
    pressed_ = wxTreeItemId();
    if (event.GetEventType() == wxEVT_LEFT_UP && pressed.IsOk()) {
        int flags = 0;
        const wxTreeItemId under = HitTest(event.GetPosition(), flags);
        if (under == pressed && GetItemWord(pressed) != 0 && CanDragItem(pressed, true)) {
            pressed_ = pressed;
            ClickOnView(ViewCtx().activeView);
            pressed_ = wxTreeItemId();
        }
    }
    event.Skip();
}

// --- Dragging ---

wxImage CDraggableTreeCtrl::PointerWithPicture(const wxImage& picture) {
    const int w = picture.IsOk() ? picture.GetWidth() : 0, h = picture.IsOk() ? picture.GetHeight() : 0;
    const wxColour clear(1, 2, 3);
    // The arrow spans x 0 to 11 and y 0 to 17, hence at least 12 by 18 pixels. The card's border
    // ends at kPictureX + w, so one more pixel is needed for that last column, and likewise for
    // the last row.
    const wxSize size(std::max(12, kPictureX + w + 1), std::max(18, kPictureY + h + 1));
    wxBitmap canvas(size, 24);
    {
        // The inner block ends the memory DC's hold on the bitmap before ConvertToImage reads it.
        wxMemoryDC dc(canvas);
        dc.SetBackground(wxBrush(clear));
        dc.Clear();
        if (w > 0 && h > 0) {
            // The picture on a card of its own, so that it reads as the
            // thing carried (the library's white is drawn, not clear).
            wxImage card = picture;
            // A mask is turned into alpha so that one loop serves both kinds. Pixels with alpha
            // below 128 become white and the rest keep their colour; then the alpha is dropped,
            // leaving an opaque card.
            if (card.HasMask()) card.InitAlpha();
            if (card.HasAlpha()) {
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if (card.GetAlpha(x, y) < 128) card.SetRGB(x, y, 255, 255, 255);
                card.ClearAlpha();
            }
            dc.SetPen(wxPen(wxColour(128, 128, 128)));
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(kPictureX - 1, kPictureY - 1, w + 2, h + 2);
            dc.DrawBitmap(wxBitmap(card), kPictureX, kPictureY, false);
        }
        // The arrow, its tip on the hot spot.
        const wxPoint arrow[] = {{0, 0}, {0, 15}, {4, 11}, {7, 17}, {9, 16}, {6, 10}, {11, 10}};
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawPolygon(static_cast<int>(std::size(arrow)), arrow);
    }
    wxImage image = canvas.ConvertToImage();
    // Pixels still in the background colour become the transparent part of the cursor.
    image.SetMaskColour(clear.Red(), clear.Green(), clear.Blue());
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 0);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 0);
    return image;
}

wxCursor CDraggableTreeCtrl::DragCursor(const wxTreeItemId& item) const {
    wxImageList* images = GetImageList();
    const int index = item.IsOk() ? GetItemImage(item) : -1;
    // Without a usable picture the drag still works, with a plain hand as its pointer.
    if (!images || index < 0 || index >= images->GetImageCount()) return wxCursor(wxCURSOR_HAND);
    const wxImage picture = images->GetBitmap(index).ConvertToImage();
    if (!picture.IsOk()) return wxCursor(wxCURSOR_HAND);
    return wxCursor(PointerWithPicture(picture));
}

void CDraggableTreeCtrl::ShowPointer(Pointer pointer) {
    // Called on each move of a drag, so the cursor is set only when it changes. For the same
    // reason dragCursor_ must be ready before Drag is shown.
    if (pointer == shownPointer_) return;
    shownPointer_ = pointer;
    switch (pointer) {
        case Pointer::Default: SetCursor(wxNullCursor); break;
        case Pointer::Drag: SetCursor(dragCursor_); break;
        case Pointer::NoDrop: SetCursor(NoDropCursor()); break;
    }
}

// Moves the drop highlight, clearing the old item before marking the new one. The item may belong
// to another tree, so its window is stored with it; an invalid item just clears the highlight.
void CDraggableTreeCtrl::SetDropItem(wxWindow* window, const wxTreeItemId& item) {
    if (dropItem_.IsOk())
        if (auto* tree = dynamic_cast<wxTreeCtrl*>(dropWindow_)) tree->SetItemDropHighlight(dropItem_, false);
    dropItem_ = item;
    dropWindow_ = item.IsOk() ? window : nullptr;
    if (dropItem_.IsOk())
        if (auto* tree = dynamic_cast<wxTreeCtrl*>(dropWindow_)) tree->SetItemDropHighlight(dropItem_, true);
}

void CDraggableTreeCtrl::OnBeginDrag(wxTreeEvent& event) {
    // The tree's own drag is not allowed: this one captures the mouse.
    SetDropItem(nullptr, wxTreeItemId());
    const wxPoint screen = wxGetMousePosition();
    wxWindow* under = wxFindWindowAtPoint(screen);
    // The drag carries the row the button went down on: the toolkit
    // notices a drag only after some moves, by when the pointer may be on
    // another row.
    wxTreeItemId item = pressed_;
    // No row was noted at the press, so the row under the pointer is tried, and after it the item
    // the event names.
    if (!item.IsOk()) {
        int flags = 0;
        item = HitTest(ScreenToClient(screen), flags);
    }
    if (!item.IsOk()) item = event.GetItem();
    // Stored back because DragTo and DropOnView take the carried item from here.
    pressed_ = item;
    if (GetItemWord(item) == 0 || !CanDragItem(item, true)) return;
    if (dynamic_cast<wxTreeCtrl*>(under)) SetDropItem(under, item);
    dragging_ = true;
    imageHidden_ = false;
    lastWindow_ = under;
    dragCursor_ = DragCursor(item);
    ShowPointer(Pointer::Drag);
    if (!HasCapture()) CaptureMouse();
}

void CDraggableTreeCtrl::OnMouseMove(wxMouseEvent& event) {
    if (!dragging_) {
        event.Skip();
        return;
    }
    // Captured moves come in this tree's coordinates even when the pointer is over another window,
    // so they are turned into screen coordinates to find what lies beneath.
    DragTo(ClientToScreen(event.GetPosition()));
}

void CDraggableTreeCtrl::DragTo(const wxPoint& screen) {
    if (!dragging_) return;
    wxWindow* under = wxFindWindowAtPoint(screen);
    bool hidden = false;
    if (CVexoView* view = ViewOfWindow(under)) {
        if (view->CanAcceptDrop()) {
            // The drop happens as the pointer enters a view that takes it.
            if (GetItemWord(pressed_) != 0) {
                // EndDrag clears pressed_, which DropOnView needs, so it is saved and put back.
                // The drag ends first so that the command runs with the mouse released and the
                // pointer restored.
                const wxTreeItemId pressed = pressed_;
                EndDrag();
                pressed_ = pressed;
                DropOnView(view);
                pressed_ = wxTreeItemId();
                return;
            }
        } else {
            ShowPointer(Pointer::NoDrop);
            hidden = true;
        }
    }
    imageHidden_ = hidden;
    // On leaving a window its highlight goes at once, as the new window may not be a tree and
    // would then never replace it.
    if (under != lastWindow_ && dropItem_.IsOk()) SetDropItem(nullptr, wxTreeItemId());
    lastWindow_ = under;
    if (auto* tree = dynamic_cast<wxTreeCtrl*>(under)) {
        int flags = 0;
        const wxTreeItemId hit = tree->HitTest(tree->ScreenToClient(screen), flags);
        if (hit != dropItem_ || under != dropWindow_) SetDropItem(under, hit);
    }
    if (!hidden) ShowPointer(Pointer::Drag);
}

void CDraggableTreeCtrl::EndDrag() {
    // Makes a second call harmless, for example when the capture is lost after the drag has ended.
    if (!dragging_) return;
    dragging_ = false;
    imageHidden_ = false;
    if (HasCapture()) ReleaseMouse();
    SetDropItem(nullptr, wxTreeItemId());
    // Back to Default before dragCursor_ is emptied; this also makes the next drag's
    // ShowPointer(Drag) count as a change and set its new cursor.
    ShowPointer(Pointer::Default);
    dragCursor_ = wxCursor();
    lastWindow_ = nullptr;
    pressed_ = wxTreeItemId();
}

void CDraggableTreeCtrl::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // Another window took the mouse: the drag ends without a drop (the
    // capture is gone already, so EndDrag releases nothing).
    EndDrag();
}

// --- Expanding ---

void CDraggableTreeCtrl::OnExpanding(wxTreeEvent& event) {
    // This event comes before the item opens, so its siblings are folded first and at most the new
    // one is left open on that level.
    if (singleExpand_) {
        const wxTreeItemId item = event.GetItem();
        const wxTreeItemId parent = GetItemParent(item);
        if (parent.IsOk()) {
            wxTreeItemIdValue cookie;
            for (wxTreeItemId sibling = GetFirstChild(parent, cookie); sibling.IsOk();
                 sibling = GetNextChild(parent, cookie))
                if (sibling != item && IsExpanded(sibling)) Collapse(sibling);
        } else {
            for (wxTreeItemId sibling = GetFirstVisibleItem(); sibling.IsOk(); sibling = GetNextSibling(sibling))
                if (sibling != item && IsExpanded(sibling)) Collapse(sibling);
        }
    }
    event.Skip();
}

// --- The selection across window lifetimes ---

void CDraggableTreeCtrl::RememberSelection() {
    const wxTreeItemId selected = GetSelection();
    // Trees with the same window name share one entry, and the last one destroyed with a selection
    // wins. With nothing selected, the earlier text stays.
    if (selected.IsOk()) RememberedTexts()[ToUtf8(GetName())] = GetItemText(selected);
}

wxString CDraggableTreeCtrl::RememberedText() const {
    const auto it = RememberedTexts().find(ToUtf8(GetName()));
    return it == RememberedTexts().end() ? wxString() : it->second;
}

// Searches depth first: each item, then its children, then its next sibling. For A with child B,
// followed by C, the order is A, B, C. An invalid `from` means the whole tree, starting below the
// root when that is hidden; a valid one covers that item, its later siblings and all they contain.
wxTreeItemId CDraggableTreeCtrl::FindItemByText(const wxString& text, const wxTreeItemId& from) const {
    wxTreeItemId item = from;
    if (!item.IsOk()) {
        const wxTreeItemId root = GetRootItem();
        if (!root.IsOk()) return item;
        if (!HasFlag(wxTR_HIDE_ROOT)) {
            item = root;
        } else {
            wxTreeItemIdValue cookie;
            item = GetFirstChild(root, cookie);
        }
    }
    for (; item.IsOk(); item = GetNextSibling(item)) {
        // Letter case is ignored, and the first match wins when texts repeat.
        if (GetItemText(item).IsSameAs(text, false)) return item;
        wxTreeItemIdValue cookie;
        const wxTreeItemId child = GetFirstChild(item, cookie);
        if (child.IsOk()) {
            const wxTreeItemId found = FindItemByText(text, child);
            if (found.IsOk()) return found;
        }
    }
    return wxTreeItemId();
}

// Needs the tree to be filled already, as an empty one is left alone. The first item is folded
// even when no text is remembered.
void CDraggableTreeCtrl::RestoreSelection() {
    const wxTreeItemId root = GetRootItem();
    if (!root.IsOk()) return;
    wxTreeItemId first = root;
    if (HasFlag(wxTR_HIDE_ROOT)) {
        wxTreeItemIdValue cookie;
        // A hidden root can be neither collapsed nor selected, so its first child takes its place.
        first = GetFirstChild(root, cookie);
    }
    if (!first.IsOk()) return;
    if (!HasFlag(wxTR_HIDE_ROOT) || first != root) Collapse(first);
    const wxString text = RememberedText();
    if (text.empty()) return;
    wxTreeItemId item = FindItemByText(text);
    // The remembered item may no longer exist; the first item is then selected instead.
    if (!item.IsOk()) item = first;
    SelectItem(item);
    // Also opens the parents of the item, including the first item folded above.
    EnsureVisible(item);
}
