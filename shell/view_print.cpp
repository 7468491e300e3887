// The design view's printing: the hooks of the print loop, the page of one
// view, the page drawing and the loop itself.
#include "shell/view_print.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "app/vexo_doc.h"
#include "components/electronic/ctrl_block.h"
#include "core/circuit.h"
#include "core/circuit_size_manager.h"
#include "core/design_snapshot.h"
#include "core/part.h"
#include "core/view_frame_link.h"
#include "graphics/dib.h"
#include "graphics/drawing_context.h"
#include "graphics/pdf_sink.h"
#include "graphics/printer_dc.h"
#include "platform/string_table.h"
#include "platform/tool_output.h"
#include "shell/frame_layout.h"
#include "shell/vexo_view.h"
#include "text/text_part.h"

namespace {

PrintState g_print;

// The selection flags of the parts kept for a block view's page.
constexpr uint32_t kPrintSelectFlags = 0x80080000u;
// Where a block's contents land on the page.
constexpr int kBlockPageOrigin = 50;

// The printer context as the drawing context's text context only: the
// primitives draw nothing, texts reach the printer. Gives the drawing
// context back as it found it.
class PrinterTextScope {
public:
    explicit PrinterTextScope(CDC* dc) : c_(GetDrawingContext()) {
        std::swap(savedBlit_, c_.blitDC);
        std::swap(savedBuffer_, c_.bufferDC);
        c_.blitDC = std::make_unique<CDC>();
        c_.bufferDC = std::make_unique<CDC>();
        c_.currentDC = nullptr;
        c_.printing = true;
        SelectTextDC(dc);
    }
    ~PrinterTextScope() {
        c_.bufferActive = false;
        c_.bufferBitmap.reset();
        c_.bufferSavedDC = nullptr;
        c_.currentDC = nullptr;
        c_.textDC = nullptr;
        c_.blitDC = std::move(savedBlit_);
        c_.bufferDC = std::move(savedBuffer_);
    }
    PrinterTextScope(const PrinterTextScope&) = delete;
    PrinterTextScope& operator=(const PrinterTextScope&) = delete;

private:
    DrawingContext& c_;
    std::unique_ptr<CDC> savedBlit_;
    std::unique_ptr<CDC> savedBuffer_;
};

// The union of the bounds of what a control block holds; its page's
// rectangle when it holds nothing.
CRect UnionContentBounds(CCtrlBlock* block) {
    CRect u;
    for (const auto& content : block->Contents()) {
        if (!content || !content->part) continue;
        if (u.IsRectEmpty()) u = content->part->bounds;
        else u.UnionRect(u, content->part->bounds);
    }
    return u.IsRectEmpty() ? block->GetContentRect() : u;
}

CCtrlBlock* AsCtrlBlock(CPart* part) {
    return part && part->IsKindOf(RUNTIME_CLASS(CCtrlBlock)) ? static_cast<CCtrlBlock*>(part) : nullptr;
}

// The block view of the view's document whose pane shows a block, or null.
CVexoView* ShownBlockView(CVexoView& view) {
    CVexoDoc* doc = view.GetDocument();
    if (!doc || !ActiveFrameLink().IsBlockPaneShown()) return nullptr;
    auto* blockView = dynamic_cast<CVexoView*>(doc->GetBlockView());
    return blockView && blockView->GetShownBlock() ? blockView : nullptr;
}

}  // namespace

PreviewBusyScope::PreviewBusyScope() { Ui().SetStatusText(LoadStringResource(kIdsPreviewDrawing)); }
PreviewBusyScope::~PreviewBusyScope() { Ui().SetStatusText(std::string()); }

PrintState& ThePrintState() { return g_print; }
void ResetPrintState() { g_print = PrintState(); }

// --- The page drawing ---

