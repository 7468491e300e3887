// The toolkit-free rules of the desktop's frames: the pane splitter's row
// heights, the document caption, the shared palette layout, the command
// table and the sample-rate pane.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/context.h"
#include "platform/string_table.h"
#include "platform/text_encoding.h"
#include "shell/command_table.h"
#include "shell/parts_library.h"
#include "shell/frame_layout.h"
#include "shell/status_panes.h"

namespace {

TEST(RowSplitLayout, ShowingTheBlockPaneHalvesTheViewLessTheGap) {
    CRowSplitLayout rows;
    rows.SetClientHeight(500);
    EXPECT_FALSE(rows.IsDraggable());
    rows.ShowBlockPane();
    EXPECT_TRUE(rows.IsDraggable());
    EXPECT_EQ(rows.RowHeight(0), 246);
    EXPECT_EQ(rows.RowHeight(1), 246);
    // A second request while shown changes nothing.
    rows.ShowBlockPane();
    EXPECT_EQ(rows.RowHeight(0), 246);
}

TEST(RowSplitLayout, HidingGivesBackBothRowsAndTheGap) {
    CRowSplitLayout rows;
    rows.SetClientHeight(500);
    rows.ShowBlockPane();
    rows.DragBar(300);
    EXPECT_EQ(rows.RowHeight(0), 300);
    EXPECT_EQ(rows.RowHeight(1), 192);
    rows.HideBlockPane();
    EXPECT_FALSE(rows.IsDraggable());
    EXPECT_FALSE(rows.IsBlockPaneShown());
    EXPECT_EQ(rows.RowHeight(0), 300 + 7 + 192);
    EXPECT_EQ(rows.RowHeight(1), 0);
}

TEST(RowSplitLayout, TheGraphAndTheBlockPaneShareRowOne) {
    CRowSplitLayout rows;
    rows.SetClientHeight(500);
    rows.ShowGraphPane();
    EXPECT_TRUE(rows.IsGraphPaneShown());
    EXPECT_TRUE(rows.IsDraggable());
    EXPECT_EQ(rows.RowHeight(0), 246);
    EXPECT_EQ(rows.RowHeight(1), 246);
    rows.DragBar(300);
    // The block pane takes the row as it is; the graph leaves it.
    rows.ShowBlockPane();
    EXPECT_TRUE(rows.IsBlockPaneShown());
    EXPECT_FALSE(rows.IsGraphPaneShown());
    EXPECT_EQ(rows.RowHeight(0), 300);
    EXPECT_EQ(rows.RowHeight(1), 192);
    // Hiding the pane that is not shown changes nothing.
    rows.HideGraphPane();
    EXPECT_TRUE(rows.IsBlockPaneShown());
    EXPECT_EQ(rows.RowHeight(1), 192);
    rows.ShowGraphPane();
    rows.HideGraphPane();
    EXPECT_FALSE(rows.IsDraggable());
    EXPECT_EQ(rows.Row1(), CRowSplitLayout::Row1Pane::None);
    EXPECT_EQ(rows.RowHeight(0), 499);
    EXPECT_EQ(rows.RowHeight(1), 0);
}

TEST(RowSplitLayout, ResizingSharesTheChangeAndKeepsTenPixels) {
    struct Case {
        int before, after, row0, row1;
    };
    // Client heights include the two borders and the bar gap (11 pixels).
    const Case cases[] = {
        {500 + 11 - 8, 540 + 11 - 8, 266, 266},  // rows 246/246 from a 500 view, 40 more
        {500 + 11 - 8, 460 + 11 - 8, 226, 226},  // 40 less
        {500 + 11 - 8, 11, 10, 10},              // squeezed: no row below 10
    };
    for (const Case& c : cases) {
        CRowSplitLayout rows;
        rows.SetClientHeight(500);
        rows.ShowBlockPane();
        // The frame's client height that holds both rows as they are.
        const int fitting = rows.RowHeight(0) + rows.RowHeight(1) + 2 * CRowSplitLayout::kBorder + 7;
        rows.Resize(fitting);
        EXPECT_EQ(rows.RowHeight(0), 246);
        rows.Resize(fitting + (c.after - c.before));
        EXPECT_EQ(rows.RowHeight(0), c.row0) << c.after;
        EXPECT_EQ(rows.RowHeight(1), c.row1) << c.after;
    }
    CRowSplitLayout single;
    single.SetClientHeight(500);
    single.Resize(3);
    EXPECT_EQ(single.RowHeight(0), 10);
    single.Resize(640);
    EXPECT_EQ(single.RowHeight(0), 640);
}

TEST(FrameCaption, ComposesTitleNumberAndModifiedMark) {
    struct Case {
        const char* design;
        const char* doc;
        int number;
        bool modified;
        const char* expected;
    };
    const Case cases[] = {
        {"Bridge", "bridge.wzn", 2, true, "\"Bridge\" bridge.wzn:2 *"},
        {"", "Simulation1", 0, false, "Simulation1"},
        {"", "a.wzn", 1, false, "a.wzn:1"},
        {"T", "a.wzn", 0, true, "\"T\" a.wzn *"},
    };
    for (const Case& c : cases) EXPECT_EQ(ComposeFrameCaption(c.design, c.doc, c.number, c.modified), c.expected);
}

// A tab keeps its whole title (and two characters to spare) while its
// share of the notebook holds it, what the share holds when it does not,
// and six characters however narrow the notebook.
TEST(FrameCaption, TabTitlesTakeTheirShareOfTheNotebook) {
    struct Case {
        int width, tabs, charWidth, title, expected;
    };
    const Case cases[] = {
        {1000, 1, 8, 36, 38},  // room for the whole title
        {1000, 2, 8, 36, 38},  // 500 - 32 = 468 px: 58 characters
        {1000, 4, 8, 36, 27},  // 250 - 32 = 218 px: 27 characters
        {1000, 8, 8, 36, 11},  // 125 - 32 = 93 px
        {150, 8, 8, 36, 6},    // never below six
        {1000, 1, 8, 2, 6},    // a short title keeps the six too
        {0, 0, 8, 36, 6},      // no tab yet
        {1000, 1, 0, 36, 6},   // no font measured
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabTitleChars(c.width, c.tabs, c.charWidth, c.title, 32), c.expected)
            << c.width << " px, " << c.tabs << " tabs";
}

// A tab's title is cut to the characters it has room for, and the mark of
// a changed design stays whole after the cut, however narrow the tab.
TEST(FrameCaption, ACutTabTitleKeepsTheModifiedMark) {
    const std::string buzzer = "\"A buzzer on a square wave\" buzzer-square-wave.wzn";
    struct Case {
        std::string caption;
        bool marked;
        int chars;
        std::string shown;
    };
    const Case cases[] = {
        {buzzer + " *", true, 100, buzzer + " *"},                       // room for all
        {buzzer + " *", true, 52, buzzer + " *"},                        // exactly room
        {buzzer + " *", true, 51, "\"A buzzer on a square wave\" buzzer-square-wave.w\u2026 *"},
        {buzzer + " *", true, 18, "\"A buzzer on a\u2026 *"},            // the blank before the cut goes
        {buzzer + " *", true, 6, "\"A\u2026 *"},                         // the narrowest tab
        {buzzer + " *", true, 2, "\"\u2026 *"},                          // one character at least
        {buzzer, false, 18, "\"A buzzer on a sq\u2026"},
        {buzzer + " *", false, 18, "\"A buzzer on a sq\u2026"},      // unmarked: the text is cut as it is
        {"Untitled *", true, 6, "Unt\u2026 *"},
        {"x", true, 6, "x"},                                              // marked, yet no mark to keep
        // Cut on a character boundary: µ and € are one character each.
        {"\u00B5\u20AC\u00B5\u20AC\u00B5\u20AC\u00B5 *", true, 7, "\u00B5\u20AC\u00B5\u20AC\u2026 *"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption + " in " + std::to_string(c.chars));
        const std::string shown = CutTabTitle(c.caption, c.marked, c.chars);
        EXPECT_EQ(shown, c.shown);
        // The cut never gives more characters than there is room for
        // (above the one kept at least).
        int n = 0;
        for (unsigned char ch : shown) n += (ch & 0xC0) != 0x80;
        if (c.chars >= 4) EXPECT_LE(n, c.chars);
        if (c.marked && c.caption.size() > 2 && c.caption.substr(c.caption.size() - 2) == " *")
            EXPECT_EQ(shown.substr(shown.size() - 2), " *");
    }
}

TEST(FrameCaption, LongCaptionsAreCutOnACharacterBoundary) {
    // 767 bytes then a two-byte character: the character does not fit and
    // is left out whole.
    const std::string title = std::string(766, 'a') + "\xC2\xB5" + "tail";
    const std::string caption = ComposeFrameCaption(title, "doc", 0, false);
    EXPECT_EQ(caption, "\"" + std::string(766, 'a'));
    // One byte less before it: the character ends at byte 768 and stays.
    const std::string shifted = ComposeFrameCaption(std::string(765, 'a') + "\xC2\xB5" + "tail", "doc", 0, false);
    EXPECT_EQ(shifted.size(), 768u);
    EXPECT_EQ(shifted.substr(766, 2), "\xC2\xB5");
    EXPECT_EQ(CutUtf8("\xE2\x82\xAC\xE2\x82\xAC", 4), "\xE2\x82\xAC");
}

TEST(SharedPalette, LayoutOfA256EntryDevice) {
    std::vector<COLORREF> system(256);
    for (int i = 0; i < 256; ++i) system[static_cast<size_t>(i)] = RGB(i, 255 - i, 7);
    const std::vector<COLORREF> p = BuildSharedPaletteLayout(256, system);
    ASSERT_EQ(p.size(), 256u);
    struct Case {
        int index;
        COLORREF colour;
    };
    const Case cases[] = {
        {0, RGB(0, 255, 7)},     {9, RGB(9, 246, 7)},       {10, RGB(8, 8, 8)},       {29, RGB(236, 236, 236)},
        {30, RGB(0, 0, 52)},     {35, RGB(0, 52, 0)},       {243, RGB(255, 255, 208)}, {244, RGB(32, 0, 64)},
        {245, RGB(32, 0, 116)},  {246, RGB(246, 9, 7)},     {255, RGB(255, 0, 7)},
    };
    for (const Case& c : cases) EXPECT_EQ(p[static_cast<size_t>(c.index)], c.colour) << c.index;
    // No cube colour repeats, and black appears only where the system put it.
    std::set<COLORREF> cube(p.begin() + 30, p.begin() + 246);
    EXPECT_EQ(cube.size(), 216u);
    EXPECT_EQ(cube.count(RGB(0, 0, 0)), 0u);
    EXPECT_TRUE(BuildSharedPaletteLayout(39, system).empty());
}

TEST(CommandTable, ToolbarOrderAndTexts) {
    const std::vector<int> expected = {35007, 0,     57600, 57601, 57603, 0,     57607, 0,     36005, 36007, 36006,
                                       0,     57643, 57644, 0,     35205, 37013, 35004, 0,     34209, 0,     36009};
    EXPECT_EQ(ToolbarLayout(), expected);
    for (int id : ToolbarLayout())
        if (id != 0) {
            EXPECT_NE(FindCommand(id), nullptr) << id;
            EXPECT_FALSE(CommandTextsFor(id).tip.empty()) << id;
        }
    const CommandTexts pause = CommandTextsFor(36009);
    EXPECT_EQ(pause.help, "Pause the simulation.");
    EXPECT_EQ(pause.tip, "pause");
    // A string without a line break is all help.
    EXPECT_EQ(SplitCommandString("Show or hide the toolbar.").tip, "");
    // Every id appears once.
    std::set<int> ids;
    for (const CommandRow& row : CommandTable()) EXPECT_TRUE(ids.insert(row.id).second) << row.id;
    // Exit ends the File menu (the recent files go just above it).
    std::vector<int> file;
    for (const CommandRow& row : CommandTable())
        if (row.menu == MenuId::File) file.push_back(row.id);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.back(), kCmdExit);
}

