/*
 * Streams page images into a PDF through a Cairo surface whose bytes go to the safe file writer.
 * The order is Open, AddPage for the pages, then Close, which alone commits the file; Abandon or
 * destruction drops it.
 */
#include "graphics/pdf_sink.h"

#include <cairo-pdf.h>
#include <cairo.h>

namespace {
// A failed write becomes a Cairo error that sticks to the surface, so AddPage and Close find it in
// the surface status.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<SafeFileWriter*>(closure)->Write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                      : CAIRO_STATUS_WRITE_ERROR;
}
}  // namespace

CPdfPageSink::~CPdfPageSink() { Abandon(); }

void CPdfPageSink::Abandon() {
    if (surface_) {
        // Finishing may still send bytes through WriteToFile, so the surface goes before the
        // writer is abandoned.
        cairo_surface_finish(surface_);
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
    }
    out_.Abandon();
}

bool CPdfPageSink::Open(const std::string& path, const PageSetup& setup) {
    Abandon();
    reason_.clear();
    setup_ = setup;
    const CSize px = setup.PagePixels();
    const double dpi = setup.dotsPerInch > 0 ? setup.dotsPerInch : 300;
    // PDF lengths are points, 72 to the inch: 2480 pixels at 300 dots per inch make 595.2 points.
    widthPt_ = px.cx * 72.0 / dpi;
    heightPt_ = px.cy * 72.0 / dpi;
    pages_ = 0;
    if (!out_.Open(path)) return false;
    cairo_surface_t* s = cairo_pdf_surface_create_for_stream(&WriteToFile, &out_, widthPt_, heightPt_);
    // Cairo reports failure through an error surface, not null, and that one must be destroyed
    // too.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        reason_ = cairo_status_to_string(cairo_surface_status(s));
        cairo_surface_destroy(s);
        out_.Abandon();
        return false;
    }
    surface_ = s;
    return true;
}

bool CPdfPageSink::AddPage(const CBitmap& page) {
    if (!surface_ || page.IsNull()) return false;
    cairo_t* cr = cairo_create(surface_);
    // The scale stretches the image to the paper whatever its pixel size.
    cairo_scale(cr, widthPt_ / page.Width(), heightPt_ / page.Height());
    cairo_set_source_surface(cr, page.Surface(), 0, 0);
    // Pixels stay pixels: no smoothing between the dots of the page.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_show_page(cr);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (ok) ++pages_;
    return ok;
}

bool CPdfPageSink::Close() {
    if (!surface_) return false;
    // Finishing writes the rest of the document, so the status is read after it and the commit
    // comes last.
    cairo_surface_finish(surface_);
    const cairo_status_t status = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    if (status == CAIRO_STATUS_SUCCESS && out_.Commit()) return true;
    if (status != CAIRO_STATUS_SUCCESS) reason_ = cairo_status_to_string(status);
    out_.Abandon();
    return false;
}
