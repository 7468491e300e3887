// The colour popup's cell logic without a window: the chosen cell, the
// arrow keys, the previewed colours, the sizes and the place on screen.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ui/colour_popup_rules.h"

namespace {

constexpr PopupTexts kCustomOnly{false, true};
constexpr PopupTexts kBoth{true, true};
constexpr PopupTexts kNone{false, false};

TEST(ColourPopupRules, TheTableHoldsFortyDistinctNamedColoursInGridOrder) {
    const auto& t = PopupColours();
    std::set<COLORREF> colours;
    for (const auto& c : t) {
        colours.insert(c.colour);
        EXPECT_NE(std::string(c.name), "");
    }
    EXPECT_EQ(colours.size(), 40u);
    // Corners and a few cells of the grid.
    EXPECT_EQ(t[0].colour, RGB(0, 0, 0));
    EXPECT_EQ(t[7].colour, RGB(40, 40, 40));
    EXPECT_EQ(std::string(t[9].name), "Orange");
    EXPECT_EQ(t[16].colour, RGB(255, 0, 0));
    EXPECT_EQ(std::string(t[35].name), "Pale green ");
    EXPECT_EQ(t[39].colour, RGB(255, 255, 255));
}

TEST(ColourPopupRules, TheChosenCellOfAnInitialColour) {
    struct Case {
        COLORREF colour;
        PopupTexts texts;
        int cell;
    } cases[] = {
        {RGB(255, 0, 0), kCustomOnly, 16},
        {RGB(255, 255, 255), kCustomOnly, 39},
        // Not in the table: "More colors..." is the chosen cell.
        {RGB(1, 2, 3), kCustomOnly, kCustomCell},
        {RGB(1, 2, 3), kNone, kNoCell},
        // The automatic colour chooses the default cell only where it shows.
        {kAutomaticColour, kBoth, kDefaultCell},
        {kAutomaticColour, kCustomOnly, kCustomCell},
    };
    for (const Case& c : cases) EXPECT_EQ(ChosenCellFor(c.colour, c.texts), c.cell) << std::hex << c.colour;
}

TEST(ColourPopupRules, ArrowKeysWalkTheGridAndTheTextCells) {
    using K = PopupKey;
    struct Case {
        int from;
        K key;
        PopupTexts texts;
        int to;
    } cases[] = {
        {9, K::Left, kCustomOnly, 8},
        {8, K::Left, kCustomOnly, 7},  // to the last cell of the row above
        {0, K::Left, kCustomOnly, kCustomCell},
        {0, K::Left, kBoth, kDefaultCell},
        {0, K::Left, kNone, 39},
        {kDefaultCell, K::Left, kBoth, kCustomCell},
        {kCustomCell, K::Left, kCustomOnly, 39},
        {12, K::Up, kCustomOnly, 4},
        {3, K::Up, kCustomOnly, kCustomCell},
        {3, K::Up, kBoth, kDefaultCell},
        {3, K::Up, kNone, 39},
        {kCustomCell, K::Up, kCustomOnly, 39},
        {7, K::Right, kCustomOnly, 8},
        {39, K::Right, kCustomOnly, kCustomCell},
        {39, K::Right, kNone, 0},
        {kCustomCell, K::Right, kCustomOnly, 0},
        {kCustomCell, K::Right, kBoth, kDefaultCell},
        {kDefaultCell, K::Right, kBoth, 0},
        {4, K::Down, kCustomOnly, 12},
        {33, K::Down, kCustomOnly, kCustomCell},
        {33, K::Down, PopupTexts{true, false}, kDefaultCell},
        {33, K::Down, kNone, 0},
        {kCustomCell, K::Down, kCustomOnly, 0},
        // Nothing highlighted yet.
        {kNoCell, K::Down, kCustomOnly, kCustomCell},
        {kNoCell, K::Left, kNone, 39},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoveCell(c.from, c.key, c.texts), c.to) << "from " << c.from << " key " << static_cast<int>(c.key);
}

TEST(ColourPopupRules, HoveringTheCustomCellPreviewsTheInitialColour) {
    const COLORREF initial = RGB(1, 2, 3);
    EXPECT_EQ(PreviewColourFor(kCustomCell, initial), initial);
    EXPECT_EQ(PreviewColourFor(kDefaultCell, initial), kAutomaticColour);
    EXPECT_EQ(PreviewColourFor(13, initial), RGB(0, 0, 255));
}

TEST(ColourPopupRules, SizesCellsAndPointsOfThePopup) {
    EXPECT_EQ(PopupCellSize(2), 18);
    EXPECT_EQ(PopupCellSize(6), 19);  // 18 would leave 4 pixels inside

    // The system's edge of 2 and a text 70 x 15.
    const PopupLayout l = LayoutPopup(2, 18, kCustomOnly, CSize(70, 15));
    EXPECT_EQ(l.rows, 5);
    EXPECT_TRUE(l.defaultArea.IsRectEmpty());
    // Grid 148 x 94; the text box is 15 + 8 + 2 high, its area 2 more.
    EXPECT_EQ(l.customArea, CRect(2, 94, 146, 121));
    EXPECT_EQ(l.window, CSize(148, 125));
    EXPECT_EQ(l.CellRect(0), CRect(2, 2, 20, 20));
    EXPECT_EQ(l.CellRect(39), CRect(128, 74, 146, 92));
    EXPECT_EQ(l.CellRect(kCustomCell), l.customArea);

    struct Hit {
        CPoint p;
        int cell;
    } hits[] = {
        {{11, 11}, 0},  {{139, 11}, 7},           {{11, 29}, 8},         {{139, 85}, 39},
        {{70, 110}, kCustomCell}, {{160, 20}, kNoCell}, {{-60, 20}, kNoCell},
        // Just above or left of the grid: the button, not the first row.
        {{30, -11}, kNoCell},     {{1, 11}, kNoCell},
    };
    for (const Hit& h : hits) EXPECT_EQ(l.CellAt(h.p), h.cell) << h.p.x << "," << h.p.y;

    // A default text widens the popup and pushes the grid down.
    const PopupLayout d = LayoutPopup(2, 18, kBoth, CSize(200, 15));
    EXPECT_EQ(d.window.cx, 204);
    EXPECT_EQ(d.defaultArea, CRect(2, 2, 202, 29));
    EXPECT_EQ(d.CellRect(0).top, 2 + 27 + 2);
    EXPECT_EQ(d.CellAt(CPoint(50, 10)), kDefaultCell);
    EXPECT_EQ(d.CellAt(CPoint(11, 11 + 27)), 0);
}

TEST(ColourPopupRules, ThePopupStaysOnTheScreen) {
    const CRect screen(0, 0, 1280, 1024);
    const CSize size(148, 125);
    struct Case {
        CPoint at;
        int buttonTop;
        CPoint placed;
    } cases[] = {
        {{100, 200}, 180, {100, 200}},
        {{1200, 200}, 180, {1132, 200}},  // ends at the right edge
        {{-20, 200}, 180, {0, 200}},
        {{100, 990}, 970, {100, 845}},  // above the button
    };
    for (const Case& c : cases) EXPECT_EQ(PlacePopup(c.at, size, screen, c.buttonTop), c.placed);
    // A second display's area.
    EXPECT_EQ(PlacePopup(CPoint(1300, 200), size, CRect(1280, 0, 2560, 1024), 180), CPoint(1300, 200));
}

}  // namespace