TEST(CommandTable, InsertMenuListsRegisteredClassesByShortName) {
    const std::vector<InsertItem> items = InsertMenuItems();
    ASSERT_FALSE(items.empty());
    bool resistor = false;
    for (const InsertItem& item : items) {
        EXPECT_GE(item.id, kCmdPartFirst);
        EXPECT_LE(item.id, kCmdPartLast);
        EXPECT_EQ(item.label.find('\n'), std::string::npos);
        if (item.id == 32769) resistor = item.label == "resistor";
    }
    EXPECT_TRUE(resistor);
}

// The parts library's tree is whole: the child counts cover the table in
// pre-order from its six roots, and every entry is a part-adding command.
TEST(PartsLibrary, TheTableIsOneTreeOfFamilies) {
    const auto table = PartsLibraryTable();
    size_t at = 0;
    std::function<void()> walk = [&] {
        ASSERT_LT(at, table.size());
        const PartsLibraryRow& row = table[at++];
        if (row.folderTextId == 0) {
            EXPECT_EQ(row.childCount, 0);
            EXPECT_GE(row.commandId, kCmdPartFirst);
            EXPECT_LE(row.commandId, kCmdPartLast);
            return;
        }
        EXPECT_FALSE(LoadStringResource(row.folderTextId).empty()) << row.folderTextId;
        for (int i = 0; i < row.childCount; ++i) walk();
    };
    for (int i = 0; i < kPartsLibraryRootCount; ++i) walk();
    EXPECT_EQ(at, table.size());
    // 184 rows, and the Flash viewer's entry in "General".
    EXPECT_EQ(table.size(), 185u);
}

