/*
 * Holds the shell's commands as fixed data and works out the texts that go with them. CommandTable
 * is the one list FindCommand searches; the accelerator-only commands and the toolbar layout are
 * kept apart from it. CommandTextsFor prefers a command's string resource, split at its line
 * break, and falls back on the menu label. InsertMenuItems takes its entries from the part
 * registry on each call instead. The tables are built on first use and stay unchanged afterwards.
 */
#include "shell/command_table.h"

#include <algorithm>

#include "app/vexo_doc.h"
#include "core/registry.h"
#include "platform/string_table.h"
#include "shell/parts_library.h"

// A row starts with the command id and the id of its string resource; 0 there makes
// CommandTextsFor try the command id itself. The label doubles as the fallback text, with "&"
// before the menu's access key. Ids must stay unique, because FindCommand stops at the first
// match. Rows of one menu need not stand together, as each names its menu.
const std::vector<CommandRow>& CommandTable() {
    static const std::vector<CommandRow> table = {
        {kCmdNew, kCmdNew, "&New", "Ctrl+N", MenuId::File},
        {kCmdOpen, kCmdOpen, "&Open...", "Ctrl+O", MenuId::File},
        {kCmdClose, 0, "&Close", "", MenuId::File},
        {kCmdSave, 0, "&Save", "Ctrl+S", MenuId::File},
        {kCmdSaveAs, 0, "Save &As...", "", MenuId::File},
        // Whole-document commands. Exit ends the File menu, below the
        // recent files.
        {34211, 34211, "Save A&ll", "", MenuId::File},
        {34222, 34222, "Close A&ll", "", MenuId::File},
        {34206, 34206, "&Reload", "F5", MenuId::File},
        {34260, 0, "Export &Flowchart...", "", MenuId::File},
        // Printing, imports and help.
        {kCmdPrint, kCmdPrint, "&Print...", "Ctrl+P", MenuId::File},
        {kCmdPrintPreview, kCmdPrintPreview, "Print Pre&view", "", MenuId::File},
        {kCmdPrintSetup, kCmdPrintSetup, "P&rint Setup...", "", MenuId::File},
        {kCmdPictureFolderAll, 65101, "Picture &Folder...", "Ctrl+Shift+P", MenuId::Options},
        {kCmdHelpIndex, kCmdHelpIndex, "Help &Topics", "", MenuId::Help},
        {kCmdHelp, kCmdHelp, "&Help", "F1", MenuId::Help},
        {kCmdContextHelp, kCmdContextHelp, "&What's This?", "Shift+F1", MenuId::Help},
        {kCmdHelpUsing, kCmdHelpUsing, "&Using Help", "", MenuId::Help},
        {kCmdExit, 0, "E&xit", "Ctrl+Q", MenuId::File},
        {kCmdUndo, kCmdUndo, "&Undo", "Ctrl+Z", MenuId::Edit},
        {kCmdRedo, kCmdRedo, "&Redo", "Ctrl+Y", MenuId::Edit},
        {kCmdCut, kCmdCut, "Cu&t", "Ctrl+X", MenuId::Edit},
        {kCmdCopy, kCmdCopy, "&Copy", "Ctrl+C", MenuId::Edit},
        {kCmdPaste, kCmdPaste, "&Paste", "Ctrl+V", MenuId::Edit},
        {kCmdDelete, kCmdDelete, "&Delete", "", MenuId::Edit},
        {kCmdSelectAll, 0, "Select &All", "Ctrl+A", MenuId::Edit},
        {kCmdToolbar, kCmdToolbar, "&Toolbar", "", MenuId::View, true},
        {kCmdStatusBar, kCmdStatusBar, "&Status Bar", "", MenuId::View, true},
        {kCmdSidePane, kCmdSidePane, "Side &Pane", "", MenuId::View, true},
        {kCmdPartsPane, kCmdPartsPane, "P&arts", "", MenuId::View, true},
        {kCmdModelsPane, kCmdModelsPane, "&Models", "", MenuId::View, true},
        {kCmdBlocksPane, kCmdBlocksPane, "&Blocks", "", MenuId::View, true},
        {kCmdSpacePane, kCmdSpacePane, "S&pace", "", MenuId::View, true},
        {kCmdBlockContents, kCmdBlockContents, "Block &Contents", "", MenuId::View, true},
        {kCmdGraph, kCmdGraph, "&Graph", "", MenuId::View, true},
        {kCmdPause, kCmdPause, "&Pause", "", MenuId::Simulation, true},
        {kCmdLock, kCmdLock, "&Lock", "", MenuId::Simulation, true},
        {kCmdModelsFolder, kCmdModelsFolder, "Set &Models Folder...", "", MenuId::Options},
        {kCmdBlocksFolder, kCmdBlocksFolder, "Set &Blocks Folder...", "", MenuId::Options},
        {kCmdRefreshFolders, kCmdRefreshFolders, "&Refresh Folders", "", MenuId::Options},
        {kCmdResetFolders, kCmdResetFolders, "Re&set Folders", "", MenuId::Options},
        {kCmdHome, kCmdHome, "&Home", "", MenuId::Help},
        {kCmdQuickstart, kCmdQuickstart, "&Quickstart", "", MenuId::Help},
        {kCmdTutorial, kCmdTutorial, "&Tutorial", "", MenuId::Help},
        // Display, option, sound and instrument commands.
        {35009, 35009, "Component &Values", "", MenuId::View, true},
        {35014, 35014, "Pro&bes", "", MenuId::View, true},
        {35011, 35011, "A&nimation", "", MenuId::View, true},
        {35010, 35010, "C&urrent Arrows", "", MenuId::View, true},
        {35005, 35005, "&1s and 0s", "", MenuId::View, true},
        {35013, 35013, "Bar &Voltmeters", "", MenuId::View, true},
        {37000, 37000, "&Force Arrows", "", MenuId::View, true},
        {37001, 37001, "T&orque Arrows", "", MenuId::View, true},
        {37003, 37003, "&Handles", "", MenuId::View, true},
        {36003, 36003, "&Information Bubbles", "", MenuId::View, true},
        {34203, 34203, "Scroll Pos&ition", "", MenuId::View},
        {36011, 36011, "&Record Sound", "", MenuId::Simulation, true},
        {36013, 36013, "&Auto Play Sound", "", MenuId::Simulation, true},
        {36014, 36014, "Pla&y Sound", "", MenuId::Simulation, true},
        {36015, 36015, "S&top Sound", "", MenuId::Simulation},
        {36016, 36016, "&Mute Sound", "", MenuId::Simulation, true},
        {36019, 36019, "Sa&ve Sound...", "", MenuId::Simulation},
        {36541, 36541, "Sound Sa&mpling...", "", MenuId::Simulation},
        {35006, 35006, "&Erase Graph Data", "", MenuId::Simulation},
        {36004, 36004, "&Copy Probe Data", "", MenuId::Simulation},
        {34205, 0, "&Question Results", "", MenuId::Simulation},
        {35018, 35018, "&Indestructible Components", "", MenuId::Options, true},
        {36040, 36040, "Battery &Resistance 1 Ohm", "", MenuId::Options, true},
        {35000, 35000, "Copy with &Green Fill", "", MenuId::Options, true},
        {34218, 34218, "Align to &Grid", "", MenuId::Options, true},
        {34268, 34268, "Gravity &10", "", MenuId::Options, true},
        {36039, 36039, "IEC &Analog Symbols", "", MenuId::Options, true},
        {36038, 36038, "IEC &Logic Symbols", "", MenuId::Options, true},
        {36008, 36008, "Measurement &Units...", "", MenuId::Options},
        {34193, 34193, "Default &Font...", "", MenuId::Options},
        {36012, 36012, "Sample Ra&te", "", MenuId::Options},
    };
    return table;
}

