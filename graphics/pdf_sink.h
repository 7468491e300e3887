// Page images written as the pages of a PDF file (Cairo's PDF surface):
// each page is the paper's size, and the image fills it. The file goes out
// through the safe writer: it takes the place of the old one only when
// closed whole.
#pragma once

#include <string>

#include "graphics/bitmap.h"
#include "graphics/print_info.h"
#include "platform/file_io.h"

typedef struct _cairo_surface cairo_surface_t;

class CPdfPageSink {
public:
    CPdfPageSink() = default;
    ~CPdfPageSink();
    CPdfPageSink(const CPdfPageSink&) = delete;
    CPdfPageSink& operator=(const CPdfPageSink&) = delete;

    // Starts the file; false when it cannot be written.
    bool Open(const std::string& path, const PageSetup& setup);
    // Adds a page drawn at the setup's resolution; false when the file is
    // not open or the page cannot be added.
    bool AddPage(const CBitmap& page);
    // Finishes the file; false when writing it failed at any point.
    bool Close();
    // Drops an unfinished file; the old one, if any, stays. Destroying a
    // sink that was not closed does the same.
    void Abandon();
    int PageCount() const { return pages_; }
    // Why the file could not be written (the system's error text).
    const std::string& Reason() const { return out_.Failed() ? out_.Reason() : reason_; }

private:
    cairo_surface_t* surface_ = nullptr;
    SafeFileWriter out_;
    std::string reason_;
    PageSetup setup_;
    double widthPt_ = 0;
    double heightPt_ = 0;
    int pages_ = 0;
};
