/*
 * Supplies the terminal marks of a picture set from a compiled table when the picture file is
 * unchanged, and from the picture otherwise. TerminalMarks asks the table only for a visual that
 * is neither loaded nor has known marks, stores a hit in that visual, and on both paths reads the
 * result back through FindMarks.
 */
#include "core/part_pictures.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "graphics/visual/picture_library.h"

CVisual* SharedPictures(int setId) { return CPictureLibrary::Instance().FindSet(setId); }

bool FindTableMarks(const PictureMarksTable& table, const CVisualDescription& set, std::vector<CVisual::Mark>* marks) {
    if (!table.directory || set.directory != table.directory || set.file.empty()) return false;
    const PictureMarksEntry* end = table.entries + table.entryCount;
    // The search compares with strcmp, so the table must be sorted in that same byte order. It
    // lands on the first entry of the file name; entries that share the name but differ in frame
    // size or inset follow directly.
    const PictureMarksEntry* at = std::lower_bound(table.entries, end, set.file, [](const PictureMarksEntry& e, const std::string& file) {
        return std::strcmp(e.file, file.c_str()) < 0;
    });
    for (; at != end && set.file == at->file; ++at) {
        if (at->frameWidth != set.frameWidth || at->frameHeight != set.frameHeight || at->markInset != set.markInset) continue;
        struct stat info {};
        const std::string path = set.directory + "/" + set.file;
        // Size and time must match exactly, down to the nanosecond. A mismatch or a missing file
        // returns false at once, with marks untouched.
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != at->fileSize ||
            info.st_mtim.tv_sec != at->modifiedSeconds || info.st_mtim.tv_nsec != at->modifiedNanoseconds)
            return false;
        if (marks) marks->assign(table.marks + at->firstMark, table.marks + at->firstMark + at->markCount);
        return true;
    }
    return false;
}

std::vector<CVisual::Mark> TerminalMarks(CVisual& visual) {
    // Looked up once: afterwards the marks are known, or the picture is
    // loaded by the scan and the table is not asked again.
    if (!visual.MarksKnown() && !visual.IsLoaded()) {
        std::vector<CVisual::Mark> marks;
        if (FindTableMarks(kProgramPictureMarks, visual.GetDescription(), &marks)) visual.SetKnownMarks(std::move(marks));
    }
    return visual.FindMarks();
}
