/*
 * Works out the colour popup's cells, moves and geometry from plain values, with no state beyond
 * one constant table. Cells are plain ints: 0 and up index the table, negative values name the
 * text cells or none, so a cell has to be range-checked before it indexes the table. LayoutPopup
 * fills a PopupLayout, whose CellRect and CellAt then turn cells into rectangles and points into
 * cells; an area left empty there stands for a text cell that is not shown.
 */
#include "ui/colour_popup_rules.h"

const std::array<NamedColour, kPopupColourCount>& PopupColours() {
    static const std::array<NamedColour, kPopupColourCount> table{{
        {RGB(0, 0, 0), "Black"},
        {RGB(165, 42, 0), "Brown"},
        {RGB(0, 64, 64), "Dark Olive Green"},
        {RGB(0, 85, 0), "Dark Green"},
        {RGB(0, 0, 94), "Dark Teal"},
        {RGB(0, 0, 139), "Dark blue"},
        {RGB(75, 0, 130), "Indigo"},
        {RGB(40, 40, 40), "Dark grey"},
        {RGB(139, 0, 0), "Dark red"},
        {RGB(255, 104, 32), "Orange"},
        {RGB(139, 139, 0), "Dark yellow"},
        {RGB(0, 147, 0), "Green"},
        {RGB(56, 142, 142), "Teal"},
        {RGB(0, 0, 255), "Blue"},
        {RGB(123, 123, 192), "Blue-grey"},
        {RGB(102, 102, 102), "Grey - 40"},
        {RGB(255, 0, 0), "Red"},
        {RGB(255, 173, 91), "Light orange"},
        {RGB(50, 205, 50), "Lime"},
        {RGB(60, 179, 113), "Sea green"},
        {RGB(127, 255, 212), "Aqua"},
        {RGB(125, 158, 192), "Light blue"},
        {RGB(128, 0, 128), "Violet"},
        {RGB(127, 127, 127), "Grey - 50"},
        {RGB(255, 192, 203), "Pink"},
        {RGB(255, 215, 0), "Gold"},
        {RGB(255, 255, 0), "Yellow"},
        {RGB(0, 255, 0), "Bright green"},
        {RGB(64, 224, 208), "Turquoise"},
        {RGB(192, 255, 255), "Skyblue"},
        {RGB(72, 0, 72), "Plum"},
        {RGB(192, 192, 192), "Light grey"},
        {RGB(255, 228, 225), "Rose"},
        {RGB(210, 180, 140), "Tan"},
        {RGB(255, 255, 224), "Light yellow"},
        {RGB(152, 251, 152), "Pale green "},
        {RGB(175, 238, 238), "Pale turquoise"},
        {RGB(104, 131, 139), "Pale blue"},
        {RGB(230, 230, 250), "Lavender"},
        {RGB(255, 255, 255), "White"},
    }};
    return table;
}

int ChosenCellFor(COLORREF colour, PopupTexts texts) {
    // The automatic colour has a nonzero top byte, which RGB values lack, so without the default
    // cell it matches no table entry and ends at the custom cell or none.
    if (colour == kAutomaticColour && texts.defaultShown) return kDefaultCell;
    const auto& table = PopupColours();
    for (int i = 0; i < kPopupColourCount; ++i)
        if (table[static_cast<size_t>(i)].colour == colour) return i;
    return texts.customShown ? kCustomCell : kNoCell;
}

namespace {

constexpr int kLastColour = kPopupColourCount - 1;

// Where a move that runs off the start of the grid goes.
int BeforeFirst(PopupTexts t) {
    // The cells form a ring: default, 0 to 39, custom, with the text cells not shown left out.
    if (t.defaultShown) return kDefaultCell;
    return t.customShown ? kCustomCell : kLastColour;
}
// Where a move that runs off the end of the grid goes.
int AfterLast(PopupTexts t) {
    if (t.customShown) return kCustomCell;
    return t.defaultShown ? kDefaultCell : 0;
}

}  // namespace