void PrintCircuitPage(CDC* dc, CPrintInfo* info, CCircuit* design, uint32_t drawState, const std::string& caption) {
    if (!dc || !info || !design) return;
    DrawingContext& c = GetDrawingContext();
    PrintState& ps = g_print;
    // The drawing context and the printer's origin are given back as found,
    // also when a part fails to draw.
    const CPoint oldOrg = dc->GetWindowOrg();
    struct Restore {
        DrawingContext& c;
        CDC* dc;
        CPoint org;
        ~Restore() {
            dc->SetWindowOrg(org.x, org.y);
            c.printing = false;
            c.currentPrintInfo = nullptr;
        }
    } restore{c, dc, oldOrg};
    c.currentPrintInfo = info;
    c.printing = true;
    c.colourDisplay = dc->GetDeviceCaps(BITSPIXEL) * dc->GetDeviceCaps(PLANES) > 1;

    CRect page = ps.printRect;
    if (info->curPage != 1) page.OffsetRect(ps.pageOffsetX, ps.pageOffset);
    const CRect area = CircuitPictureArea(design, &page);
    c.printing = true;

    const CRect draw = info->rectDraw;
    const int across = (draw.Width() - area.Width()) / 2;
    // The picture in bands across its whole width, each no larger than a
    // bitmap may be: a large design is a page like any other. Each band is
    // drawn one unit taller than it is, and the next band covers that.
    const int64_t bandPixels = CBitmap::kMaxPixels / 4;
    const int bandHeight =
        area.IsRectEmpty() ? 0
                           : static_cast<int>(std::clamp<int64_t>(bandPixels / area.Width(), 1, CBitmap::kMaxDimension));
    for (int top = area.top; top < area.bottom; top += bandHeight) {
        const CRect band(area.left, top, area.right, std::min(area.bottom, top + bandHeight));
        CBitmap picture;
        RenderCircuitAreaToBitmap(picture, design, band, drawState, false, false);
        c.printing = true;
        dc->SetWindowOrg(-across, -90 - draw.top - (top - area.top));
        if (!picture.IsNull()) DrawBitmapAsDib(dc, picture, nullptr);
    }

    // The texts again, sharp on the printer: the design's own coordinates
    // put where the picture shows them, clipped to the page's area.
    dc->SetWindowOrg(-across + area.left, -90 - draw.top + area.top);
    {
        PrinterTextScope text(dc);
        if (!area.IsRectEmpty()) {
            CRect bounds;
            design->UnionBoundsExceptBlocks(bounds, false, nullptr, 0);
            CRect pageInDesign = page;
            pageInDesign.OffsetRect(bounds.left, bounds.top);
            CRect clip;
            clip.IntersectRect(pageInDesign, area);
            const CRect device = dc->LPtoDP(clip);
            dc->SelectClipRect(&device);
            design->Refresh(drawState);
            dc->SelectClipRect(nullptr);
        }
        const CRect captionOwner = area.IsRectEmpty() ? CRect(0, 0, std::max(draw.Width(), 1), 0)
                                                      : CRect(area.left, area.top, area.right, area.bottom + 20);
        auto label = std::make_unique<CText>(caption, 2, captionOwner);
        label->SetCircuit(design);
        // The caption is text alone: it draws on the printer directly.
        c.currentDC = dc;
        label->Redraw(drawState);
        c.currentDC = nullptr;
    }
    info->rectDraw.top += area.Height() + 120;
}

// --- The view's hooks ---

bool CVexoView::OnPreparePrinting(CPrintInfo* info) {
    if (!info) return false;
    info->numPreviewPages = 1;
    if (info->maxPage < info->minPage) info->maxPage = info->minPage;
    info->pageDesc = LoadStringResource(kIdsPreviewPageDesc);
    return true;
}

void CVexoView::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
    (void)info;
    if (dc) CreatePrintFont(dc);
}

