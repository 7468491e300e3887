// The toolkit-free rules of the document window: the row heights of its
// pane splitter, its caption, and the 256-entry shared palette layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/draw_types.h"

// The rows of the child frame's outer splitter: row 0 the design view,
// row 1 the block pane or the graph pane while one of them is shown (else
// the closed row). The two panes share row 1: showing one hides the other
// and it keeps the row's height.
class CRowSplitLayout {
public:
    static constexpr int kBarGapDraggable = 7;
    static constexpr int kBarGapFixed = 1;
    static constexpr int kBorder = 2;
    static constexpr int kMinRow = 10;

    enum class Row1Pane { None, Block, Graph };

    int RowHeight(int row) const { return row == 0 ? row0_ : row1_; }
    bool IsBlockPaneShown() const { return pane_ == Row1Pane::Block; }
    bool IsGraphPaneShown() const { return pane_ == Row1Pane::Graph; }
    Row1Pane Row1() const { return pane_; }
    bool IsDraggable() const { return draggable_; }
    int BarGap() const { return draggable_ ? kBarGapDraggable : kBarGapFixed; }

    // The frame's client is given its first height: row 0 takes it all.
    void SetClientHeight(int height);
    // Shows the block pane below the design view: the bar becomes
    // draggable and both rows get half of row 0's height less the gap.
    void ShowBlockPane() { ShowRow1(Row1Pane::Block); }
    // Hides it again: row 0 gets both rows and the gap back.
    void HideBlockPane() { HideRow1(Row1Pane::Block); }
    // The graph pane in row 1, by the same rules.
    void ShowGraphPane() { ShowRow1(Row1Pane::Graph); }
    void HideGraphPane() { HideRow1(Row1Pane::Graph); }
    // The frame's client height changed: with a pane in row 1 each row
    // takes half of the change, otherwise row 0 takes what row 1 leaves;
    // no row goes below 10.
    void Resize(int height);
    // The user dragged the bar: row 0 becomes `height` (within the client).
    void DragBar(int height);

private:
    void ShowRow1(Row1Pane pane);
    void HideRow1(Row1Pane pane);

    int row0_ = 0;
    int row1_ = 0;
    Row1Pane pane_ = Row1Pane::None;
    bool draggable_ = false;
};

// The child frame's caption: the design's title in double quotes and a
// blank when it has one, the document's title, ":N" for the window
// number when above 0, " *" when modified; cut at 768 bytes on a
// character boundary.
std::string ComposeFrameCaption(const std::string& designTitle, const std::string& documentTitle, int windowNumber,
                                bool modified);
constexpr size_t kCaptionLimit = 768;

// The characters a design window's tab title is given when the document
// windows' notebook is `notebookWidth` pixels wide and holds `tabCount`
// tabs: each tab an equal share less `tabPadding` pixels of its frame, at
// `charWidth` pixels a character, and two characters more than the title
// has when there is room (its letters can be wider than the average).
// Never below 6: a narrower notebook scrolls its tabs instead.
int TabTitleChars(int notebookWidth, int tabCount, int charWidth, int titleChars, int tabPadding);
constexpr int kShortestTabChars = 6;

// What a design window's tab shows of its caption when it has room for
// `chars` characters: the whole caption when it fits; otherwise its start,
// cut on a character boundary (blanks before the cut dropped) and ended
// with "…". The modified mark " *" that ends the caption of a changed
// design (`marked`) is kept out of the cut and always shows.
std::string CutTabTitle(const std::string& caption, bool marked, int chars);

// The block title bar's text for a control block: "%s : %s" with the
// block's number tag and name.
std::string FormatBlockTitle(const std::string& numberTag, const std::string& name);

// The shared palette for a palette device of `size` entries (at least
// 40): the system's first and last ten entries, 20 greys, then the colour
// cube (red slowest, blue fastest; black left out, white replaced by
// (32, 0, 64)). `system` holds the system palette (its first and last ten
// entries are used; missing ones are black).
std::vector<COLORREF> BuildSharedPaletteLayout(int size, const std::vector<COLORREF>& system);
