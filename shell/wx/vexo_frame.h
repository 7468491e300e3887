// The document window: an MDI child whose client stacks the design view
// and, while one is shown, the block pane (a title bar over a block view)
// or the graph pane (the scope's window). Row heights follow
// CRowSplitLayout.
#pragma once

#include <wx/mdi.h>

#include <memory>
#include <string>

#include "core/view_frame_link.h"
#include "shell/frame_layout.h"

class CMainFrame;
class CVexoDoc;
class CVexoView;
class CViewCanvas;
class CPart;
class CScopeWindow;

// Gives every design window's tab of `parent` as much of its title as an
// equal share of the document windows' notebook holds when it is
// `notebookWidth` pixels wide (its present width when below 0); a longer
// title ends with an ellipsis.
void FitDesignTabTitles(wxMDIParentFrame& parent, int notebookWidth = -1);

// One line of text, centred on a raised button face: the title of the
// block the block pane shows.
class CTitleBarView : public wxWindow {
public:
    explicit CTitleBarView(wxWindow* parent);
    // Stores the text and repaints when it differs; answers whether it did.
    bool SetTitle(const std::string& text);
    const std::string& GetTitle() const { return title_; }
    int TextHeight() const { return textHeight_; }
    int Repaints() const { return repaints_; }

private:
    void OnPaint(wxPaintEvent& event);
    std::string title_ = "Title Bar View";
    int textHeight_ = 22;
    int repaints_ = 0;
};

// The frame's pane splitter: the design view in row 0, the block pane or
// the graph pane in row 1 while shown; a bar between them that can be
// dragged then.
class CMultiSplitterWnd : public wxWindow {
public:
    explicit CMultiSplitterWnd(wxWindow* parent);
    CRowSplitLayout& Rows() { return rows_; }
    void SetPanes(wxWindow* top, wxWindow* bottom) {
        top_ = top;
        bottom_ = bottom;
    }
    void SetGraphPane(wxWindow* graph) { graph_ = graph; }
    // Places the panes by the rows.
    void ApplyLayout();

private:
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnPaint(wxPaintEvent& event);
    CRowSplitLayout rows_;
    wxWindow* top_ = nullptr;
    wxWindow* bottom_ = nullptr;
    wxWindow* graph_ = nullptr;
    bool sized_ = false;
    int dragOffset_ = -1;
};

class CVexoFrame : public wxMDIChildFrame, public ViewFrameLink {
public:
    CVexoFrame(CMainFrame* parent, CVexoDoc* document);
    ~CVexoFrame() override;

    CVexoView* GetDesignView() const { return designView_.get(); }
    CVexoView* GetBlockView() const { return blockView_.get(); }
    CViewCanvas* GetDesignCanvas() const { return designCanvas_; }
    CVexoDoc* GetDocument() const { return document_; }
    CTitleBarView* GetTitleBar() const { return titleBar_; }
    CMultiSplitterWnd* GetSplitter() const { return splitter_; }
    // The graph pane's window (the scope view): made with the frame and
    // hidden at once; the Graph command shows it.
    CScopeWindow* GetGraphPane() const { return graphPane_; }
    // Closes the graph row: the design view takes its height.
    void HideGraphPane() override;
    // Opens the graph row (in the block pane's place when that is shown).
    void ShowGraphPane() override;

    // The caption from the design's title and the document's.
    void UpdateCaption();
    // The block pane on (true) or off; the block view shows the design
    // view's current control block.
    void ToggleBlockPane(bool show) override;
    int ShowBlockContents(CPart* block, bool setTitle);
    void CloseBlockContents(CPart* block, bool resetTitle);
    void UpdateBlockTitle();
    // Before the frame closes: the design pauses, the panes are given back.
    void ReleasePanes();
    // Closes without asking (the document is saved or given up already):
    // the window goes, then its document.
    void CloseNow();
    // Shows this window's tab; its design view becomes the active view.
    void BringToFront();

    // --- ViewFrameLink ---
    void ShowBlock(CPart* block) override { ShowBlockContents(block, true); }
    void DropBlock(CPart* block) override { CloseBlockContents(block, true); }
    void RefreshBlockPane() override;
    bool IsBlockPaneShown() const override;
    bool IsGraphPaneShown() const override { return graphShown_; }
    void RefreshTitle() override { UpdateCaption(); }
    // The close comes once the current event is handled (the view that
    // asks may be inside one of its own handlers).
    bool PostClose() override;

private:
    void OnActivate(wxActivateEvent& event);
    void OnClose(wxCloseEvent& event);
    // The window is the one shown: its view becomes the active view.
    void TakeActivation();
    std::string BlockTitle(CPart* block) const;

    CMainFrame* main_;
    CVexoDoc* document_;
    // Set once the window closes: its tab is going, its title is not
    // changed any more.
    bool closing_ = false;
    CMultiSplitterWnd* splitter_ = nullptr;
    wxWindow* blockPane_ = nullptr;
    CTitleBarView* titleBar_ = nullptr;
    CViewCanvas* designCanvas_ = nullptr;
    CViewCanvas* blockCanvas_ = nullptr;
    CScopeWindow* graphPane_ = nullptr;
    bool graphShown_ = true;
    std::unique_ptr<CVexoView> designView_;
    std::unique_ptr<CVexoView> blockView_;
    bool released_ = false;
};
