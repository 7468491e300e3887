#include "graphics/pdf_sink.h"

#include <cairo-pdf.h>
#include <cairo.h>

CPdfPageSink::~CPdfPageSink() { Close(); }

bool CPdfPageSink::Open(const std::string& path, const PageSetup& setup) {
    Close();
    setup_ = setup;
    const CSize px = setup.PagePixels();
    const double dpi = setup.dotsPerInch > 0 ? setup.dotsPerInch : 300;
    widthPt_ = px.cx * 72.0 / dpi;
    heightPt_ = px.cy * 72.0 / dpi;
    pages_ = 0;
    cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), widthPt_, heightPt_);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    surface_ = s;
    return true;
}

bool CPdfPageSink::AddPage(const CBitmap& page) {
    if (!surface_ || page.IsNull()) return false;
    cairo_t* cr = cairo_create(surface_);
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
    cairo_surface_finish(surface_);
    const bool ok = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    return ok;
}
