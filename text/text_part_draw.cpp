// Drawing of text parts: a block is laid out by the rich-text layout into
// the current drawing context's device context, a plain string goes through
// the drawing layer's label text.
#include <cairo.h>

#include "graphics/drawing_context.h"
#include "graphics/primitives.h"
#include "text/rtf/rich_text_layout.h"
#include "text/text_part.h"

namespace {

// Printed rectangles wider or higher than these lose a unit on each side.
constexpr int kPrintShrinkWidth = 40;
constexpr int kPrintShrinkHeight = 32;

// A Cairo context on the device context's bitmap whose user space is the
// device context's logical space, clipped to its clip box. Null when the
// device context has nothing to draw on.
cairo_t* CreateLogicalCairo(CDC& dc) {
    CBitmap* bitmap = dc.GetBitmap();
    if (!bitmap || bitmap->IsNull()) return nullptr;
    cairo_t* cr = cairo_create(bitmap->Surface());
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return nullptr;
    }
    const CRect clip = dc.LPtoDP(dc.GetClipBox());
    cairo_rectangle(cr, clip.left, clip.top, clip.Width(), clip.Height());
    cairo_clip(cr);
    const double sx = dc.ScaleX(), sy = dc.ScaleY();
    const CPoint vp = dc.GetViewportOrg(), wo = dc.GetWindowOrg();
    cairo_matrix_t m;
    cairo_matrix_init(&m, sx, 0, 0, sy, vp.x - wo.x * sx, vp.y - wo.y * sy);
    cairo_set_matrix(cr, &m);
    return cr;
}

}  // namespace

void CText::RenderRtf(const std::string* text) {
    const std::string& s = text ? *text : rtf.GetText();
    const uint32_t colour = RichDefaultsFromCharFormat(charFormat).colour;
    DrawTextString(s, bounds, bounds.left + offset.x, bounds.top + offset.y, static_cast<uint32_t>(alignment), nullptr,
                   (flags & kTextNoSqueeze) ? 2u : 0u, colour, -1, 0);
}

void CText::Draw(uint32_t drawFlags) {
    const bool printing = GetDrawingContext().printing;
    // On screen the editor shows the text being edited.
    if (!printing && IsEditingText()) {
        DrawSelectionFrame(drawFlags);
        return;
    }
    const CRTFData& shown = GetDisplayRtf();
    if (shown.HasBlock()) DrawBlock(shown, drawFlags);
    else RenderRtf(&shown.GetText());
    DrawSelectionFrame(drawFlags);
}

void CText::DrawBlock(const CRTFData& block, uint32_t drawFlags) {
    DrawingContext& context = GetDrawingContext();
    if (charFormat.height == 0) charFormat.height = GetDefaultTextHeight();
    const RichTextDefaults defaults = RichDefaultsFromCharFormat(charFormat);
    const RichTextDocument doc = block.ToDocument(defaults);
    CDC* dc = context.currentDC;
    CRect rect = bounds;
    bool render = true;
    if (context.printing) {
        if (rect.Width() > kPrintShrinkWidth) {
            ++rect.left;
            --rect.right;
        }
        if (rect.Height() > kPrintShrinkHeight) {
            ++rect.top;
            --rect.bottom;
        }
    } else {
        if (background != kTextNoFill && !(flags & kTextNoBackground)) FillRectColour(bounds, background);
        else FillRectBrush(bounds, nullptr);
        rect.OffsetRect(1, 0);
        render = (drawFlags & kDrawRenderText) != 0;
    }
    cairo_t* cr = (render && dc) ? CreateLogicalCairo(*dc) : nullptr;
    const RichTextFit fit = LayoutRichText(cr, doc, rect, defaults, render && cr);
    if (cr) {
        cairo_surface_t* surface = cairo_get_target(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    if (!context.printing) lastFit = static_cast<int32_t>(fit.firstUnfittedChar);
}
