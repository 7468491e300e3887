// The process-wide drawing context and its scope object.
//
// Parts never receive a device context: a handler that draws builds a
// CDisplay, which enters the drawing context for its window (or device
// context) and leaves it when the scope ends. The primitives (primitives.h)
// then draw on whatever the context currently holds and do nothing when it
// holds nothing. The context holds one device context at a time: an inner
// scope that brings its own releases the outer scope's window context, and
// when the inner scope ends the outer one gets a freshly prepared context of
// its window.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/dc.h"
#include "graphics/font.h"
#include "graphics/window.h"
#include "platform/archive.h"

class CPrintInfo;

// Raised when a surface or context cannot be had (a bitmap too large, a
// window without a surface). Drawing code lets it pass to the handler.
class CResourceException : public std::runtime_error {
public:
    explicit CResourceException(const char* what) : std::runtime_error(what) {}
};

// The face name that stands for the program's label font.
constexpr const char* kDefaultVexoFont = "Default Vexo Font";

struct DrawingContext {
    CDC* currentDC = nullptr;  // what the primitives draw on
    CDC* textDC = nullptr;     // what text is measured and drawn on
    CWnd* window = nullptr;    // the window whose context is held
    int depth = 0;             // enterings minus leavings
    bool releaseOnEnd = false; // currentDC came from window->GetDC()

    CDC* savedDC = nullptr;  // put aside by SuspendDrawing
    CWnd* savedWindow = nullptr;
    bool savedReleaseOnEnd = false;

    bool printing = false;
    bool colourDisplay = true;
    // 1 while the view draws on screen at double size; also used as a count
    // of device pixels by the thick-line drawing.
    uint16_t zoomFlag = 0;
    bool zoomEffectsEnabled = true;

    // Scratch surfaces, alive while the context is entered.
    std::unique_ptr<CDC> blitDC;
    std::unique_ptr<CBitmap> blitIdleBitmap;  // 4 x 4, kept for the run
    std::unique_ptr<CDC> bufferDC;
    std::unique_ptr<CBitmap> bufferBitmap;
    CDC* bufferSavedDC = nullptr;
    bool bufferActive = false;

    CBrush backgroundBrush = CBrush::MakeSolid(kWhite);

    CFont normalFont, zoomFont, printFont;
    bool fontsCreated = false;
    bool printFontCreated = false;
    int normalFontHeight = 0;
    int screenPixelsPerInchY = kDotsPerInch;
    CTextMetrics textMetrics;

    const CPrintInfo* currentPrintInfo = nullptr;

    // What each entering found: when the scope ends, the outer scope goes
    // on with its own window (or, without one, its own contexts).
    struct Outer {
        CDC* currentDC;
        CDC* textDC;
        CWnd* window;
    };
    std::vector<Outer> outer;
};

DrawingContext& GetDrawingContext();
// Gives back every context held and returns the drawing state to its
// start (tests).
void ResetDrawingContext();

// The scope of one drawing.
class CDisplay : public CObject {
public:
    // Draws on the view's window: gets a prepared context of it.
    explicit CDisplay(CWnd* view);
    // Draws on the context; with a window, the context is given back to it
    // when the drawing ends.
    CDisplay(CDC* dc, CWnd* window);
    ~CDisplay() override;
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;
};

// Enters the context (raises CResourceException, leaving the context as it
// was, when no device context can be had).
void BeginDrawing(CDC* dc, CWnd* window, bool release);
// Leaves the context once; force tears it down whatever the depth. Answers
// false, changing nothing, for a leaving without an entering. Never raises:
// it runs at the end of scopes.
bool EndDrawing(bool force);
void SuspendDrawing();
void ResumeDrawing();
// A context of the window after the window prepared it, or null.
CDC* GetPreparedWindowDC(CWnd* window);
void SelectTextDC(CDC* dc);

bool IsDrawingContextFree();
bool IsPointVisibleInCurrentDC(int x, int y);
inline bool IsPointVisibleInCurrentDC(CPoint p) { return IsPointVisibleInCurrentDC(p.x, p.y); }
bool IsDrawingForPrinter();
const CPrintInfo* GetCurrentPrintInfo();

// A misuse of the context that is refused (nested or unmatched calls):
// reported on standard error in debug builds, silent otherwise.
void DrawingDiagnostic(const char* what);

// --- Fonts ---
// Creates the label fonts once, measured on the context or on the view's.
void InitDrawingFonts(CWnd* view, CDC* dc);
// The largest font of the face, from size + 2 down to 7, whose sample
// "888gMV" is narrower than the width limit (width + 1 on screen) and lower
// than size; width <= 0 means 40, size <= 0 means 14. With doubleSize the
// sample is measured at double scale. Answers the height, 6 when none fits
// (the font of height 7 is kept then).
int CreateFittingFont(CDC* dc, CFont& font, bool& created, std::string_view face, int width, int size, bool doubleSize);
int CreatePrintFont(CDC* printerDC);
// The label font of text drawing (zoomed or normal), or null before the
// fonts exist.
const CFont* GetLabelFont();
