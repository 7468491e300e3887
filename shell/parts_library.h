// The parts library: the fixed tree of part families and the part-adding
// commands in each, as the parts pane shows it and the Insert menu groups
// it. The table is in pre-order: a folder row is followed at once by its
// whole subtree, then by its next sibling.
#pragma once

#include <span>
#include <string>
#include <vector>

struct CPartRegistryEntry;

// Whether a registry row can make a part (through the view, its class or
// its replacement): a class that is not linked in makes nothing.
bool CanMakePart(const CPartRegistryEntry& row);

struct PartsLibraryRow {
    int folderTextId;  // string-table id of a folder's text; 0 for an entry
    int bitmapId;      // the row's 24 x 24 picture
    int childCount;    // direct children of a folder; 0 for an entry
    int commandId;     // part-adding command of an entry; 0 for a folder
};

// The folders at the top of the tree.
constexpr int kPartsLibraryRootCount = 6;
std::span<const PartsLibraryRow> PartsLibraryTable();

// The text of a row: a folder's string, or the short name of the entry's
// command text (all of it without a line break), first letter in upper
// case.
std::string PartsLibraryText(const PartsLibraryRow& row);

// The Insert menu as a tree: submenus by family, each entry a part-adding
// command whose part can be made, with a name that no other item of the
// same submenu has. A command that the library does not list goes to its
// family's submenu where it has one, else to a last submenu of its own,
// unless an entry of the menu already has its name (an older form of that
// entry).
struct InsertMenuNode {
    std::string label;
    int id = 0;  // the command of an entry; 0 for a submenu
    std::vector<InsertMenuNode> children;
};
std::vector<InsertMenuNode> InsertMenuTree();