// The Insert menu groups the parts by family: no submenu names two items
// alike (not even in another case), every part that can be inserted is
// there (a command that only repeats the name of an entry, an older form of
// it, is not offered twice), and a new user finds the battery and the
// resistor where the parts pane has them.
TEST(PartsLibrary, TheInsertMenuGroupsThePartsByFamily) {
    const std::vector<InsertMenuNode> menu = InsertMenuTree();
    std::set<int> reached;
    std::set<std::string> reachedNames;
    std::function<void(const std::vector<InsertMenuNode>&, const std::string&)> check =
        [&](const std::vector<InsertMenuNode>& nodes, const std::string& where) {
            std::set<std::string> names;
            for (const InsertMenuNode& node : nodes) {
                std::string folded = node.label;
                for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                EXPECT_TRUE(names.insert(folded).second) << where << ": " << node.label << " twice";
                EXPECT_FALSE(node.label.empty()) << where;
                EXPECT_EQ(node.label.find('\n'), std::string::npos);
                if (node.id) {
                    reached.insert(node.id);
                    reachedNames.insert(folded);
                } else {
                    EXPECT_FALSE(node.children.empty()) << node.label;
                    check(node.children, where + "/" + node.label);
                }
            }
        };
    check(menu, "Insert");
    for (const InsertItem& item : InsertMenuItems()) {
        std::string folded = item.label;
        for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(reached.count(item.id) || reachedNames.count(folded)) << item.id << " " << item.label;
    }
    EXPECT_LE(menu.size(), 8u) << "a handful of families, not a flat list";
    const auto find = [&](std::vector<std::string> path) -> const InsertMenuNode* {
        const std::vector<InsertMenuNode>* level = &menu;
        const InsertMenuNode* found = nullptr;
        for (const std::string& name : path) {
            found = nullptr;
            for (const InsertMenuNode& n : *level)
                if (n.label == name) found = &n;
            if (!found) return nullptr;
            level = &found->children;
        }
        return found;
    };
    const InsertMenuNode* battery = find({"Electronics (analog)", "Power Supplies", "Battery"});
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(battery->id, 32772);
    const InsertMenuNode* resistor = find({"Electronics (analog)", "Passive Components", "Resistor"});
    ASSERT_NE(resistor, nullptr);
    EXPECT_EQ(resistor->id, 32769);
}

