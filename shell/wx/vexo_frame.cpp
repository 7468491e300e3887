#include "shell/wx/vexo_frame.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "app/document_list.h"
#include "app/vexo_doc.h"
#include "components/electronic/ctrl_block.h"
#include "core/circuit.h"
#include "core/context.h"
#include "platform/string_table.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/scope_window.h"
#include "shell/wx/view_canvas.h"
#include "ui/wx/wx_strings.h"

namespace {
constexpr int kIdsNoBlock = 59408;


// The classic button face and its edges (the desktop does not follow the
// theme, so that pictures stay the same everywhere).
const wxColour kFace(192, 192, 192);
const wxColour kLight(255, 255, 255);
const wxColour kDark(128, 128, 128);
}  // namespace

// --- Title bar ---

CTitleBarView::CTitleBarView(wxWindow* parent) : wxWindow(parent, wxID_ANY) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CTitleBarView::OnPaint, this);
}

bool CTitleBarView::SetTitle(const std::string& text) {
    if (text == title_) return false;
    title_ = text;
    ++repaints_;
    Refresh(true);
    return true;
}

void CTitleBarView::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(kFace));
    dc.Clear();
    const wxRect r(0, 0, size.x, std::min(size.y, textHeight_ + 2));
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_ANSI_VAR_FONT));
    dc.SetTextForeground(*wxBLACK);
    dc.DrawLabel(FromUtf8(title_), r, wxALIGN_CENTRE);
    dc.SetPen(wxPen(kLight));
    dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
    dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
    dc.SetPen(wxPen(kDark));
    dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
    dc.DrawLine(r.GetRight(), r.GetBottom(), r.GetLeft() - 1, r.GetBottom());
}

// The smallest size a pane with scroll bars is given.
constexpr int kMinPaneSize = 48;

// --- Splitter ---

CMultiSplitterWnd::CMultiSplitterWnd(wxWindow* parent) : wxWindow(parent, wxID_ANY) {
    SetBackgroundColour(kFace);
    Bind(wxEVT_SIZE, &CMultiSplitterWnd::OnSize, this);
    Bind(wxEVT_PAINT, &CMultiSplitterWnd::OnPaint, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION}) Bind(type, &CMultiSplitterWnd::OnMouse, this);
}

void CMultiSplitterWnd::ApplyLayout() {
    const wxSize size = GetClientSize();
    if (!top_) return;
    // A pane is never made smaller than its scroll bars need (the toolkit
    // complains of a bar sized below zero); the splitter clips the rest.
    const int width = std::max(size.x, kMinPaneSize);
    // Row 1 holds the block pane or the graph pane; the other is hidden.
    wxWindow* row1 = rows_.IsBlockPaneShown() ? bottom_ : rows_.IsGraphPaneShown() ? graph_ : nullptr;
    for (wxWindow* pane : {bottom_, graph_})
        if (pane && pane != row1) pane->Hide();
    top_->SetSize(0, 0, width, std::max(rows_.RowHeight(0), kMinPaneSize));
    if (row1) {
        const int gap = rows_.BarGap();
        row1->SetSize(0, rows_.RowHeight(0) + gap, width, std::max(rows_.RowHeight(1), kMinPaneSize));
        row1->Show();
    }
    Refresh(false);
}

void CMultiSplitterWnd::OnSize(wxSizeEvent& event) {
    const int height = GetClientSize().y;
    if (height > 0) {
        if (!sized_) {
            rows_.SetClientHeight(height);
            sized_ = true;
        } else {
            rows_.Resize(height);
        }
        ApplyLayout();
    }
    event.Skip();
}

void CMultiSplitterWnd::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (!rows_.IsDraggable()) return;
    // The bar: a raised face between the rows.
    const int y = rows_.RowHeight(0);
    const int w = GetClientSize().x;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kFace));
    dc.DrawRectangle(0, y, w, rows_.BarGap());
    dc.SetPen(wxPen(kLight));
    dc.DrawLine(0, y, w, y);
    dc.SetPen(wxPen(kDark));
    dc.DrawLine(0, y + rows_.BarGap() - 1, w, y + rows_.BarGap() - 1);
}

void CMultiSplitterWnd::OnMouse(wxMouseEvent& event) {
    if (!rows_.IsDraggable()) return;
    const int y = event.GetY();
    const int bar = rows_.RowHeight(0);
    if (event.LeftDown() && y >= bar && y < bar + rows_.BarGap()) {
        dragOffset_ = y - bar;
        CaptureMouse();
    } else if (event.Dragging() && dragOffset_ >= 0) {
        rows_.DragBar(y - dragOffset_);
        ApplyLayout();
    } else if (event.LeftUp() && dragOffset_ >= 0) {
        dragOffset_ = -1;
        if (HasCapture()) ReleaseMouse();
    }
    SetCursor(wxCursor(wxCURSOR_SIZENS));
}

