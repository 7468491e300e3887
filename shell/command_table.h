// The desktop's commands in one table: menus, toolbar and accelerators are
// built from it, and the texts of the status bar and the tool tips come
// from the command's string (status help before the line break, the tip
// after it).
#pragma once

#include <string>
#include <vector>

enum class MenuId : int { File, Edit, View, Insert, Simulation, Options, Window, Help, None };

struct CommandRow {
    int id;
    int stringId;       // 0: the command has no string of its own
    const char* label;  // the menu text, '&' before the mnemonic
    const char* accel;  // "Ctrl+N", "Del", ... or ""
    MenuId menu;
    bool checkable = false;
};

// Command ids of the frames and the application.
enum DesktopCommand : int {
    kCmdNew = 57600,
    kCmdOpen = 57601,
    kCmdClose = 57602,
    kCmdSave = 57603,
    kCmdSaveAs = 57604,
    kCmdPrint = 57607,
    kCmdRecentFirst = 57616,  // the four recent files: 57616 to 57619
    kCmdExit = 57665,
    kCmdUndo = 57643,
    kCmdRedo = 57644,
    kCmdCut = 36005,
    kCmdPaste = 36006,
    kCmdCopy = 36007,
    kCmdDelete = 35007,
    kCmdSelectAll = 35008,
    kCmdToolbar = 59392,
    kCmdStatusBar = 59393,
    kCmdSidePane = 35205,
    kCmdPartsPane = 34281,
    kCmdSpacePane = 34282,
    kCmdModelsPane = 34284,
    kCmdBlocksPane = 34285,
    kCmdBlockContents = 37013,
    kCmdGraph = 35004,
    kCmdLock = 34209,
    kCmdPause = 36009,
    kCmdModelsFolder = 34227,
    kCmdBlocksFolder = 34226,
    kCmdRefreshFolders = 34217,
    kCmdResetFolders = 34223,
    kCmdHome = 57664,
    kCmdQuickstart = 34279,
    kCmdTutorial = 34280,
    kCmdPartFirst = 32768,
    kCmdPartLast = 33999,
};

// Printing, imports and help.
enum PrintHelpCommand : int {
    kCmdPrintSetup = 57606,
    kCmdPrintPreview = 57609,
    kCmdPictureFolderAll = 37004,
    kCmdHelpIndex = 57666,
    kCmdHelpUsing = 57668,
    kCmdContextHelp = 57669,
    kCmdHelp = 57670,
    kCmdDefaultHelp = 57671,
};

const std::vector<CommandRow>& CommandTable();
const CommandRow* FindCommand(int id);

// Commands reached only through their accelerators: no menu, no toolbar
// button (menu MenuId::None).
const std::vector<CommandRow>& AcceleratorOnlyCommands();

// The toolbar's 22 entries in order; 0 is a separator.
const std::vector<int>& ToolbarLayout();

// The two halves of a command's string: the status help and the tip. A
// string without a line break is all help; the tip is then empty.
struct CommandTexts {
    std::string help;
    std::string tip;
};
CommandTexts SplitCommandString(const std::string& text);
// The texts of a command: its string from the table, else its menu label
// without '&' as both.
CommandTexts CommandTextsFor(int id);

// The Insert menu: one item per registry row whose class exists, labelled
// with the short name of the row's string, in id order.
struct InsertItem {
    int id;
    std::string label;
};
std::vector<InsertItem> InsertMenuItems();