TEST(SampleRatePane, RateThenPausedThenNoDesign) {
    ResetCoreContext();
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    CCircuit* design = doc.GetDesign();
    CSampleRatePane pane;
    design->sampleRate = 20.0;
    EXPECT_EQ(pane.Text(design), "Sample Rate =  20.0Hz");
    design->SetPaused(1);
    EXPECT_EQ(pane.Text(design), "PAUSED");
    design->SetPaused(0);
    design->sampleRate = 5.0;
    EXPECT_EQ(pane.Text(design), "Sample Rate =  5.00Hz");
    EXPECT_EQ(pane.Text(nullptr), std::string(11, ' '));
    ResetCoreContext();
}

// The idle text that the information bubble asks for when it goes replaces
// only what the tip put on the message pane: a destroyed part's hint or a
// paused design's message shown since stays where it is. A tip without a
// status text of its own clears the idle text only.
TEST(StatusPanes, TheTipsIdleTextGoesOnlyOverTheTipsOwnText) {
    const std::string idle = "For Help press F1.";
    const std::string hint = LoadStringResource(69);
    const std::string toolbar = SplitCommandString(LoadStringResource(59392)).help;
    const std::string refusal = LoadStringResource(63080);
    ASSERT_FALSE(hint.empty());
    ASSERT_FALSE(refusal.empty());
    ASSERT_FALSE(toolbar.empty());
    struct Case {
        const char* what;
        std::vector<int> requests;         // the tip's string ids, in turn
        std::vector<std::string> between;  // the pane's text at each request
        std::vector<std::string> expected; // what the pane is given ("-": nothing)
    };
    const Case cases[] = {
        {"shown then gone", {0, 57345}, {idle, ""}, {"", idle}},
        {"gone without having shown", {57345, 57345}, {hint, hint}, {"-", "-"}},
        {"another text came in between", {0, 57345}, {idle, hint}, {"", "-"}},
        {"gone twice", {0, 57345, 57345}, {idle, "", idle}, {"", idle, "-"}},
        {"a tip with a status text", {59392, 57345}, {idle, toolbar}, {toolbar, idle}},
        // Why a part did not land stays while a tip without a text of its
        // own shows and after it goes.
        {"a tip without a text over the program's own", {0, 57345}, {refusal, refusal}, {"-", "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTipStatus tip;
        for (size_t i = 0; i < c.requests.size(); ++i) {
            const std::optional<std::string> text = tip.Take(c.requests[i], c.between[i]);
            if (c.expected[i] == "-") EXPECT_FALSE(text.has_value()) << i;
            else EXPECT_EQ(text, c.expected[i]) << i;
        }
    }
}

}  // namespace
