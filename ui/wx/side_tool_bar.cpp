/*
 * Builds the side tool bar, a panel holding a notebook whose four panes are shown or left out by a
 * bit mask. The panes stay children of the notebook while switched off, so they can be added
 * again. Size and page changes request a relayout, which runs once after the current event and
 * fits the notebook to the bar.
 */
#include "ui/wx/side_tool_bar.h"

#include <algorithm>

#include "ui/wx/blocks_pane.h"
#include "ui/wx/books_pane.h"
#include "ui/wx/page_template.h"
#include "ui/wx/parts_pane.h"
#include "ui/wx/space_pane.h"

CSidePropertySheet::CSidePropertySheet(wxWindow* parent)
    : wxNotebook(parent, wxID_ANY, wxPoint(0, 0), wxSize(std::max(parent->GetClientSize().x, 100), std::max(parent->GetClientSize().y, 100))) {
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
        PostRelayout();
        e.Skip();
    });
}

void CSidePropertySheet::PostRelayout() {
    if (relayoutPosted_) return;
    relayoutPosted_ = true;
    // The flag is cleared before the layout, so a request made during OnRelayout posts a new call
    // instead of being lost.
    CallAfter([this] {
        relayoutPosted_ = false;
        OnRelayout();
    });
}

void CSidePropertySheet::OnRelayout() {
    wxWindow* bar = GetParent();
    const wxSize size = bar->GetClientSize();
    // A zero-width strip keeps the sheet out of sight without sizing GTK's
    // tabs below zero.
    if (size.x < 20 || size.y < 40) {
        Hide();
        return;
    }
    SetSize(0, 0, size.x, size.y);
    Show();
}

bool CSideToolBar::Create(wxWindow* parent) {
    wxPanel* loaded = LoadPageTemplate(parent, kTemplate);
    if (!loaded) return false;
    // The template is loaded only to learn its size; the bar is then created with it.
    const wxSize size = loaded->GetSize();
    loaded->Destroy();
    if (!wxPanel::Create(parent, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL)) return false;
    width_ = size.x;
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        if (sheet_) sheet_->PostRelayout();
        e.Skip();
    });
    return CreatePages();
}

bool CSideToolBar::CreatePages() {
    sheet_ = new CSidePropertySheet(this);
    parts_ = new CPartsPane(sheet_);
    models_ = new CBooksPane(sheet_);
    blocks_ = new CBlocksPane(sheet_);
    space_ = new CSpacePane(sheet_);
    AddPages();
    // The entry selected before the sheet was last destroyed.
    parts_->Tree()->RestoreSelection();
    // The saved index may lie beyond the tabs the mask now allows.
    if (activePage_ < static_cast<int>(sheet_->GetPageCount())) sheet_->SetSelection(activePage_);
    sheet_->PostRelayout();
    return true;
}

void CSideToolBar::AddPages() {
    // Array order is tab order: mask 5 gives Parts at 0 and Blocks at 1.
    const std::pair<int, CSidePage*> pages[] = {{kParts, parts_}, {kModels, models_}, {kBlocks, blocks_}, {kSpace, space_}};
    for (const auto& [bit, page] : pages)
        if (mask_ & bit) {
            sheet_->AddPage(page, page->Title());
            page->Show();
        } else {
            page->Hide();
        }
}

bool CSideToolBar::IsPageShown(int bit) const {
    const std::pair<int, CSidePage*> pages[] = {{kParts, parts_}, {kModels, models_}, {kBlocks, blocks_}, {kSpace, space_}};
    for (const auto& [b, page] : pages)
        if (b == bit && sheet_) return sheet_->FindPage(page) != wxNOT_FOUND;
    return false;
}

void CSideToolBar::TogglePages(int bits) {
    if (!sheet_) return;
    // XOR flips the given bits: 15 with 2 gives 13, and 2 again gives 15. RemovePage, unlike
    // DeletePage, keeps the pane alive for AddPages.
    mask_ ^= bits;
    while (sheet_->GetPageCount() > 0) sheet_->RemovePage(0);
    AddPages();
    if (sheet_->GetPageCount() > 0) sheet_->SetSelection(0);
    sheet_->PostRelayout();
}

int CSideToolBar::SetWidth(int width) {
    const int old = width_;
    width_ = width;
    if (sheet_) sheet_->PostRelayout();
    return old;
}

void CSideToolBar::DestroyBar() {
    if (sheet_) {
        // This is a tab index among the shown pages, not a page bit.
        const int selected = sheet_->GetSelection();
        activePage_ = selected == wxNOT_FOUND ? 0 : selected;
    }
    // The closing trees no longer move the pages' current folders.
    if (models_) models_->ClearInitialised();
    if (blocks_) blocks_->ClearInitialised();
    Destroy();
}
