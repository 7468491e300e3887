// The program's file dialogs: the filter lists of designs, bitmaps and
// movies, and the open dialog with names relative to a base file.
#pragma once

#include <string>

// Appends one entry to a dialog filter list and counts it: the description
// followed by " (*.ext, *.ext2, *.ext3)", a NUL, the pattern
// "*.ext;*.ext2;*.ext3" and a NUL. The extension ".*" stands for every file.
void AppendFilterSuffix(std::string& filter, int& count, const std::string& description,
                        const std::string& extension = ".*", const std::string& second = std::string(),
                        const std::string& third = std::string());

// The filter list of a dialog kind (0 designs, 1 bitmaps, 2 Flash movies),
// ending with every file and the closing NUL.
std::string BuildFileDialogFilter(int kind, int* count = nullptr);

// The open dialog of the given kind.
// - With `relativeToBase` and an empty base, a save is offered first when
//   `offerSave` is set (the active document saves and its path becomes the
//   base); still without a base the answer is false.
// - A name that ends in '/' (a folder) starts as "Somecirc.ckt" in it.
// - The dialog starts at the name, made absolute against the base with
//   `relativeToBase`.
// On OK `name` becomes the full path chosen and `relative` (when given) the
// path relative to the base; true. Cancel: false, nothing changed.
bool ShowOpenFileDialog(int kind, std::string& basePath, std::string& name, std::string* relative, bool offerSave,
                        bool relativeToBase);

// The design services' file-choice entry on this dialog: names relative to
// the base when `relative` is asked for and there is a base; without a base
// (an unsaved design) the full path is chosen and `relative` stays empty.
bool ChooseFileThroughDialog(int kind, const std::string& basePath, std::string& current, std::string* relative);

constexpr int kIdsMustSaveFirst = 36589;