// --- Frame ---

namespace {

// GTK and Pango reached by name (no headers for a few calls): the tab
// label of a design window's page in the frame's notebook, and its font.
extern "C" {
void* gtk_notebook_get_tab_label(void* notebook, void* child);
int gtk_notebook_page_num(void* notebook, void* child);
unsigned long gtk_label_get_type(void);
void gtk_label_set_ellipsize(void* label, int mode);
void gtk_label_set_width_chars(void* label, int chars);
void gtk_label_set_text(void* label, const char* text);
const char* gtk_label_get_text(void* label);
void gtk_widget_set_tooltip_text(void* widget, const char* text);
void* gtk_widget_get_pango_context(void* widget);
void* pango_context_get_metrics(void* context, const void* font, void* language);
const void* pango_context_get_font_description(void* context);
void* pango_context_get_language(void* context);
int pango_font_metrics_get_approximate_char_width(void* metrics);
int pango_font_metrics_get_approximate_digit_width(void* metrics);
void pango_font_metrics_unref(void* metrics);
}
constexpr int kPangoScale = 1024;
// GTK's own cut, should the letters of a title be wider than the font's
// average: from the middle, so that the end of what is shown (the modified
// mark) stays.
constexpr int kPangoEllipsizeMiddle = 2;
// A tab's frame and spacing around its title and the notebook's around
// its tabs, in pixels (the theme's come to about 40).
constexpr int kTabPadding = 56;

// A GObject's exact type: its first field is its class, whose first field
// is the type.
unsigned long TypeOf(void* instance) { return **static_cast<unsigned long**>(instance); }

// The width a label gives each character it is asked to keep, as GTK
// counts it: the wider of the font's average character and digit.
int LabelCharWidth(void* label) {
    void* context = gtk_widget_get_pango_context(label);
    if (!context) return 0;
    void* metrics = pango_context_get_metrics(context, pango_context_get_font_description(context),
                                              pango_context_get_language(context));
    if (!metrics) return 0;
    const int units = std::max(pango_font_metrics_get_approximate_char_width(metrics),
                               pango_font_metrics_get_approximate_digit_width(metrics));
    pango_font_metrics_unref(metrics);
    return (units + kPangoScale - 1) / kPangoScale;
}

}  // namespace

// A tab gets at least the minimum width of its label; so that GTK never
// sizes the tabs below zero, the label shows what its share of the notebook
// holds of the title (CutTabTitle: the modified mark always shows), its
// minimum is that share, and the whole title is its tool tip when cut.
void FitDesignTabTitles(wxMDIParentFrame& parent, int notebookWidth) {
    wxWindow* client = parent.GetClientWindow();
    if (!client || !client->GetHandle()) return;
    if (notebookWidth < 0) notebookWidth = client->GetClientSize().x;
    std::vector<wxMDIChildFrame*> children;
    // (A window on its way in or out can be without its page.)
    for (wxWindow* w : client->GetChildren())
        if (auto* child = dynamic_cast<wxMDIChildFrame*>(w); child && child->GetHandle() && !child->IsBeingDeleted() &&
                                                             gtk_notebook_page_num(client->GetHandle(), child->GetHandle()) >= 0)
            children.push_back(child);
    int charWidth = 0;  // every tab's label has the same font
    for (wxMDIChildFrame* child : children) {
        void* label = gtk_notebook_get_tab_label(client->GetHandle(), child->GetHandle());
        if (!label || TypeOf(label) != gtk_label_get_type()) continue;
        gtk_label_set_ellipsize(label, kPangoEllipsizeMiddle);
        if (charWidth == 0) charWidth = LabelCharWidth(label);
        const std::string caption = ToUtf8(child->GetTitle());
        const int chars = TabTitleChars(notebookWidth, static_cast<int>(children.size()), charWidth,
                                        static_cast<int>(child->GetTitle().length()), kTabPadding);
        gtk_label_set_width_chars(label, chars);
        auto* frame = dynamic_cast<CVexoFrame*>(child);
        const bool marked = frame && frame->GetDocument() && frame->GetDocument()->HasUnsavedChange();
        const std::string shown = CutTabTitle(caption, marked, chars);
        const char* now = gtk_label_get_text(label);
        if (!now || shown != now) gtk_label_set_text(label, shown.c_str());
        gtk_widget_set_tooltip_text(label, shown == caption ? nullptr : caption.c_str());
    }
}

