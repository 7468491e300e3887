/*
 * Keeps one drawing context for the whole program and shares it between nested drawing scopes.
 * BeginDrawing counts a scope in, saves the outer scope's pointers and installs a device context;
 * EndDrawing undoes this, gives the window's context back and, at depth zero, drops the scratch
 * contexts. SuspendDrawing and ResumeDrawing set the current context aside in a single slot
 * between those two calls. SelectTextDC keeps the shared text metrics in step with the label font,
 * which InitDrawingFonts makes by trying heights until a sample text fits.
 */
#include "graphics/drawing_context.h"

#include <cstdio>
#include <new>

#include "graphics/primitives.h"

namespace {

DrawingContext& Ctx() {
    static DrawingContext context;
    return context;
}

// Gives back the window context held: the real one when buffered drawing
// has redirected currentDC.
void ReleaseWindowDC() {
    // The pointer may also sit in textDC, bufferSavedDC and the saved outer scopes. Every copy is
    // cleared, since EndDrawing may put an outer scope's pointers back and would otherwise revive
    // a context already released.
    DrawingContext& c = Ctx();
    CDC* held = c.currentDC;
    // While buffering, currentDC is the memory context owned here, which the window never handed
    // out; the window's own one waits in bufferSavedDC.
    if (c.bufferActive && held == c.bufferDC.get()) held = c.bufferSavedDC;
    if (held && c.window) c.window->ReleaseDC(held);
    if (held) {
        if (c.textDC == held) c.textDC = nullptr;
        if (c.bufferSavedDC == held) c.bufferSavedDC = nullptr;
        for (auto& o : c.outer) {
            if (o.currentDC == held) o.currentDC = nullptr;
            if (o.textDC == held) o.textDC = nullptr;
        }
    }
    c.currentDC = nullptr;
    c.releaseOnEnd = false;
}

// Safe to repeat: it makes only what is absent. The idle bitmap comes first because blitDC selects
// it, and it outlives blitDC, which Teardown drops and the next scope makes again.
void EnsureScratch(CDC* like) {
    (void)like;  // every context of this program has the same pixel format
    DrawingContext& c = Ctx();
    if (!c.blitIdleBitmap) {
        c.blitIdleBitmap = std::make_unique<CBitmap>();
        c.blitIdleBitmap->Create(4, 4);
    }
    if (!c.blitDC) {
        c.blitDC = std::make_unique<CDC>();
        c.blitDC->SelectBitmap(c.blitIdleBitmap.get());
    }
    if (!c.bufferDC) c.bufferDC = std::make_unique<CDC>();
}

// Releases nothing to a window, so a window's context has to be given back beforehand. Fonts,
// window and idle bitmap stay.
void Teardown() {
    DrawingContext& c = Ctx();
    c.blitDC.reset();
    c.currentDC = nullptr;
    c.textDC = nullptr;
    c.printing = false;
    c.bufferDC.reset();
    c.bufferBitmap.reset();
    c.bufferSavedDC = nullptr;
    c.bufferActive = false;
    c.outer.clear();
}

// A CDisplay whose constructor throws never runs its destructor, so the scope is counted out here
// before the throw.
[[noreturn]] void RaiseResource(const char* what) {
    // Leave no half-entered state behind.
    EndDrawing(true);
    throw CResourceException(what);
}

}  // namespace

void DrawingDiagnostic(const char* what) {
#ifndef NDEBUG
    std::fprintf(stderr, "drawing: %s\n", what);
#else
    (void)what;
#endif
}

DrawingContext& GetDrawingContext() { return Ctx(); }

void ResetDrawingContext() {
    DrawingContext& c = Ctx();
    // Both the current and the suspended context are returned while their windows are still known;
    // the rebuild below forgets them.
    if (c.window && c.releaseOnEnd) ReleaseWindowDC();
    if (c.savedWindow && c.savedReleaseOnEnd && c.savedDC) c.savedWindow->ReleaseDC(c.savedDC);
    // Keep the idle bitmap: it lives for the run.
    std::unique_ptr<CBitmap> idle = std::move(c.blitIdleBitmap);
    // Rebuilt in place, so references from GetDrawingContext keep pointing at the same object.
    c.~DrawingContext();
    new (&c) DrawingContext();
    c.blitIdleBitmap = std::move(idle);
}

// ---------------------------------------------------------------------------

CDisplay::CDisplay(CWnd* view) {
    // A null view gives a null context, and BeginDrawing then merely counts the scope. A view that
    // yields no context makes BeginDrawing throw.
    CDC* dc = GetPreparedWindowDC(view);
    BeginDrawing(dc, view, true);
}

