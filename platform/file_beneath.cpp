#include "platform/file_beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using Components = std::vector<std::string>;

// The components of an absolute path as written: empty ones and "."
// dropped, ".." taking away the one before it (never above the root).
Components Normal(std::string_view path) {
    Components out;
    size_t i = 0;
    while (i < path.size()) {
        const size_t j = std::min(path.find('/', i), path.size());
        const std::string_view c = path.substr(i, j - i);
        if (c == "..") {
            if (!out.empty()) out.pop_back();
        } else if (!c.empty() && c != ".") {
            out.emplace_back(c);
        }
        i = j + 1;
    }
    return out;
}

std::string Join(const Components& parts) {
    std::string s;
    for (const std::string& c : parts) s += "/" + c;
    return s.empty() ? "/" : s;
}

// The path from the root: a relative one from the current folder.
bool Absolute(const std::string& path, std::string& out) {
    if (!path.empty() && path[0] == '/') {
        out = path;
        return true;
    }
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return false;
    out = std::string(cwd) + "/" + path;
    std::free(cwd);
    return true;
}

// The path with every link and ".." resolved by the file system.
bool Resolved(const std::string& path, Components& out) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return false;
    out = Normal(real);
    std::free(real);
    return true;
}

bool Within(const Components& folder, const Components& path) {
    return path.size() >= folder.size() && std::equal(folder.begin(), folder.end(), path.begin());
}

// Opens the name in the folder `dir` when it is a regular file, looked at
// first and compared after the open. The name's own link is followed only
// with `follow`.
BeneathOpen OpenRegularAt(int dir, const char* name, bool follow, int* fd) {
    struct stat before {};
    if (::fstatat(dir, name, &before, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return BeneathOpen::kMissing;
    if (S_ISLNK(before.st_mode)) return BeneathOpen::kOutside;
    if (!S_ISREG(before.st_mode)) return BeneathOpen::kNotRegular;
    const int f = ::openat(dir, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (f < 0) return errno == ELOOP ? BeneathOpen::kOutside : BeneathOpen::kMissing;
    struct stat after {};
    if (::fstat(f, &after) != 0 || !S_ISREG(after.st_mode) || after.st_dev != before.st_dev ||
        after.st_ino != before.st_ino) {
        ::close(f);
        return BeneathOpen::kNotRegular;
    }
    *fd = f;
    return BeneathOpen::kOpened;
}

}  // namespace

BeneathOpen OpenRegularFileBeneath(const std::string& folder, const std::string& path, int* fd) {
    *fd = -1;
    if (folder.empty()) return BeneathOpen::kOutside;
    if (path.empty()) return BeneathOpen::kMissing;
    std::string absFolder, absPath;
    if (!Absolute(folder, absFolder) || !Absolute(path, absPath)) return BeneathOpen::kMissing;
    Components real;
    if (!Resolved(absFolder, real)) return BeneathOpen::kMissing;
    // As written: inside the folder as named, or as the file system names it.
    const Components written = Normal(absPath);
    if (!Within(Normal(absFolder), written) && !Within(real, written)) return BeneathOpen::kOutside;
    // As resolved: every link followed, still inside.
    Components target;
    if (!Resolved(absPath, target)) return BeneathOpen::kMissing;
    if (!Within(real, target)) return BeneathOpen::kOutside;
    if (target.size() == real.size()) return BeneathOpen::kNotRegular;  // the folder itself
    // Down from the folder, no link followed: what was resolved above is
    // what opens, or nothing does.
    int dir = ::open(Join(real).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return BeneathOpen::kMissing;
    for (size_t i = real.size(); i + 1 < target.size(); ++i) {
        const int next = ::openat(dir, target[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(dir);
        if (next < 0) return error == ENOENT ? BeneathOpen::kMissing : BeneathOpen::kOutside;
        dir = next;
    }
    const BeneathOpen result = OpenRegularAt(dir, target.back().c_str(), false, fd);
    ::close(dir);
    return result;
}

int OpenRegularFile(const std::string& path) {
    int fd = -1;
    if (path.empty()) return -1;
    return OpenRegularAt(AT_FDCWD, path.c_str(), true, &fd) == BeneathOpen::kOpened ? fd : -1;
}