// With both text cells shown, Right from 39 gives custom, then default, then 0. Down from 35 would
// be 43, past the table, so AfterLast gives custom; Up from 5 has no row above and gives default.
// kNoCell fails the range tests and moves as if it ran off the grid.
int MoveCell(int c, PopupKey key, PopupTexts t) {
    switch (key) {
        case PopupKey::Left:
            if (c == kDefaultCell) return t.customShown ? kCustomCell : kLastColour;
            if (c == kCustomCell) return kLastColour;
            if (c > 0 && c < kPopupColourCount) return c - 1;
            return BeforeFirst(t);
        case PopupKey::Up:
            if (c == kDefaultCell) return t.customShown ? kCustomCell : kLastColour;
            if (c == kCustomCell) return kLastColour;
            if (c >= kPopupColumns && c < kPopupColourCount) return c - kPopupColumns;
            return BeforeFirst(t);
        case PopupKey::Right:
            if (c == kDefaultCell) return 0;
            if (c == kCustomCell) return t.defaultShown ? kDefaultCell : 0;
            if (c >= 0 && c < kLastColour) return c + 1;
            return AfterLast(t);
        case PopupKey::Down:
            if (c == kDefaultCell) return 0;
            if (c == kCustomCell) return t.defaultShown ? kDefaultCell : 0;
            if (c >= 0 && c + kPopupColumns < kPopupColourCount) return c + kPopupColumns;
            return AfterLast(t);
    }
    return c;
}

COLORREF PreviewColourFor(int cell, COLORREF initial) {
    if (cell == kDefaultCell) return kAutomaticColour;
    if (cell >= 0 && cell < kPopupColourCount) return PopupColours()[static_cast<size_t>(cell)].colour;
    // Reached for kNoCell as well as the custom cell.
    return initial;
}

int PopupCellSize(int edge) {
    constexpr int kCell = 18;
    // An edge of 5 leaves 18 - 12 = 6 pixels and keeps 18; an edge of 6 would leave 4, so the cell
    // grows to 19, which leaves exactly 5.
    return kCell - 2 * (edge + 1) < 5 ? 2 * edge + 7 : kCell;
}

PopupLayout LayoutPopup(int margin, int cell, PopupTexts texts, CSize textExtent) {
    PopupLayout l;
    l.margin = margin;
    l.cell = cell;
    l.rows = kPopupColourCount / kPopupColumns + (kPopupColourCount % kPopupColumns ? 1 : 0);
    const int textWidth = textExtent.cx + 2 * margin;
    const int textBoxHeight = textExtent.cy + 4 * margin + 2;
    int w = 2 * margin + kPopupColumns * cell;
    // With margin 2, cell 18 and both texts 13 high, h starts at 94, the default area (height 25)
    // raises it to 123, and the custom area goes from 123 to 148 in a window 152 high.
    int h = l.rows * cell + 2 * margin;
    if (texts.defaultShown) {
        if (w < textWidth) w = textWidth;
        l.defaultArea = CRect(margin, margin, w - margin, margin + textBoxHeight + margin);
        h += 2 * margin + l.defaultArea.Height();
    }
    if (texts.customShown) {
        l.customArea = CRect(margin, h, w - margin, h + margin + textBoxHeight);
        h += 2 * margin + l.customArea.Height();
    }
    l.window = CSize(w, h);
    return l;
}

CRect PopupLayout::CellRect(int i) const {
    if (i == kDefaultCell) return defaultArea;
    if (i == kCustomCell) return customArea;
    if (i < 0 || i >= kPopupColourCount) return CRect();
    // Cell 10 is column 2 of row 1: with margin 2 and cell 18 its left is 38 and its top 20, moved
    // down when the default area is shown.
    const int left = (i % kPopupColumns) * cell + margin;
    int top = (i / kPopupColumns) * cell + margin;
    if (!defaultArea.IsRectEmpty()) top += defaultArea.Height() + margin;
    return CRect(left, top, left + cell, top + cell);
}

int PopupLayout::CellAt(CPoint p) const {
    p.x -= margin;
    p.y -= margin;
    if (!customArea.IsRectEmpty() && customArea.PtInRect(p)) return kCustomCell;
    if (!defaultArea.IsRectEmpty() && defaultArea.PtInRect(p)) return kDefaultCell;
    if (!defaultArea.IsRectEmpty()) p.y -= defaultArea.Height();
    // The grid index of the row and column; a point left of or above the
    // grid (the mouse over the button, while the popup holds it) is in no
    // cell.
    auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    // Rounding down matters for negative values: -1 / 18 truncates to 0, which would hit the first
    // cell, while floorDiv gives -1.
    const int row = floorDiv(p.y, cell);
    const int col = floorDiv(p.x, cell);
    if (row < 0 || col < 0 || col >= kPopupColumns) return kNoCell;
    const int index = row * kPopupColumns + col;
    return index < kPopupColourCount ? index : kNoCell;
}

CPoint PlacePopup(CPoint at, CSize size, const CRect& screen, int buttonTop) {
    CPoint p = at;
    // The right edge is handled first and the left edge last, so a popup wider than the screen
    // keeps its left side visible.
    if (p.x + size.cx > screen.right) p.x = screen.right - size.cx;
    if (p.x < screen.left) p.x = screen.left;
    if (p.y + size.cy > screen.bottom) p.y = buttonTop - size.cy;
    return p;
}
