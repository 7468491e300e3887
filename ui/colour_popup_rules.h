// The rules of the colour popup without a toolkit: the table of the 40
// named colours in grid order, which cell an initial colour makes the
// chosen one, where the arrow keys move the highlighted cell, the popup's
// size and its place on the screen, the cell under a point and the colour
// a cell previews. The wx popup (ui/wx/colour_button.*) only applies them.
//
// Cells: 0 to 39 the colours, kDefaultCell the default-text cell (shown
// only with a default text), kCustomCell the "More colors..." cell (shown
// only with a custom text), kNoCell none.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/draw_types.h"
#include "platform/geometry.h"

// A colour button's colour when none is chosen (automatic).
constexpr COLORREF kAutomaticColour = 0xFF000000u;

struct NamedColour {
    COLORREF colour;
    const char* name;
};
constexpr int kPopupColourCount = 40;
constexpr int kPopupColumns = 8;
// The colours in grid order, eight to a row; the names are the tool tips.
const std::array<NamedColour, kPopupColourCount>& PopupColours();

constexpr int kNoCell = -1;
constexpr int kCustomCell = -2;
constexpr int kDefaultCell = -3;

// Which cells the popup shows besides the colours.
struct PopupTexts {
    bool defaultShown = false;
    bool customShown = false;
};

// The chosen cell of a popup opened on `colour`: the default cell for the
// automatic colour when it is shown; else the first table entry equal to
// the colour; else the custom cell when shown, else none.
int ChosenCellFor(COLORREF colour, PopupTexts texts);

// The cell the arrow key moves to from `current`.
enum class PopupKey { Left, Up, Right, Down };
int MoveCell(int current, PopupKey key, PopupTexts texts);

// The colour a newly highlighted cell previews: the initial colour for the
// custom cell, the automatic colour for the default cell, the cell's
// colour otherwise.
COLORREF PreviewColourFor(int cell, COLORREF initial);

// The cell size: 18, or 2 x edge + 7 when an edge of that width leaves
// fewer than 5 pixels inside a cell.
int PopupCellSize(int edge);

// The popup's layout for a margin (the system edge width), a cell size and
// the measured texts (their larger width and height; zero when both are
// empty). All rectangles are client coordinates of the popup.
struct PopupLayout {
    int margin = 2;
    int cell = 18;
    int rows = 5;
    CSize window;       // the whole popup
    CRect defaultArea;  // empty when not shown
    CRect customArea;   // empty when not shown
    // The rectangle of a colour cell, or the area of a text cell.
    CRect CellRect(int cell) const;
    // The cell under a client point: a text cell's area first, then the
    // grid; kNoCell outside every cell.
    int CellAt(CPoint client) const;
};
PopupLayout LayoutPopup(int margin, int cell, PopupTexts texts, CSize textExtent);

// Where a popup of `size` opened at `at` (below the button) goes so that
// it stays on the screen area `screen`: moved left or right into it, and
// above the button (its bottom on `buttonTop`) when its bottom would leave
// the area.
CPoint PlacePopup(CPoint at, CSize size, const CRect& screen, int buttonTop);
