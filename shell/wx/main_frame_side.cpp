// The main frame's side pane: the strip left of the document windows that
// shows the side tool bar or the property bar of the chosen part.
#include <wx/mdi.h>

#include <vector>

#include "app/app_services.h"
#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "shell/command_table.h"
#include "shell/focused_text_field.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/vexo_frame.h"
#include "shell/wx/view_canvas.h"
#include "ui/property_protocol.h"
#include "ui/wx/blocks_pane.h"
#include "ui/wx/books_pane.h"
#include "ui/wx/control_bar.h"
#include "shell/wx/cursors.h"
#include "ui/wx/page_template.h"
#include "ui/wx/parts_pane.h"
#include "ui/wx/side_tool_bar.h"
#include "ui/wx/number_boxes.h"
#include "ui/wx/space_pane.h"

namespace {

// The narrowest the document windows' notebook is given: its scroll
// arrows and one tab cut short fit in it. Narrower, GTK would size its tabs
// below zero.
constexpr int kMinimumClientWidth = 150;

// Zero means that the command names no page; SidePaneCommand relies on it to turn such ids down.
int PageBitOf(int command) {
    switch (command) {
        case kCmdPartsPane: return CSideToolBar::kParts;
        case kCmdModelsPane: return CSideToolBar::kModels;
        case kCmdBlocksPane: return CSideToolBar::kBlocks;
        case kCmdSpacePane: return CSideToolBar::kSpace;
        default: return 0;
    }
}

}  // namespace

// --- Layout ---

void CMainFrame::LayoutSidePane() {
    wxWindow* client = GetClientWindow();
    if (!client) return;
    const wxSize size = GetClientSize();
    // The property bar has first claim on the strip, then a shown side tool bar; with neither, or
    // during a preview, the width stays 0. A wanted width of 300 in a frame 1000 wide leaves 700
    // for the documents. In a frame 400 wide the strip shrinks to 250 and the documents get 150.
    // At 100 the strip is 0 and the documents, still 150 wide, run 50 past the edge.
    int width = 0;
    if (!hiddenForPreview_) {
        if (propertyBar_) width = propertyBar_->BarWidth();
        else if (sideToolBar_ && sideToolBar_->IsShown()) width = sideToolBar_->Width();
    }
    // The strip gives way to the document windows' narrowest width; a frame
    // narrower than that cuts the windows off at its right edge instead.
    width = std::clamp(width, 0, std::max(size.x - kMinimumClientWidth, 0));
    if (propertyBar_) {
        propertyBar_->SetSize(0, 0, width, size.y);
        // A bar squeezed to nothing is hidden rather than left at zero width, and a later layout
        // with room shows it again.
        propertyBar_->Show(width > 0);
    }
    if (sideToolBar_ && sideToolBar_->IsShown()) sideToolBar_->SetSize(0, 0, width, size.y);
    // The tabs fit the new width before the notebook is given it.
    const int clientWidth = std::max(size.x - width, kMinimumClientWidth);
    FitDesignTabTitles(*this, clientWidth);
    client->SetSize(width, 0, clientWidth, size.y);
}

void CMainFrame::RecalcLayout() { LayoutSidePane(); }

void CMainFrame::RepaintFrame() { Refresh(); }

int CMainFrame::TemplateWidth(int templateId) const {
    // The template is measured with the frame as its window, which takes a non-const pointer,
    // hence the cast in a const method.
    return PageTemplateSize(const_cast<CMainFrame*>(this), templateId).x;
}

// --- Side tool bar ---

bool CMainFrame::SideBarExists() const { return sideToolBar_ != nullptr; }

bool CMainFrame::CreateSideBar() {
    // The side pages' trees drop their items on the design views' windows.
    CDraggableTreeCtrl::SetViewLookup([](wxWindow* window) -> CVexoView* {
        auto* canvas = dynamic_cast<CViewCanvas*>(window);
        // A window that is not a design canvas gives null, so a tree item held over it finds no
        // view to drop on.
        return canvas ? canvas->GetView() : nullptr;
    });
    CDraggableTreeCtrl::SetNoDropCursor(GetCursorById(5));
    auto* bar = new CSideToolBar;
    if (!bar->Create(this)) {
        // A bar whose Create failed is deleted by hand, and sideToolBar_ stays null, which the
        // null checks in the other methods read as no side bar.
        delete bar;
        return false;
    }
    sideToolBar_ = bar;
    sideToolBarEnabled_ = true;
    return true;
}

