// Printing a design: the print state the page layout reads, the print
// loop that calls the view's printing hooks page by page, the page
// drawing (the design as a picture, its texts sharp on top, a caption),
// and the sinks the pages go to.
#pragma once

#include <functional>
#include <string>

#include "graphics/bitmap.h"
#include "graphics/print_info.h"
#include "platform/geometry.h"
#include "platform/services.h"

class CCircuit;
class CDC;
class CVexoView;

// The process-wide print state of the job under way.
struct PrintState {
    CRect printRect;    // (0, 0, W, H): one page's area in logical units
    CSize printSize;    // (W, H)
    int pageOffset = 0;  // the vertical offset of the page being printed
    int pageOffsetX = 0;  // its offset across (a design in tiles)
    int scale = 16;      // sixteenths of the design's own size
    double scaleFactor = 1.0;
    // A design larger than a page at the smallest scale is printed whole
    // in tiles, page by page across and then down; 1 x 1 otherwise.
    int pagesAcross = 1;
    int pagesDown = 1;
    bool Tiled() const { return pagesAcross * pagesDown > 1; }
};
PrintState& ThePrintState();
void ResetPrintState();

// The margins the page keeps, in twips: 1100 across, 2880 down.
constexpr int kPrintMarginWidth = 1100;
constexpr int kPrintMarginHeight = 2880;
// The page text after the caption of a design at most 640 wide.
constexpr int kIdsPage = 107;
// The framework's preview page description.
constexpr int kIdsPreviewPageDesc = 61508;
// The status text while a preview page is laid out and drawn.
constexpr int kIdsPreviewDrawing = 63057;

// The busy sign while a page of the preview is laid out and drawn, which
// for a large design takes seconds: the wait cursor and the status text,
// both taken back at the end.
class PreviewBusyScope {
public:
    PreviewBusyScope();
    ~PreviewBusyScope();
    PreviewBusyScope(const PreviewBusyScope&) = delete;
    PreviewBusyScope& operator=(const PreviewBusyScope&) = delete;

private:
    WaitCursorScope wait_;
};

// One page of a design on a printer context: the picture of the page's
// area centred across the draw rectangle 90 units below its top, every
// text drawn again on the printer itself, the caption below the picture;
// the draw rectangle's top then moves down past it.
void PrintCircuitPage(CDC* dc, CPrintInfo* info, CCircuit* design, uint32_t drawState, const std::string& caption);

// Where the pages of a job go; false stops the job (a failed page).
using PageSink = std::function<bool(const CBitmap& page, int pageNumber)>;

// The print loop: preparation (false: nothing printed), begin, per page
// the context's preparation and the page's print (while the view asks for
// more pages, up to maxPages), the sink, then the end. Answers the pages
// printed, or -1 when a page failed.
int RunPrintJob(CVexoView& view, const PageSetup& setup, const PageSink& sink, bool preview = false,
                int maxPages = 1000);
// The number of pages a job prints (the page preparation alone).
int CountPrintPages(CVexoView& view, const PageSetup& setup);
// Draws one page of a job onto the printer context's page image (tests
// and the desktop's printout); a preview page under the busy sign.
bool RenderPrintPage(CVexoView& view, const PageSetup& setup, int pageNumber, bool preview, CBitmap& out);
// The whole job to a PDF file; answers the pages written, -1 on failure
// (with the reason in `reason` when given). A failed job leaves the old
// file as it was.
int PrintToPdf(CVexoView& view, const PageSetup& setup, const std::string& path, std::string* reason = nullptr);

// What runs the print loop and the preview on the desktop (the print
// dialog, the printer, the preview window). Without one, printing and the
// preview do nothing after their first steps.
class PrintHost {
public:
    virtual ~PrintHost() = default;
    virtual void Print(CVexoView& view) { (void)view; }
    // Opens the preview; answers false when it could not be opened.
    virtual bool Preview(CVexoView& view) {
        (void)view;
        return false;
    }
};
PrintHost* GetPrintHost();
PrintHost* SetPrintHost(PrintHost* host);
// Commands 57607 and 57609 as the view runs them.
void OnFilePrint(CVexoView& view);
void OnFilePrintPreview(CVexoView& view);
