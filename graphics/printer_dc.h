// A printer's device context: it draws one page at a time on a white
// page image of the paper's size at the setup's resolution, with the
// printing flag set.
#pragma once

#include "graphics/bitmap.h"
#include "graphics/dc.h"
#include "graphics/print_info.h"

class CPrinterDC : public CDC {
public:
    explicit CPrinterDC(const PageSetup& setup);
    // Starts a page: a white image, the mapping and clip as a fresh
    // context has them. False when the image cannot be made.
    bool StartPage();
    const CBitmap& PageImage() const { return page_; }
    CBitmap& PageImage() { return page_; }
    const PageSetup& Setup() const { return setup_; }

private:
    PageSetup setup_;
    CBitmap page_;
};