bool CMainFrame::IsSideBarEnabled() const { return sideToolBar_ && sideToolBarEnabled_; }

// The flag is kept even when there is no bar, but CreateSideBar sets it back to true when it makes
// one.
void CMainFrame::EnableSideBar(bool enable) {
    sideToolBarEnabled_ = enable;
    if (sideToolBar_) sideToolBar_->Enable(enable);
}

void CMainFrame::ShowSideBar(bool show) {
    if (sideToolBar_) sideToolBar_->Show(show);
}

int CMainFrame::SideBarWidth() const { return sideToolBar_ ? sideToolBar_->Width() : 0; }

void CMainFrame::SetSideBarWidth(int width) {
    if (sideToolBar_) sideToolBar_->SetWidth(width);
}

void CMainFrame::PostRelayout() {
    if (sideToolBar_ && sideToolBar_->Sheet()) sideToolBar_->Sheet()->PostRelayout();
}

void CMainFrame::TogglePages(int bits) {
    if (sideToolBar_) sideToolBar_->TogglePages(bits);
}

// The bar is repainted even when it has no Space page to bind.
void CMainFrame::BindSpaceCircuit(CCircuit* design) {
    if (sideToolBar_ && sideToolBar_->Space()) sideToolBar_->Space()->SetCircuit(design);
    if (sideToolBar_) sideToolBar_->Refresh();
}

// Exists here means that the page is shown in the bar at present; the Models and Blocks queries
// below answer in the same sense.
bool CMainFrame::PartsPageExists() const { return sideToolBar_ && sideToolBar_->IsPageShown(CSideToolBar::kParts); }

// Uses the bar and its Parts page without a check, so the caller must know that both are there.
// ResetSpacePage and the four Root and Select methods below ask the same of their callers.
void CMainFrame::RefreshPartsPage(CDocumentView* view) { sideToolBar_->Parts()->RefreshFor(view); }

bool CMainFrame::IsSpacePageActive() const {
    if (!sideToolBar_ || !sideToolBar_->Sheet()) return false;
    return sideToolBar_->Sheet()->GetCurrentPage() == sideToolBar_->Space();
}

void CMainFrame::ResetSpacePage() { sideToolBar_->Space()->ResetPage(); }

bool CMainFrame::ModelsPageExists() const { return sideToolBar_ && sideToolBar_->IsPageShown(CSideToolBar::kModels); }

bool CMainFrame::BlocksPageExists() const { return sideToolBar_ && sideToolBar_->IsPageShown(CSideToolBar::kBlocks); }

// Root and Select make the same SetFolder call with all three flags reversed. The Models and
// Blocks pairs must pass the same flags to behave alike.
void CMainFrame::RootModelsPage(const std::string& path) { sideToolBar_->Models()->SetFolder(path, false, true, true); }
void CMainFrame::SelectModelsItem(const std::string& path) { sideToolBar_->Models()->SetFolder(path, true, false, false); }
void CMainFrame::RootBlocksPage(const std::string& path) { sideToolBar_->Blocks()->SetFolder(path, false, true, true); }
void CMainFrame::SelectBlocksItem(const std::string& path) { sideToolBar_->Blocks()->SetFolder(path, true, false, false); }
// Both folders are read from the stored paths and not from the pages, so they can be asked for
// without a side bar.
std::string CMainFrame::ModelsFolder() const { return GetModelsPath(); }
std::string CMainFrame::BlocksFolder() const { return GetBlocksPath(); }

// --- Property bar ---

bool CMainFrame::PropertyBarExists() const { return propertyBar_ != nullptr; }

CPart* CMainFrame::PropertyBarPart() const { return propertyBar_ ? propertyBar_->Part() : nullptr; }

