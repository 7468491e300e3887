// What a print job knows about the page being printed, and the paper it
// prints on.
#pragma once

#include <string>

#include "platform/geometry.h"

// The paper of the page setup: its size in tenths of a millimetre and the
// resolution the pages are drawn at. Landscape swaps width and height.
struct PageSetup {
    int paperWidth = 2100;   // A4
    int paperHeight = 2970;
    bool landscape = false;
    int dotsPerInch = 300;
    // The page image's size in device pixels.
    CSize PagePixels() const;
};

// The page information the print loop hands to each hook.
class CPrintInfo {
public:
    bool preview = false;          // drawn for the print preview
    bool directPrinting = false;   // no print dialog
    bool continuePrinting = true;  // OnPrepareDC clears it after the last page
    int minPage = 1;
    int maxPage = 0xFFFF;  // 0xFFFF: not known before printing
    int curPage = 1;
    int numPreviewPages = 0;
    // The page's drawing area in logical units (set before OnPrint; the
    // page layout moves its top down past what it has drawn).
    CRect rectDraw;
    // The view's print rectangle while the job runs.
    void* userData = nullptr;
    std::string pageDesc;

    void SetMinPage(int page) { minPage = page; }
    void SetMaxPage(int page) { maxPage = page; }
    bool MaxPageKnown() const { return maxPage != 0xFFFF; }
};
