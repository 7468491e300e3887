/*
 * Turns the paper size into pixels and keeps one page image of that size, which StartPage whitens
 * and selects before a page is drawn.
 */
#include "graphics/printer_dc.h"

#include <algorithm>
#include <cmath>

CSize PageSetup::PagePixels() const {
    const int dpi = std::clamp(dotsPerInch, 1, 2400);
    // At 300 dots per inch A4 gives 2100 * 300 / 254 = 2480.3, rounded to 2480, by 3508.
    auto px = [&](int tenthsMm) { return static_cast<int>(std::lround(std::max(tenthsMm, 1) * dpi / 254.0)); };
    CSize size(px(paperWidth), px(paperHeight));
    if (landscape) std::swap(size.cx, size.cy);
    return size;
}

CPrinterDC::CPrinterDC(const PageSetup& setup) : setup_(setup) {
    SetPrinting(true);
    SetDotsPerInch(setup.dotsPerInch);
    // The paper's size, also before a page is started.
    SetDeviceSize(setup.PagePixels());
}

bool CPrinterDC::StartPage() {
    const CSize size = setup_.PagePixels();
    // The image is reused, so a finished page must be copied before the next starts.
    if (page_.Width() != size.cx || page_.Height() != size.cy) {
        if (!page_.Create(size.cx, size.cy)) {
            SelectBitmap(nullptr);
            return false;
        }
    }
    page_.Fill(kWhite);
    SelectBitmap(&page_);
    SelectClipRect(nullptr);
    SetMapMode(MM_TEXT);
    SetWindowOrg(0, 0);
    SetViewportOrg(0, 0);
    return true;
}