// The links are callbacks that the bar runs later. They capture the frame and look up shownView_
// at the time of the call, so they follow a change of view while the bar stays up.
bool CMainFrame::CreatePropertyBar(int templateId, CPart* part) {
    CVexoControlBar::Links links;
    links.refreshShownPart = [this](CPart* shown) { RefreshPartFor(shown); };
    links.relayout = [this] { LayoutSidePane(); };
    links.focusView = [this] {
        auto* view = dynamic_cast<CVexoView*>(shownView_);
        if (!view) return;
        // The view is searched for among the open frames because the canvas to compare with
        // belongs to the frame. A view that no frame holds gets no focus.
        auto frame = std::find_if(frames_.begin(), frames_.end(),
                                  [view](CVexoFrame* f) { return f->GetDesignView() == view; });
        if (frame == frames_.end()) return;
        // The focus goes back to the view unless its canvas or a child of
        // it (an in-place editor opened by the same click) holds it already.
        const wxWindow* canvas = (*frame)->GetDesignCanvas();
        // Climbs from the focused window through its parents. Meeting the canvas means that the
        // focus is already inside it; running out of parents, or having no focus at all, leads on
        // to SetFocus.
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == canvas) return;
        view->Window().SetFocus();
    };
    links.sheetEditorFocused = [] { return GetFocusedTextField() != nullptr; };
    // Asks the same question as GetShownDesign, but for the part this bar was made for, so the
    // answer does not depend on what shownPart_ holds at that moment.
    links.editedDesign = [this, part] {
        auto* view = dynamic_cast<CVexoView*>(shownView_);
        return property_protocol::DesignEditedThrough(part, view ? view->GetDesign() : nullptr);
    };
    propertyBar_ = CVexoControlBar::CreateForPart(this, templateId, part, std::move(links));
    if (!propertyBar_) return false;
    // The bar opens at the width the pane remembers, not at one of its own.
    propertyBar_->SetBarWidth(sidePane_.RememberedWidth());
    propertyBar_->Show();
    return true;
}

void CMainFrame::DestroyPropertyBar() {
    if (!propertyBar_) return;
    // The member is cleared before the bar is destroyed, so a layout or query that comes in
    // meanwhile finds no bar instead of one half taken down.
    CVexoControlBar* bar = propertyBar_;
    propertyBar_ = nullptr;
    bar->DestroyBar();
}

int CMainFrame::PropertyBarWidth() const { return propertyBar_ ? propertyBar_->BarWidth() : 0; }

void CMainFrame::SetPropertyBarWidth(int width) {
    if (propertyBar_) propertyBar_->SetBarWidth(width);
}

void CMainFrame::WritePropertyBar() {
    // False moves the values from the part into the boxes; typed text is not read back here.
    if (propertyBar_) propertyBar_->UpdateData(false);
}

// The view that shows the part redraws it and steps the design once; no
// step while a part is dragged in a view with a selection.
void CMainFrame::RefreshPartFor(CPart* part) {
    if (!part) return;
    // A component is refreshed in its own view if it has one. Other parts, and components without
    // a view, fall back on the view whose properties are shown.
    auto* component = dynamic_cast<CComponent*>(part);
    CVexoView* view = component ? GetComponentView(component) : nullptr;
    if (!view) view = dynamic_cast<CVexoView*>(shownView_);
    if (!view) return;
    // Both conditions are needed to hold back the step: a drag in progress with nothing selected
    // in this view still steps the design.
    const bool dragging = Ctx().drag.dragging && view->GetSelection();
    view->RefreshShownPart(!dragging, true);
}

// --- MainFrameLink ---

CCircuit* CMainFrame::GetShownDesign() {
    // Without a shown part there is no edited design, even if a view is still remembered.
    if (!shownPart_) return nullptr;
    auto* view = dynamic_cast<CVexoView*>(shownView_);
    return property_protocol::DesignEditedThrough(shownPart_, view ? view->GetDesign() : nullptr);
}

void CMainFrame::ShowPartProperties(CPart* part, CDocumentView* view) {
    // While values pass between page and part the call is dropped whole, shownView_ included, so
    // the page can't be swapped in the middle of the exchange.
    if (property_protocol::IsExchangeRunning()) return;
    // Set before the pane is asked to show anything, since the property bar's callbacks read it.
    // It is also kept when the part is null.
    shownView_ = view;
    if (!part) {
        shownPart_ = nullptr;
        sidePane_.HidePartProperties();
        return;
    }
    // A whole circuit passed as the part stands for a multiple selection and gets the common page;
    // other parts name their own page.
    const int page = part->IsKindOf(RUNTIME_CLASS(CCircuit)) ? property_protocol::kMultiSelectionPage
                                                              : part->propertyPageId;
    // The part counts as shown if the pane accepted it or the bar already holds it. Otherwise
    // shownPart_ is cleared, so that GetShownDesign does not answer for a part without a page.
    if (sidePane_.ShowPartProperties(page, part) || PropertyBarPart() == part) shownPart_ = part;
    else shownPart_ = nullptr;
}

// This method uses the part as an address and never reads through it. The views, the pane and
// shownPart_ each have to let go of it.
void CMainFrame::HidePartPropertiesFor(const void* part) {
    if (!part) return;
    ForgetPartInViews(part);
    sidePane_.HidePartPropertiesFor(part);
    if (shownPart_ == part) shownPart_ = nullptr;
}