void CVexoView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
    if (!dc) return;
    if (!info) {
        OnPrepareDC(dc);
        return;
    }
    PrintState& ps = g_print;
    dc->SetViewportOrg(0, 0);
    dc->SetMapMode(MM_TWIPS);
    info->userData = &ps.printRect;
    if (!design_) {
        info->continuePrinting = info->curPage == 1;
        return;
    }
    const bool fits = design_->FitsDefaultWidth();
    const CSize windowExt = dc->GetWindowExt();
    const CSize viewportExt = dc->GetViewportExt();
    const CRect q = design_->GetContentRect(false);
    int w = q.Width() + 2;
    int h = q.Height() + 60;
    if (CVexoView* blockView = ShownBlockView(*this)) {
        if (CCtrlBlock* block = AsCtrlBlock(blockView->GetShownBlock())) {
            const CRect u = UnionContentBounds(block);
            h += u.Height() + 60;
            w = std::max(w, u.Width());
        }
    }
    const CPoint paper = dc->DPtoLP(CPoint(dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES)));
    const int usableW = paper.x - kPrintMarginWidth;
    const int usableH = std::abs(paper.y) - kPrintMarginHeight;
    dc->SetMapMode(MM_ANISOTROPIC);
    const int sx = w > 0 ? usableW / w : 0;
    const int sy = h > 0 ? usableH / h : 0;
    int scale = fits ? std::min(sx, 16) : (sx >= 16 && sy >= 16 ? 16 : std::min(sx, sy));
    // Below the smallest scale the design does not fit one page: it is
    // printed whole at that scale, in tiles across and down.
    const bool tiled = !fits && scale < 1;
    if (scale < 1) scale = 1;
    ps.scale = scale;
    ps.scaleFactor = scale / 16.0;
    dc->SetWindowExt(std::max(windowExt.cx / scale, 1), -std::max(windowExt.cy / scale, 1));
    dc->SetViewportExt(viewportExt.cx, viewportExt.cy);
    const int pageW = usableW / scale, pageH = usableH / scale;
    ps.printRect = CRect(0, 0, pageW, pageH);
    ps.printSize = CSize(pageW, pageH);
    ps.pagesAcross = ps.pagesDown = 1;
    ps.pageOffsetX = 0;
    if (tiled && pageW > 0 && pageH > 0) {
        // The tiles cover the design itself, not the room left around it.
        const int across = std::max(w - 2, 1), down = std::max(h - 60, 1);
        ps.pagesAcross = (across + pageW - 1) / pageW;
        ps.pagesDown = (down + pageH - 1) / pageH;
    }
    if (ps.Tiled()) {
        const int index = std::max(info->curPage, 1) - 1;
        ps.pageOffsetX = index % ps.pagesAcross * pageW;
        ps.pageOffset = index / ps.pagesAcross * pageH;
        info->continuePrinting = index < ps.pagesAcross * ps.pagesDown;
    } else if (info->curPage <= 1) {
        ps.pageOffset = 0;
        info->continuePrinting = true;
    } else if (fits && pageH > 0) {
        ps.pageOffset = (info->curPage - 1) * pageH;
        info->continuePrinting = h >= ps.pageOffset;
    } else {
        // A design wider than the default prints on one page; so does a
        // page with no usable height left, which would never reach the
        // end of the design.
        info->continuePrinting = false;
    }
}

void CVexoView::OnEndPrinting(CDC* dc, CPrintInfo* info) {
    (void)dc;
    (void)info;
}

void CVexoView::OnPrint(CDC* dc, CPrintInfo* info) {
    if (!design_ || !info) return;
    CCircuit* design = design_;
    if (!info->preview) design->RunControl(CCircuit::kRunStop);
    CVexoView* main = this;
    if (document_) {
        if (auto* v = dynamic_cast<CVexoView*>(document_->GetMainView())) main = v;
    }
    main->PrintViewPage(dc, info);
    if (CVexoView* blockView = ShownBlockView(*this)) blockView->PrintViewPage(dc, info);
    // The graph pane prints itself below what the page holds so far.
    if (ScopeLink* scope = main->GetScopeLink()) scope->Print(dc, info->rectDraw);
    if (!info->preview) design->RunControl(CCircuit::kRunStart);
}

std::string CVexoView::GetPrintCaption(int page) const {
    if (!design_) return std::string();
    std::string caption;
    if (blockFlag_) {
        if (CCtrlBlock* shown = AsCtrlBlock(shownBlock_)) caption = FormatBlockTitle(shown->GetNumberTag(), shown->GetName());
    } else {
        const std::string docTitle = document_ ? document_->GetTitle() : std::string();
        const std::string& title = design_->GetTitle();
        caption = title.empty() ? docTitle : "\"" + title + "\" " + docTitle;
    }
    // A print in tiles numbers its pages too, so that they can be laid
    // side by side.
    if (design_->FitsDefaultWidth() || g_print.Tiled()) caption += fmt::format("{}{}{}{}.", " : ", LoadStringResource(kIdsPage), ' ', page);
    return caption;
}

void CVexoView::PrintViewPage(CDC* dc, CPrintInfo* info) {
    if (!design_ || !dc || !info) return;
    CCtrlBlock* shown = blockFlag_ ? AsCtrlBlock(shownBlock_) : nullptr;
    const std::string caption = GetPrintCaption(info->curPage);
    CreatePrintFont(dc);
    if (ClientSize().cy <= 4) return;
    std::unique_ptr<CCircuit> clone = CopyDesignThroughArchive(design_);
    if (!clone) return;
    if (blockFlag_) {
        if (!shown) return;
        const CRect shownRect = design_->GetSizeManager().GetBlockRect(shown);
        CCtrlBlock* block = nullptr;
        for (CPartIterator it(clone.get()); CPart* p = it.Next();) {
            CCtrlBlock* b = AsCtrlBlock(p);
            if (b && clone->GetSizeManager().GetBlockRect(b) == shownRect) {
                block = b;
                break;
            }
        }
        if (!block) return;
        const CRect content = block->GetContentRect();
        const uint32_t flags = clone->GetFlags() | kPrintSelectFlags;
        clone->Deselect(flags);
        clone->SelectIfInRect(content, flags, 1);
        clone->DeleteUnselected(0);
        clone->Offset(CSize(kBlockPageOrigin - content.left, kBlockPageOrigin - content.top));
        clone->Deselect(clone->GetFlags() | kDrawNoRedraw);
    }
    PrintCircuitPage(dc, info, clone.get(), design_->GetFlags(), caption);
}