CVexoFrame::CVexoFrame(CMainFrame* parent, CVexoDoc* document)
    : wxMDIChildFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                      wxDEFAULT_FRAME_STYLE | wxMAXIMIZE),
      main_(parent),
      document_(document) {
    splitter_ = new CMultiSplitterWnd(this);
    designCanvas_ = new CViewCanvas(splitter_, wxID_ANY);
    blockPane_ = new wxWindow(splitter_, wxID_ANY);
    titleBar_ = new CTitleBarView(blockPane_);
    blockCanvas_ = new CViewCanvas(blockPane_, wxID_ANY);
    blockPane_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        const wxSize s = blockPane_->GetClientSize();
        const int bar = titleBar_->TextHeight();
        titleBar_->SetSize(0, 0, s.x, bar);
        blockCanvas_->SetSize(0, bar, std::max(s.x, kMinPaneSize), std::max(s.y - bar, kMinPaneSize));
        event.Skip();
    });
    blockPane_->Hide();
    graphPane_ = new CScopeWindow(splitter_);
    splitter_->SetPanes(designCanvas_, blockPane_);
    splitter_->SetGraphPane(graphPane_);
    HideGraphPane();

    designView_ = std::make_unique<CVexoView>(designCanvas_);
    blockView_ = std::make_unique<CVexoView>(blockCanvas_);
    blockView_->SetOwner(designView_.get());
    // Both views name the graph pane; it answers for the design view.
    designView_->SetScopeLink(&graphPane_->Link());
    blockView_->SetScopeLink(&graphPane_->Link());
    graphPane_->onFocus = [this] {
        if (main_ && designView_) main_->OnFrameActivated(this);
    };
    graphPane_->onClick = [this] {
        if (designView_) designView_->ResetRunForScope(false);
    };
    graphPane_->Link().hitTest = [this](CPoint p) {
        if (!designCanvas_ || !graphPane_->IsShown()) return false;
        const wxPoint screen = designCanvas_->ClientToScreen(wxPoint(p.x, p.y));
        return graphPane_->GetScreenRect().Contains(screen);
    };
    designCanvas_->SetView(designView_.get());
    blockCanvas_->SetView(blockView_.get());
    for (CVexoView* view : {designView_.get(), blockView_.get()}) {
        view->SetFrameLink(this);
        view->SetDocument(document_);
        view->BindDesign();
        document_->AddView(view);
    }
    titleBar_->SetTitle(LoadStringResource(kIdsNoBlock));

    Bind(wxEVT_ACTIVATE, &CVexoFrame::OnActivate, this);
    Bind(wxEVT_CLOSE_WINDOW, &CVexoFrame::OnClose, this);
    UpdateCaption();
    Maximize(true);
    Show(true);
    // The view takes its size now: the page is centred in it.
    const wxSize s = designCanvas_->wxWindow::GetClientSize();
    designView_->OnSize(s.x, s.y);
    designView_->OnUpdate(0);
}

CVexoFrame::~CVexoFrame() {
    ReleasePanes();
    if (Ctx().frameLink == this) Ctx().frameLink = nullptr;
}

void CVexoFrame::UpdateCaption() {
    if (closing_ || IsBeingDeleted()) return;
    CCircuit* design = document_ ? document_->GetDesign() : nullptr;
    const std::string caption = ComposeFrameCaption(design ? design->GetTitle() : std::string(),
                                                    document_ ? document_->GetTitle() : std::string(), 0,
                                                    document_ && document_->HasUnsavedChange());
    const wxString text = FromUtf8(caption);
    if (GetTitle() == text) return;
    SetTitle(text);
    if (wxMDIParentFrame* parent = GetMDIParent()) FitDesignTabTitles(*parent);
}

std::string CVexoFrame::BlockTitle(CPart* block) const {
    if (!block || !block->IsKindOf(RUNTIME_CLASS(CCtrlBlock))) return LoadStringResource(kIdsNoBlock);
    auto* b = static_cast<CCtrlBlock*>(block);
    return FormatBlockTitle(b->GetNumberTag(), b->GetName());
}

void CVexoFrame::HideGraphPane() {
    if (!graphShown_) return;
    graphShown_ = false;
    graphPane_->Scope().SetShown(false);
    splitter_->Rows().HideGraphPane();
    graphPane_->Hide();
    splitter_->ApplyLayout();
    designCanvas_->Refresh(false);
}

void CVexoFrame::ShowGraphPane() {
    if (graphShown_ || released_) return;
    CScope& scope = graphPane_->Scope();
    scope.BeginLayout();
    if (IsBlockPaneShown()) blockView_->SetShownBlock(nullptr);
    splitter_->Rows().ShowGraphPane();
    graphShown_ = true;
    scope.SetShown(true);
    splitter_->ApplyLayout();
    scope.EndLayout();
    graphPane_->Invalidate();
    designCanvas_->Refresh(false);
}

bool CVexoFrame::PostClose() {
    if (closing_ || IsBeingDeleted()) return false;
    // Pending calls go with the frame, should it close first.
    CallAfter([this] { Close(); });
    return true;
}