CDisplay::CDisplay(CDC* dc, CWnd* window) { BeginDrawing(dc, window, window != nullptr); }

CDisplay::~CDisplay() { EndDrawing(false); }

void BeginDrawing(CDC* dc, CWnd* window, bool release) {
    DrawingContext& c = Ctx();
    c.depth += 1;
    // Pushed before any return or throw, so that each EndDrawing finds its entry to pop.
    c.outer.push_back({c.currentDC, c.textDC, c.window});
    if (dc) dc->SetBkColor(kWhite);
    if (!dc && !window) return;

    if (c.currentDC || c.textDC || c.window) {
        // Re-entry: the context is in use.
        if (c.window) {
            if (c.releaseOnEnd) ReleaseWindowDC();
            if (window) c.window = window;
            if (dc || release) c.currentDC = dc;
            SelectTextDC(dc);
        } else if (dc && window && release) {
            // The context keeps drawing on its own device context; the
            // window's is not used, so it goes straight back.
            window->ReleaseDC(dc);
        }
        c.releaseOnEnd = release;
        if (!c.currentDC) RaiseResource("no device context to draw on");
        return;
    }

    c.releaseOnEnd = release;
    if (!dc) RaiseResource("no device context to draw on");
    if (c.depth <= 1 || window) c.window = window;
    c.currentDC = dc;
    EnsureScratch(dc);
    SelectTextDC(dc);
    c.printing = dc->IsPrinting();
    // One bit on one plane gives 1, monochrome; 24 bits on one plane gives 24, colour.
    c.colourDisplay = dc->GetDeviceCaps(BITSPIXEL) * dc->GetDeviceCaps(PLANES) > 1;
    if (!c.fontsCreated && c.window) {
        InitDrawingFonts(nullptr, c.textDC);
        SelectTextDC(c.textDC);  // metrics of the label font just made
    }
}

bool EndDrawing(bool force) {
    DrawingContext& c = Ctx();
    if (c.depth <= 0) {
        // An unmatched leaving: refused so that the count never goes below
        // zero. A forced leaving still tears down what is left.
        if (force) Teardown();
        else DrawingDiagnostic("EndDrawing without BeginDrawing ignored");
        return false;
    }
    c.depth -= 1;
    DrawingContext::Outer outer{nullptr, nullptr, nullptr};
    // A forced end clears the whole stack while depth may still be above zero, so a later end can
    // find it empty and goes on with null pointers.
    if (!c.outer.empty()) {
        outer = c.outer.back();
        c.outer.pop_back();
    }
    // Skipped only when an outer scope remains, the context is not to be released and the end is
    // not forced.
    if (!(c.depth > 0 && !c.releaseOnEnd && !force)) {
        if (c.window) {
            ReleaseWindowDC();
            if (c.depth <= 0) c.window = nullptr;
        }
        if (force || c.depth <= 0) {
            Teardown();
            return true;
        }
    }
    // The outer scope goes on drawing, on its own window: an inner scope on
    // another view must not leave it drawing there.
    c.window = outer.window;
    if (c.window) {
        c.currentDC = GetPreparedWindowDC(c.window);
        SelectTextDC(c.currentDC);
        if (!c.currentDC && !c.savedDC) DrawingDiagnostic("the window gave no device context; drawing is off");
    } else if (!c.bufferActive) {
        // No window: the outer scope's own context comes back.
        c.currentDC = outer.currentDC;
        c.textDC = outer.textDC;
    }
    return true;
}

void SuspendDrawing() {
    DrawingContext& c = Ctx();
    // There is one slot: a second suspend before the resume changes nothing.
    if (c.savedDC) return;
    c.savedWindow = c.window;
    c.savedReleaseOnEnd = c.releaseOnEnd;
    c.savedDC = c.currentDC;
    c.currentDC = nullptr;
    c.textDC = nullptr;
}

void ResumeDrawing() {
    DrawingContext& c = Ctx();
    if (!c.savedDC) return;
    // A context obtained during the suspension goes back first, while c.window still names the
    // window it came from.
    if (c.currentDC && c.releaseOnEnd) ReleaseWindowDC();
    c.currentDC = c.savedDC;
    if (c.savedWindow) c.window = c.savedWindow;
    c.releaseOnEnd = c.savedReleaseOnEnd;
    SelectTextDC(c.currentDC);
    c.savedDC = nullptr;
    c.savedWindow = nullptr;
}