void CVexoView::OnEndPrintPreview() {
    if (design_) design_->RunControl(CCircuit::kRunStart);
    TheMainFrame().HideSidePaneForPreview(0);
}

void CVexoView::BeforePrint(bool preview) {
    if (preview) TheMainFrame().HideSidePaneForPreview(1);
    if (design_) design_->RunControl(CCircuit::kRunStop);
    DeselectAll(false, true);
}

// --- The loop ---

namespace {

// One page through the hooks; false when the view asks for no such page.
bool DrawPage(CVexoView& view, CPrinterDC& dc, CPrintInfo& info, int page) {
    info.curPage = page;
    if (!dc.StartPage()) return false;
    view.OnPrepareDC(&dc, &info);
    if (!info.continuePrinting) return false;
    info.rectDraw = dc.DPtoLP(CRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)));
    RaiseTestFault("print-page");
    view.OnPrint(&dc, &info);
    return true;
}

}  // namespace

int RunPrintJob(CVexoView& view, const PageSetup& setup, const PageSink& sink, bool preview, int maxPages) {
    CPrintInfo info;
    info.preview = preview;
    if (!view.OnPreparePrinting(&info)) return 0;
    CPrinterDC dc(setup);
    view.OnBeginPrinting(&dc, &info);
    int printed = 0;
    const int last = std::min(info.maxPage, info.minPage + std::max(maxPages, 1) - 1);
    for (int page = info.minPage; page <= last; ++page) {
        if (!DrawPage(view, dc, info, page)) break;
        if (sink && !sink(dc.PageImage(), page)) {
            printed = -1;
            break;
        }
        ++printed;
    }
    view.OnEndPrinting(&dc, &info);
    return printed;
}

int CountPrintPages(CVexoView& view, const PageSetup& setup) {
    CPrintInfo info;
    if (!view.OnPreparePrinting(&info)) return 0;
    CPrinterDC dc(setup);
    int pages = 0;
    for (int page = info.minPage; page <= info.maxPage && pages < 1000; ++page) {
        info.curPage = page;
        view.OnPrepareDC(&dc, &info);
        if (!info.continuePrinting) break;
        ++pages;
    }
    return pages;
}

bool RenderPrintPage(CVexoView& view, const PageSetup& setup, int pageNumber, bool preview, CBitmap& out) {
    std::optional<PreviewBusyScope> busy;
    if (preview) busy.emplace();
    CPrintInfo info;
    info.preview = preview;
    if (!view.OnPreparePrinting(&info)) return false;
    CPrinterDC dc(setup);
    view.OnBeginPrinting(&dc, &info);
    bool drawn = true;
    // The page's state depends only on its number: earlier pages need not
    // be drawn first.
    if (!DrawPage(view, dc, info, pageNumber)) drawn = false;
    view.OnEndPrinting(&dc, &info);
    if (drawn) out = dc.PageImage().Clone();
    return drawn;
}

int PrintToPdf(CVexoView& view, const PageSetup& setup, const std::string& path, std::string* reason) {
    CPdfPageSink pdf;
    int pages = -1;
    if (pdf.Open(path, setup)) {
        pages = RunPrintJob(view, setup, [&](const CBitmap& page, int) { return pdf.AddPage(page); });
        // A job that failed part of the way leaves the old file as it was.
        if (pages < 0) pdf.Abandon();
        else if (!pdf.Close()) pages = -1;
    }
    if (pages < 0 && reason) *reason = pdf.Reason().empty() ? "a page could not be printed" : pdf.Reason();
    return pages;
}

// --- The commands ---

namespace {
PrintHost* g_printHost = nullptr;
}

PrintHost* GetPrintHost() { return g_printHost; }
PrintHost* SetPrintHost(PrintHost* host) { return std::exchange(g_printHost, host); }

void OnFilePrint(CVexoView& view) {
    view.BeforePrint(false);
    if (g_printHost) g_printHost->Print(view);
}

void OnFilePrintPreview(CVexoView& view) {
    view.BeforePrint(true);
    // A preview that does not open ends at once: the run and the side
    // pane come back.
    if (!g_printHost || !g_printHost->Preview(view)) view.OnEndPrintPreview();
}
