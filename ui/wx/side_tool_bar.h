// The side tool bar: a sheet of tab pages (Parts, Models, Blocks, Space)
// on the left edge of the main frame, shown while no part's properties
// are. The pages here are empty panes taking the side pane's calls; the
// library, folder trees and Space page fill them.
#pragma once

#include <wx/notebook.h>
#include <wx/panel.h>

#include <string>

#include "ui/wx/side_page.h"

class CCircuit;
class CDocumentView;

// The relayout request (1135) as a coalesced call after the current event.
class CSidePropertySheet : public wxNotebook {
public:
    explicit CSidePropertySheet(wxWindow* parent);
    // Lays the sheet out again in its tool bar, once per burst of requests.
    void PostRelayout();
    void OnRelayout();

private:
    bool relayoutPosted_ = false;
};

// The Parts page (ui/wx/parts_pane.h).
class CPartsPane;

// The Models and Blocks pages (ui/wx/books_pane.h, ui/wx/blocks_pane.h).
class CBooksPane;
class CBlocksPane;

// The Space page (ui/wx/space_pane.h).
class CSpacePane;

class CSideToolBar : public wxPanel {
public:
    static constexpr int kTemplate = 495;
    // Page bits.
    static constexpr int kParts = 1, kModels = 2, kBlocks = 4, kSpace = 8;

    CSideToolBar() = default;
    // Makes the window (template 495) and its pages.
    bool Create(wxWindow* parent);
    bool CreatePages();
    // Switches pages on or off: the pages of the mask come back in their
    // fixed order and the first becomes active.
    void TogglePages(int bits);
    // Answers the old width.
    int SetWidth(int width);
    int Width() const { return width_; }
    int PageMask() const { return mask_; }
    // Stores the active page, then destroys the sheet and the window.
    void DestroyBar();

    CSidePropertySheet* Sheet() const { return sheet_; }
    CPartsPane* Parts() const { return parts_; }
    CBooksPane* Models() const { return models_; }
    CBlocksPane* Blocks() const { return blocks_; }
    CSpacePane* Space() const { return space_; }
    bool IsPageShown(int bit) const;

private:
    void AddPages();

    int width_ = 0;
    CSidePropertySheet* sheet_ = nullptr;
    CPartsPane* parts_ = nullptr;
    CBooksPane* models_ = nullptr;
    CBlocksPane* blocks_ = nullptr;
    CSpacePane* space_ = nullptr;
    int mask_ = 15;
    int activePage_ = 0;
};