// FindCommand does not look in here, so CommandTextsFor finds no label for these ids and depends
// on a string resource alone.
const std::vector<CommandRow>& AcceleratorOnlyCommands() {
    static const std::vector<CommandRow> table = {
        // Every text label's symbol fonts repaired; every label's font sizes
        // scaled by the text scale factor.
        {kCmdFixSymbolFonts, 0, "Fix Symbol Fonts", "Ctrl+Alt+S", MenuId::None},
        {kCmdScaleLabelFonts, 0, "Scale Label Fonts", "Ctrl+Alt+T", MenuId::None},
    };
    return table;
}

// The pointer stays valid for the rest of the run, since the table is static and never modified.
// Callers must expect null for an id without a row, which includes the accelerator-only commands.
const CommandRow* FindCommand(int id) {
    for (const CommandRow& row : CommandTable())
        if (row.id == id) return &row;
    return nullptr;
}

// Command ids in display order, with a 0 between groups. Each id used here also has a row in
// CommandTable, so its label can serve as fallback text.
const std::vector<int>& ToolbarLayout() {
    static const std::vector<int> layout = {
        kCmdDelete, 0, kCmdNew, kCmdOpen, kCmdSave, 0, kCmdPrint, 0, kCmdCut, kCmdCopy, kCmdPaste,
        0, kCmdUndo, kCmdRedo, 0, kCmdSidePane, kCmdBlockContents, kCmdGraph, 0, kCmdLock, 0, kCmdPause,
    };
    return layout;
}

