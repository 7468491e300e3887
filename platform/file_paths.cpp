#include "platform/file_paths.h"

std::string FixPathColons(std::string path) {
    if (path.rfind("<LOCAL>=", 0) == 0) return path;
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == ':' && (path[i - 1] == '\\' || path[i - 1] == ':')) path[i] = '\\';
    return path;
}