CDC* GetPreparedWindowDC(CWnd* window) {
    if (!window) return nullptr;
    DrawingContext& c = Ctx();
    // Releases the held context before asking for another. The new one is not stored here, so the
    // caller must install it as currentDC for it to be released later.
    if (c.window && c.releaseOnEnd) ReleaseWindowDC();
    CDC* dc = window->GetDC();
    c.releaseOnEnd = true;
    if (dc) window->OnPrepareDC(dc);
    return dc;
}

void SelectTextDC(CDC* dc) {
    DrawingContext& c = Ctx();
    c.textDC = dc;
    if (!dc) return;
    // The label font is selected just for measuring; the context gets its former font back.
    const CFont* old = dc->SelectFont(GetLabelFont());
    c.textMetrics = dc->GetTextMetrics();
    dc->SelectFont(old);
}

const CFont* GetLabelFont() {
    DrawingContext& c = Ctx();
    if (c.zoomFlag && c.zoomEffectsEnabled && c.zoomFont.IsCreated()) return &c.zoomFont;
    if (c.normalFont.IsCreated()) return &c.normalFont;
    return nullptr;
}

bool IsDrawingContextFree() {
    const DrawingContext& c = Ctx();
    // A suspended context still counts as in use.
    return !c.currentDC && !c.textDC && !c.savedDC;
}

bool IsPointVisibleInCurrentDC(int x, int y) {
    const DrawingContext& c = Ctx();
    return c.currentDC && c.currentDC->PtVisible(x, y);
}

bool IsDrawingForPrinter() { return Ctx().printing; }

const CPrintInfo* GetCurrentPrintInfo() { return Ctx().currentPrintInfo; }

// ---------------------------------------------------------------------------
// Fonts

int CreateFittingFont(CDC* dc, CFont& font, bool& created, std::string_view face, int width, int size, bool doubleSize) {
    if (width <= 0) width = 40;
    if (size <= 0) size = 14;
    CDC scratch;
    if (!dc) dc = &scratch;
    const int oldMode = dc->GetMapMode();
    const CSize oldWindowExt = dc->GetWindowExt(), oldViewportExt = dc->GetViewportExt();
    if (doubleSize) {
        dc->SetMapMode(MM_ISOTROPIC);
        dc->SetWindowExt(1, 1);
        dc->SetViewportExt(2, 2);
    }
    // A text exactly 40 wide fits a width of 40 on screen (40 < 41) but not on a printer (40 < 40
    // fails).
    const int limit = dc->IsPrinting() ? width : width + 1;
    const std::string_view name = face == kDefaultVexoFont ? std::string_view("Arial") : face;
    int h = size + 2;
    for (; h >= 7; --h) {
        if (created) font.DeleteObject();
        created = font.CreateFont(h, 400, false, false, false, name);
        if (!created) continue;
        const CFont* old = dc->SelectFont(&font);
        const CSize extent = dc->GetTextExtent("888gMV");
        // Deselected before the next round deletes the font.
        dc->SelectFont(old);
        if (extent.cx < limit && extent.cy < size) break;
    }
    if (doubleSize) {
        dc->SetMapMode(oldMode);
        // The other mapping modes fix their own extents, so only these two need them restored.
        if (oldMode == MM_ISOTROPIC || oldMode == MM_ANISOTROPIC) {
            dc->SetWindowExt(oldWindowExt.cx, oldWindowExt.cy);
            dc->SetViewportExt(oldViewportExt.cx, oldViewportExt.cy);
        }
    }
    // 6 means no height fitted: font then holds the last one created, if any. A size under 5
    // starts below 7 and tries nothing.
    return h < 7 ? 6 : h;
}

int CreatePrintFont(CDC* printerDC) {
    DrawingContext& c = Ctx();
    return CreateFittingFont(printerDC, c.printFont, c.printFontCreated, kDefaultVexoFont, 0, 0, false);
}

void InitDrawingFonts(CWnd* view, CDC* dc) {
    DrawingContext& c = Ctx();
    if (c.fontsCreated) return;
    CDC* own = nullptr;
    if (!dc && view) dc = own = view->GetDC();
    if (dc) {
        c.normalFontHeight = CreateFittingFont(dc, c.normalFont, c.fontsCreated, kDefaultVexoFont, 0, 0, false);
        c.screenPixelsPerInchY = dc->GetDeviceCaps(LOGPIXELSY);
        if (c.fontsCreated) {
            bool zoomCreated = false;
            CreateFittingFont(dc, c.zoomFont, zoomCreated, kDefaultVexoFont, 0, 0, true);
            // Stays true only if both fonts were made; otherwise a later call tries again.
            c.fontsCreated = zoomCreated;
        }
    }
    if (own) view->ReleaseDC(own);
}
