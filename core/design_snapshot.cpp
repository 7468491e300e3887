/*
 * Draws a design into a bitmap by borrowing the shared drawing context. The picture's area is
 * worked out from the parts' bounds; then a memory context becomes the current one, the design
 * refreshes itself into it, and the shared context is handed back. The finished image reaches the
 * caller only at the end, so a failed drawing leaves the caller's bitmap as it was.
 */
#include "core/design_snapshot.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "core/circuit.h"
#include "graphics/dc.h"
#include "graphics/drawing_context.h"
#include "graphics/primitives.h"
#include "platform/services.h"

namespace {

// Makes a memory context the drawing context's current (and text) context
// and gives the context back as it found it, whatever happens.
class SnapshotContext {
public:
    SnapshotContext(CDC* dc, bool text) : c_(GetDrawingContext()) {
        savedZoom_ = c_.zoomFlag;
        // The saved pointers start null, so each swap empties the context's slot and keeps its DC
        // for the destructor.
        std::swap(savedBlit_, c_.blitDC);
        std::swap(savedBuffer_, c_.bufferDC);
        c_.zoomFlag = 0;  // no thick lines: the picture is drawn at its own size
        c_.blitDC = std::make_unique<CDC>();
        c_.bufferDC = std::make_unique<CDC>();
        c_.currentDC = dc;
        c_.textDC = nullptr;
        if (text) {
            if (!c_.fontsCreated) InitDrawingFonts(nullptr, dc);
            SelectTextDC(dc);
        }
    }
    ~SnapshotContext() {
        // A part that failed inside a buffered drawing leaves no buffer.
        c_.bufferActive = false;
        c_.bufferBitmap.reset();
        c_.bufferSavedDC = nullptr;
        // These two go to null rather than to saved values, because drawing starts only after
        // IsDrawingContextFree has agreed.
        c_.currentDC = nullptr;
        c_.textDC = nullptr;
        c_.blitDC = std::move(savedBlit_);
        c_.bufferDC = std::move(savedBuffer_);
        c_.zoomFlag = savedZoom_;
    }
    SnapshotContext(const SnapshotContext&) = delete;
    SnapshotContext& operator=(const SnapshotContext&) = delete;

private:
    DrawingContext& c_;
    uint16_t savedZoom_ = 0;
    std::unique_ptr<CDC> savedBlit_;
    std::unique_ptr<CDC> savedBuffer_;
};

}  // namespace

CRect CircuitPictureArea(CCircuit* design, const CRect* pageArea) {
    if (!design) return CRect();
    CRect area;
    design->UnionBoundsExceptBlocks(area, false, nullptr, 0);
    if (pageArea && !area.IsRectEmpty()) {
        CRect page = *pageArea;
        page.OffsetRect(area.left, area.top);
        CRect cut;
        if (!cut.IntersectRect(page, area)) cut = CRect();
        area = cut;
    }
    // Tested before the margin is added, since growing an empty area by 8 would give a 16 by 16
    // picture of nothing. A page cut of (100,50)-(300,150) becomes (92,42)-(308,158).
    if (area.IsRectEmpty()) return CRect();
    area.InflateRect(kSnapshotMargin, kSnapshotMargin);
    return area;
}

void RenderCircuitAreaToBitmap(CBitmap& bitmap, CCircuit* design, const CRect& area, uint32_t drawState, bool text,
                               bool keepGreen) {
    if (!design || area.IsRectEmpty()) return;
    if (!IsDrawingContextFree()) throw CResourceException("the drawing context is in use");
    WaitCursorScope wait;

    CBitmap image;
    if (!image.Create(area.Width(), area.Height())) throw CResourceException("no bitmap for the design's picture");
    // The memory context's origin is the area's top-left corner, so the
    // parts draw at their own places and the design itself is not moved.
    CDC mem(&image);
    mem.SetWindowOrg(area.left, area.top);
    bool failed = false;
    std::string failure;
    {
        SnapshotContext context(&mem, text);
        mem.FillRect(area, GetDrawingContext().backgroundBrush);
        try {
            design->Refresh(drawState);
        } catch (const std::exception& e) {
            // Only noted here and raised below, once the inner block has given the shared context
            // back.
            failed = true;
            failure = e.what();
        }
    }
    if (failed) {
        const std::string why = "drawing the design failed: " + failure;
        throw CResourceException(why.c_str());
    }
    // The memory context was built on this image, so it lets go before the image is recoloured and
    // moved out.
    mem.SelectBitmap(nullptr);
    if (!keepGreen) RecolourBitmap(image, GetPaletteColour(0), GetPaletteColour(1));
    bitmap = std::move(image);
}

CRect RenderCircuitToBitmap(CRect& out, CBitmap& bitmap, CCircuit* design, uint32_t drawState, bool text,
                            bool keepGreen, const CRect* pageArea) {
    out = CRect();
    if (!design) return out;
    // Checked here as well, so a busy context raises even when the design has no area to draw.
    if (!IsDrawingContextFree()) throw CResourceException("the drawing context is in use");
    const CRect area = CircuitPictureArea(design, pageArea);
    if (area.IsRectEmpty()) return out;
    RenderCircuitAreaToBitmap(bitmap, design, area, drawState, text, keepGreen);
    out = area;
    return area;
}