bool CVexoFrame::IsBlockPaneShown() const { return splitter_->Rows().IsBlockPaneShown(); }

void CVexoFrame::ToggleBlockPane(bool show) {
    if (!blockView_) return;
    CRowSplitLayout& rows = splitter_->Rows();
    if (show == rows.IsBlockPaneShown() && !show) return;
    if (!show) {
        blockView_->SetShownBlock(nullptr);
        rows.HideBlockPane();
        splitter_->ApplyLayout();
        designCanvas_->Refresh(false);
        return;
    }
    if (rows.IsBlockPaneShown()) return;
    // The block pane takes the graph pane's row.
    if (graphShown_) {
        graphShown_ = false;
        graphPane_->Scope().SetShown(false);
    }
    CPart* block = designView_->GetCurrentCtrlBlock();
    blockView_->SetShownBlock(block);
    titleBar_->SetTitle(BlockTitle(block));
    rows.ShowBlockPane();
    splitter_->ApplyLayout();
    blockView_->RefreshRootLayout();
    blockCanvas_->Refresh(false);
}

int CVexoFrame::ShowBlockContents(CPart* block, bool setTitle) {
    if (!blockView_) return 0;
    if (IsBlockPaneShown()) {
        blockView_->SetShownBlock(block);
        if (setTitle) titleBar_->SetTitle(BlockTitle(block));
    }
    blockCanvas_->Refresh(true);
    return 1;
}

void CVexoFrame::CloseBlockContents(CPart* block, bool resetTitle) {
    if (!blockView_) return;
    if (blockView_->GetShownBlock() == block) blockView_->SetShownBlock(nullptr);
    if (resetTitle && !blockView_->GetShownBlock()) titleBar_->SetTitle(BlockTitle(nullptr));
}

void CVexoFrame::UpdateBlockTitle() {
    if (IsBlockPaneShown() && blockView_->GetShownBlock()) titleBar_->SetTitle(BlockTitle(blockView_->GetShownBlock()));
}

void CVexoFrame::RefreshBlockPane() {
    if (IsBlockPaneShown()) blockCanvas_->Refresh(false);
}

void CVexoFrame::ReleasePanes() {
    if (released_) return;
    released_ = true;
    if (Ctx().frameLink == this) Ctx().frameLink = nullptr;
    CVexoView* active = ViewCtx().activeView;
    if (designView_ && active && active->GetDesign()) active->GetDesign()->RunControl(CCircuit::kRunStop);
    // The views go before their windows: the windows stop reaching them.
    designCanvas_->KillTimer(kStepTimerId);
    blockCanvas_->KillTimer(kStepTimerId);
    designCanvas_->SetView(nullptr);
    blockCanvas_->SetView(nullptr);
    // The graph pane stops drawing and sampling, forgets the design and
    // leaves the splitter.
    if (graphPane_) {
        CScope& scope = graphPane_->Scope();
        scope.DisableGraph();
        scope.KillTimers();
        scope.Bind(nullptr);
        if (!IsBeingDeleted()) graphPane_->Reparent(this);
    }
    for (auto* view : {blockView_.get(), designView_.get()})
        if (view) view->SetScopeLink(nullptr);
    for (auto* view : {blockView_.get(), designView_.get()})
        if (view && document_) document_->RemoveView(view);
    if (main_) main_->ForgetFrame(this);
    blockView_.reset();
    designView_.reset();
}

void CVexoFrame::OnActivate(wxActivateEvent& event) {
    if (event.GetActive()) TakeActivation();
    event.Skip();
}

void CVexoFrame::TakeActivation() {
    if (!designView_) return;
    Ctx().frameLink = this;
    if (main_) main_->OnFrameActivated(this);
}

void CVexoFrame::BringToFront() {
    if (closing_ || !designView_) return;
    // The notebook shows the tab (it tells the window so, too).
    if (main_ && main_->GetActiveChild() != this) Activate();
    TakeActivation();
}

void CVexoFrame::OnClose(wxCloseEvent& event) {
    if (closing_) return;
    if (event.CanVeto() && document_ && !AskToSaveChanges(TheDocumentList(), {document_})) {
        event.Veto();
        return;
    }
    CloseNow();
}

void CVexoFrame::CloseNow() {
    if (closing_) return;
    closing_ = true;
    // The views leave the document and the main frame forgets the window;
    // then the window lets go of the document. The window goes before the
    // document: as its tab goes the notebook shows another, whose view
    // becomes active and lays out the tabs, and no tab may lead to a
    // document that is gone.
    ReleasePanes();
    CVexoDoc* document = std::exchange(document_, nullptr);
    CMainFrame* main = main_;
    // (Destroy can delete the frame at once.)
    Destroy();
    if (main) main->OnFrameClosed(document);
}
