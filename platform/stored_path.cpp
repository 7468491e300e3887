/*
 * Checks a name's length as it comes from the archive, before its separators are repaired.
 */
#include "platform/stored_path.h"

#include <climits>

#include <fmt/format.h>

#include "platform/archive.h"
#include "platform/file_paths.h"

std::string ReadStoredPath(CArchive& ar) {
    std::string path = ar.ReadString();
    // PATH_MAX counts the ending NUL, so a name may have PATH_MAX - 1 bytes.
    if (path.size() >= PATH_MAX) {
        ar.AddWarning(fmt::format("a stored file name of {} bytes is longer than this system allows ({}); it is left out: {}",
                                  path.size(), PATH_MAX - 1, path));
        return {};
    }
    return FixPathColons(std::move(path));
}