void CMainFrame::UpdatePropertyBar(const void* part) {
    // A cast from void* can't adjust the address, so callers must pass a CPart pointer and not one
    // to another base of the same object.
    sidePane_.RefreshPartProperties(static_cast<const CPart*>(part));
}

void CMainFrame::SetSpaceCircuit(CCircuit* design) { sidePane_.SetSpaceCircuit(design); }

// Entries can be waiting in two places, the property bar and the Space page's panel, and both are
// taken. The panel may be absent even when the page exists.
void CMainFrame::TakeTypedEntries() {
    if (propertyBar_) propertyBar_->TakeTypedEntries();
    if (sideToolBar_ && sideToolBar_->Space() && sideToolBar_->Space()->Panel())
        sideToolBar_->Space()->Panel()->TakeTypedEntries();
}

CCircuit* CMainFrame::GetSpaceCircuit() const {
    return sideToolBar_ && sideToolBar_->Space() ? sideToolBar_->Space()->circuit : nullptr;
}

void CMainFrame::UpdateSideBar(CDocumentView* view) { sidePane_.RefreshPartsPane(view); }

void CMainFrame::SelectModelsFile(const std::string& path) { sidePane_.SelectModelsFile(path); }

void CMainFrame::RefreshPartPane(int mode) {
    // Mode 2: the shown part's values were put back under the page (Undo,
    // Redo). A box still holding the focus after its entry was taken shows
    // them too; only a text being typed is kept.
    if (mode == 2 && propertyBar_ && !property_protocol::IsExchangeRunning()) {
        std::vector<CNumberBoxBase*> shown;
        // Looks at the bar's direct children. Boxes being typed in are left out to keep their
        // text, and boxes already committing are left out so that the loop below does not clear a
        // flag set by someone else.
        for (wxWindow* child : propertyBar_->GetChildren())
            if (auto* box = dynamic_cast<CEditBoxWithSpinner*>(child);
                box && !box->Edit().IsTyping() && !box->IsCommitting()) {
                // The flag is held just for the UpdateData below, so that a focused box accepts
                // the new value as it does during its own commit.
                box->SetCommitting(true);
                shown.push_back(box);
            }
        propertyBar_->UpdateData(false);
        for (CNumberBoxBase* box : shown) box->SetCommitting(false);
        return;
    }
    // Reached by the other modes, and by mode 2 when there is no bar or an exchange is running.
    // Null names no particular part.
    sidePane_.RefreshPartProperties(nullptr);
}

void CMainFrame::HideSidePaneForPreview(int hide) {
    // The flag must change before LayoutSidePane runs, which reads it to give the strip no width;
    // that also hides the property bar.
    hiddenForPreview_ = hide != 0;
    if (sideToolBar_ && hiddenForPreview_) sideToolBar_->Hide();
    // After the preview the tool bar returns only if no property bar has the strip and the pane is
    // switched on.
    if (sideToolBar_ && !hiddenForPreview_ && !propertyBar_ && sidePane_.IsVisible()) sideToolBar_->Show();
    LayoutSidePane();
}

// --- Commands ---

bool CMainFrame::SidePaneCommand(int id) {
    if (id == kCmdSidePane) {
        sidePane_.ToggleVisible();
        return true;
    }
    if (id == kCmdRefreshFolders) {
        sidePane_.ReloadFolders();
        return true;
    }
    if (const int bit = PageBitOf(id)) {
        sidePane_.TogglePage(bit);
        return true;
    }
    return false;
}

void CMainFrame::SidePaneUpdate(CmdUI& ui) {
    if (ui.Id() == kCmdSidePane) {
        ui.SetCheck(sidePane_.IsVisible() ? 1 : 0);
        ui.Enable(true);
        return;
    }
    const int bit = PageBitOf(ui.Id());
    // An id that names no page gives bit 0, which matches nothing in the mask and leaves the item
    // unchecked.
    ui.SetCheck(sideToolBar_ && (sideToolBar_->PageMask() & bit) ? 1 : 0);
    bool enable = sideToolBar_ != nullptr;
    if (bit == CSideToolBar::kSpace) {
        // The Space page alone depends on the design: a locked one disables its command, while no
        // active view or design leaves it enabled.
        CVexoView* view = ViewCtx().activeView;
        CCircuit* design = view ? view->GetDesign() : nullptr;
        if (design && design->IsLocked()) enable = false;
    }
    ui.Enable(enable);
}