// Cuts at the first line break only: "Saves the design\nSave" gives "Saves the design" and "Save",
// and any further breaks stay in the second part. Without a break the second part is empty.
CommandTexts SplitCommandString(const std::string& text) {
    const size_t br = text.find('\n');
    if (br == std::string::npos) return {text, std::string()};
    return {text.substr(0, br), text.substr(br + 1)};
}

// The string resource wins over the label, and an id without a row is still tried as a resource
// id. If that fails as well, both texts come back empty.
CommandTexts CommandTextsFor(int id) {
    const CommandRow* row = FindCommand(id);
    std::string text = LoadStringResource(row && row->stringId ? row->stringId : id);
    if (!text.empty()) return SplitCommandString(text);
    std::string label = row ? row->label : "";
    // Turns a menu label into plain text: "Save &As..." loses the "&" and then the three dots,
    // leaving "Save As". The size test keeps a label that is nothing but dots from becoming empty.
    label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
    if (label.size() > 3 && label.compare(label.size() - 3, 3, "...") == 0) label.resize(label.size() - 3);
    return {label, label};
}

// Offers the registered parts whose command id lies in the part range, both ends included, that
// can be made and whose string has a tip. Parts failing one of these tests are left out silently.
std::vector<InsertItem> InsertMenuItems() {
    std::vector<InsertItem> items;
    const CPartRegistry& registry = GetPartRegistry();
    for (int i = 0; i < registry.Count(); ++i) {
        const CPartRegistryEntry& row = registry.Row(i);
        if (row.commandId < kCmdPartFirst || row.commandId > kCmdPartLast) continue;
        if (!CanMakePart(row)) continue;
        const CommandTexts texts = SplitCommandString(LoadStringResource(row.commandId));
        if (texts.tip.empty()) continue;
        // Several registry rows may carry the same command id; the first one accepted stands for
        // all of them, so the menu shows a command once.
        if (std::any_of(items.begin(), items.end(), [&](const InsertItem& it) { return it.id == row.commandId; })) continue;
        items.push_back({row.commandId, texts.tip});
    }
    // Orders the menu by command id rather than by registry position. No two items share an id at
    // this point, so the result is fully determined although std::sort is not stable.
    std::sort(items.begin(), items.end(), [](const InsertItem& a, const InsertItem& b) { return a.id < b.id; });
    return items;
}
