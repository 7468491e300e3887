/*
 * Builds the filter lists for file dialogs and runs the open dialog on them. A filter is one
 * string of NUL-separated description and pattern pairs, with the number of pairs counted
 * alongside. The open dialog settles the base path first, then the starting name, and writes the
 * caller's name only after a file was chosen. ChooseFileThroughDialog is the entry that never
 * offers a save.
 */
#include "app/open_file_dialog.h"

#include "app/vexo_doc.h"
#include "platform/file_paths.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "core/design_services.h"

namespace {
constexpr int kIdsAllSimulations = 36626;
constexpr int kIdsThisEditionSimulations = 36625;
constexpr int kIdsSiblingSimulations = 36624;
constexpr int kIdsOlderSimulations = 36627;
constexpr int kIdsBitmapFiles = 36612;
constexpr int kIdsFlashFiles = 36631;
constexpr int kIdsAllFiles = 61442;
}  // namespace

void AppendFilterSuffix(std::string& filter, int& count, const std::string& description, const std::string& extension,
                        const std::string& second, const std::string& third) {
    const std::string ext = extension.empty() ? std::string(".*") : extension;
    std::string shown = description + " (*" + ext;
    std::string pattern = "*" + ext;
    // Empty extras are skipped; ".wzn", ".wzq" and ".ckt" give the pattern "*.wzn;*.wzq;*.ckt".
    for (const std::string* more : {&second, &third}) {
        if (more->empty()) continue;
        shown += ", *" + *more;
        pattern += ";*" + *more;
    }
    shown += ")";
    filter += shown;
    // Appended as a char, the NUL becomes part of the string; the filter must be handled by its
    // length, not as a C string.
    filter += '\0';
    filter += pattern;
    filter += '\0';
    ++count;
}

std::string BuildFileDialogFilter(int kind, int* countOut) {
    std::string filter;
    int count = 0;
    switch (kind) {
        case kFileDialogDesigns:
            AppendFilterSuffix(filter, count, LoadStringResource(kIdsAllSimulations), ".wzn", ".wzq", ".ckt");
            AppendFilterSuffix(filter, count, LoadStringResource(kIdsThisEditionSimulations), ".wzn");
            AppendFilterSuffix(filter, count, LoadStringResource(kIdsSiblingSimulations), ".wzq");
            AppendFilterSuffix(filter, count, LoadStringResource(kIdsOlderSimulations), ".ckt");
            break;
        case kFileDialogBitmaps:
            AppendFilterSuffix(filter, count, LoadStringResource(kIdsBitmapFiles), ".bmp");
            break;
        case kFileDialogMovies:
            AppendFilterSuffix(filter, count, LoadStringResource(kIdsFlashFiles), ".swf");
            break;
        default:
            break;
    }
    // Added for unknown kinds too, so the list is never empty: designs have five entries, bitmaps
    // two.
    AppendFilterSuffix(filter, count, LoadStringResource(kIdsAllFiles));
    // Together with the last entry's NUL this makes the double NUL that ends the list.
    filter += '\0';
    if (countOut) *countOut = count;
    return filter;
}

bool ShowOpenFileDialog(int kind, std::string& basePath, std::string& name, std::string* relative, bool offerSave,
                        bool relativeToBase) {
    if (relativeToBase && basePath.empty()) {
        if (offerSave &&
            Ui().MessageBox(LoadStringResource(kIdsMustSaveFirst), MessageStyle::YesNo, MessageAnswer::Yes) ==
                MessageAnswer::Yes) {
            if (CVexoDoc* doc = TheMainFrame().GetActiveDocument()) {
                doc->DoFileSave();
                // basePath is the caller's string, so the new base stays with the caller even if
                // the dialog is then cancelled.
                basePath = doc->GetPathName();
            }
        }
        // Reached with an empty base when the save was not offered, was declined or left the
        // document without a path.
        if (basePath.empty()) return false;
    }
    std::string start = name;
    if (!start.empty() && start.back() == '/') start += "Somecirc.ckt";
    if (relativeToBase) {
        std::string absolute;
        if (start.empty()) absolute.clear();
        else if (!MakeAbsolutePath(start, basePath, &absolute)) absolute = start;
        start = absolute;
    }
    FileDialogRequest request;
    request.save = false;
    request.filter = BuildFileDialogFilter(kind, &request.filterCount);
    request.startName = start;
    request.defaultExtension = "wzn";
    request.hideReadOnly = true;
    request.overwritePrompt = true;
    std::string chosen;
    if (!Ui().RunFileDialog(request, chosen) || chosen.empty()) return false;
    name = chosen;
    // A path that cannot be expressed relative to the base is stored in full.
    if (relativeToBase && relative) {
        std::string rel;
        *relative = MakeRelativePath(chosen, basePath, &rel) ? rel : chosen;
    }
    return true;
}

bool ChooseFileThroughDialog(int kind, const std::string& basePath, std::string& current, std::string* relative) {
    // Without a base (an unsaved design) the file is named by its full path.
    std::string base = basePath;
    // The base is a copy because the dialog takes it by reference. Relative mode is asked for only
    // with a base, so the early refusal for an empty base cannot happen here.
    return ShowOpenFileDialog(kind, base, current, relative, false, relative != nullptr && !base.empty());
}
