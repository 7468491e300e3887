#include "shell/command_table.h"

#include <algorithm>

#include "core/registry.h"
#include "platform/string_table.h"

const std::vector<CommandRow>& CommandTable() {
    static const std::vector<CommandRow> table = {
        {kCmdNew, kCmdNew, "&New", "Ctrl+N", MenuId::File},
        {kCmdOpen, kCmdOpen, "&Open...", "Ctrl+O", MenuId::File},
        {kCmdClose, 0, "&Close", "", MenuId::File},
        {kCmdSave, 0, "&Save", "Ctrl+S", MenuId::File},
        {kCmdSaveAs, 0, "Save &As...", "", MenuId::File},
        {kCmdPrint, kCmdPrint, "&Print...", "Ctrl+P", MenuId::File},
        // Printing, imports and help.
        {kCmdPrintPreview, kCmdPrintPreview, "Print Pre&view", "", MenuId::File},
        {kCmdPrintSetup, kCmdPrintSetup, "P&rint Setup...", "", MenuId::File},
        {kCmdPictureFolderAll, 65101, "Picture &Folder...", "Ctrl+Shift+P", MenuId::Options},
        {kCmdHelpIndex, kCmdHelpIndex, "Help &Topics", "", MenuId::Help},
        {kCmdHelp, kCmdHelp, "&Help", "F1", MenuId::Help},
        {kCmdContextHelp, kCmdContextHelp, "&What's This?", "Shift+F1", MenuId::Help},
        {kCmdHelpUsing, kCmdHelpUsing, "&Using Help", "", MenuId::Help},
        {kCmdExit, 0, "E&xit", "", MenuId::File},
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
    };
    return table;
}

const CommandRow* FindCommand(int id) {
    for (const CommandRow& row : CommandTable())
        if (row.id == id) return &row;
    return nullptr;
}

const std::vector<int>& ToolbarLayout() {
    static const std::vector<int> layout = {
        kCmdDelete, 0, kCmdNew, kCmdOpen, kCmdSave, 0, kCmdPrint, 0, kCmdCut, kCmdCopy, kCmdPaste,
        0, kCmdUndo, kCmdRedo, 0, kCmdSidePane, kCmdBlockContents, kCmdGraph, 0, kCmdLock, 0, kCmdPause,
    };
    return layout;
}

CommandTexts SplitCommandString(const std::string& text) {
    const size_t br = text.find('\n');
    if (br == std::string::npos) return {text, std::string()};
    return {text.substr(0, br), text.substr(br + 1)};
}

CommandTexts CommandTextsFor(int id) {
    const CommandRow* row = FindCommand(id);
    std::string text = LoadStringResource(row && row->stringId ? row->stringId : id);
    if (!text.empty()) return SplitCommandString(text);
    std::string label = row ? row->label : "";
    label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
    if (label.size() > 3 && label.compare(label.size() - 3, 3, "...") == 0) label.resize(label.size() - 3);
    return {label, label};
}

std::vector<InsertItem> InsertMenuItems() {
    std::vector<InsertItem> items;
    const CPartRegistry& registry = GetPartRegistry();
    for (int i = 0; i < registry.Count(); ++i) {
        const CPartRegistryEntry& row = registry.Row(i);
        if (row.commandId < kCmdPartFirst || row.commandId > kCmdPartLast) continue;
        if (!row.factory && !row.PartClass() && !row.Replacement()) continue;
        const CommandTexts texts = SplitCommandString(LoadStringResource(row.commandId));
        if (texts.tip.empty()) continue;
        if (std::any_of(items.begin(), items.end(), [&](const InsertItem& it) { return it.id == row.commandId; })) continue;
        items.push_back({row.commandId, texts.tip});
    }
    std::sort(items.begin(), items.end(), [](const InsertItem& a, const InsertItem& b) { return a.id < b.id; });
    return items;
}
