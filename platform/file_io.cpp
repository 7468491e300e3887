#include "platform/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "platform/text_encoding.h"

namespace {

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

namespace fs = std::filesystem;

// Below this many bytes a replacing or streaming write keeps them; more go out.
constexpr size_t kBufferSize = 64 * 1024;

// The file descriptor that a standard stream name stands for: the stream
// meant is the one the process has, whatever it leads to.
bool StandardStreamFd(const std::string& path, int& fd) {
    if (path == "/dev/stdout") {
        fd = 1;
        return true;
    }
    if (path == "/dev/stderr") {
        fd = 2;
        return true;
    }
    std::string_view number;
    for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"})
        if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
            number = std::string_view(path).substr(prefix.size());
    if (number.empty() || number.size() > 9) return false;
    int value = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    fd = value;
    return true;
}

// Syncs a folder after a rename in it, so that the new name outlives a
// crash. A folder that cannot be opened or a file system that cannot sync
// folders is left as it is; a sync that fails is reported.
bool SyncFolder(const fs::path& folder, int& error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    bool ok = true;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        error = errno;
        ok = false;
    }
    ::close(fd);
    return ok;
}

// The permissions of a file made anew: what the process's file-creation
// mask allows of read and write for everyone.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

namespace {

// What a path that is not a regular file is, in a reader's words.
const char* NotRegularReason(mode_t mode) {
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    if (S_ISFIFO(mode)) return "a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
    if (S_ISSOCK(mode)) return "a socket, not a regular file";
    return "not a regular file";
}

}  // namespace

bool ReadFileBytes(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes, std::string& reason) {
    bytes.clear();
    // Opened without waiting, so that a named pipe with no writer is
    // refused at once rather than waited on; what is opened is then looked
    // at itself, so that nothing put in the path's place meanwhile is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = NotRegularReason(st.st_mode);
        return false;
    }
    const auto tooLarge = [&](uint64_t size) {
        reason = fmt::format("too large ({} bytes; at most {} are read)", size, maxSize);
        return false;
    };
    if (static_cast<uint64_t>(st.st_size) > maxSize) return tooLarge(static_cast<uint64_t>(st.st_size));
    // A file may grow while it is read, and some report no size at all: the
    // reading stops one byte past the limit whatever the size said.
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > maxSize) {
                bytes.clear();
                return tooLarge(have);
            }
            const uint64_t cap = maxSize < SIZE_MAX ? maxSize + 1 : SIZE_MAX;
            bytes.resize(static_cast<size_t>(std::min<uint64_t>(cap, std::max<uint64_t>(have * 2, 4096))));
        }
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = std::strerror(errno);
            bytes.clear();
            return false;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    if (have > maxSize) {
        bytes.clear();
        return tooLarge(have);
    }
    bytes.resize(have);
    return true;
}


// --- SafeFileWriter ---

namespace {

// Every temporary file a write makes is named ".NAME.vexo-save.XXXXXX"
// beside the file NAME it replaces, the six characters made up by mkstemp.
// The infix is what marks it as the writer's own: the clean-up below takes
// no other name.
constexpr std::string_view kTemporaryInfix = ".vexo-save.";
constexpr size_t kTemporaryTail = 6;
// As many symbolic links as the system itself follows for one name.
constexpr int kMaxLinks = 40;

// The longest name a file in `folder` may have.
size_t NameMax(const fs::path& folder) {
    const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<size_t>(max) : NAME_MAX;
}

// FNV-1a: the same 64 bits for the same name in every run.
uint64_t NameHash(std::string_view name) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// What a temporary file of `name` is called up to its made-up tail:
// ".NAME.vexo-save.". A name too long for that within the folder's limit
// keeps as much of its beginning as fits, cut where a UTF-8 character
// starts, followed by "~" and the hash of the whole name, so that two
// long names that begin alike still have temporaries of their own.
std::string TemporaryPrefix(const std::string& name, size_t nameMax) {
    const size_t fixed = 1 + kTemporaryInfix.size() + kTemporaryTail;
    if (name.size() + fixed <= nameMax) return "." + name + std::string(kTemporaryInfix);
    const std::string hash = fmt::format("~{:016x}", NameHash(name));
    const size_t keep = nameMax > fixed + hash.size() ? nameMax - fixed - hash.size() : 0;
    return "." + CutUtf8(name, keep) + hash + std::string(kTemporaryInfix);
}

// True for `prefix` and the six letters or digits mkstemp makes up.
bool IsTemporaryName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kTemporaryTail || name.substr(0, prefix.size()) != prefix) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Removes what killed writes of `target` left beside it: in the folder it
// was written to, the files whose names are exactly what `Open` makes for
// it, that are regular files (a link is not followed) with no other name,
// belong to this user and were last written before `target` (just renamed
// into place) was, or in the same tick of the file system's clock. A write
// that another process has under way and wrote to since stays.
void RemoveStaleTemporaries(const std::string& target) {
    const fs::path path(target);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    const std::string name = path.filename().string();
    struct stat done {};
    const int listFd = ::fstatat(dirFd, name.c_str(), &done, AT_SYMLINK_NOFOLLOW) == 0 ? ::dup(dirFd) : -1;
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0) ::close(listFd);
        ::close(dirFd);
        return;
    }
    const std::string prefix = TemporaryPrefix(name, NameMax(folder));
    while (const dirent* entry = ::readdir(list)) {
        if (!IsTemporaryName(entry->d_name, prefix)) continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_nlink != 1 || st.st_uid != ::geteuid())
            continue;
        const bool older = st.st_mtim.tv_sec < done.st_mtim.tv_sec ||
                           (st.st_mtim.tv_sec == done.st_mtim.tv_sec && st.st_mtim.tv_nsec <= done.st_mtim.tv_nsec);
        if (older) ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(list);
    ::close(dirFd);
}

// The name a symbolic link leads to: its text, counted from the link's
// folder when relative. False, with errno set, when it cannot be read.
bool LinkTarget(const std::string& link, std::string& target) {
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) >= text.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    text.resize(static_cast<size_t>(n));
    const fs::path at(link);
    target = text.front() == '/' || !at.has_parent_path() ? text : (at.parent_path() / text).string();
    return true;
}

}  // namespace

SafeFileWriter::~SafeFileWriter() { Abandon(); }

bool SafeFileWriter::Fail(const char* what, const std::string& path, int error) {
    if (reason_.empty()) {
        reason_ = fmt::format("{} {}: {}", what, path, std::strerror(error));
        error_ = error;
    }
    return false;
}

bool SafeFileWriter::Open(const std::string& path) {
    Abandon();
    way_ = OutputWay::kNone;
    reason_.clear();
    error_ = 0;
    buffer_.clear();
    target_ = path;
    if (path.empty()) {
        reason_ = "no file named";
        return false;
    }
    // The name the output goes to: symbolic links are followed one by one
    // to the file they lead to, or to the name a new file is to have.
    std::string name = path;
    struct stat st {};
    bool exists = false;
    for (int links = 0;; ++links) {
        int streamFd = -1;
        if (StandardStreamFd(name, streamFd)) {
            fd_ = ::fcntl(streamFd, F_DUPFD_CLOEXEC, 3);
            if (fd_ < 0) return Fail("cannot write", path, errno);
            way_ = OutputWay::kStream;
            return true;
        }
        if (::lstat(name.c_str(), &st) != 0) {
            if (errno != ENOENT) return Fail("cannot write", path, errno);
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            break;
        }
        // A loop of links, or a chain longer than the system follows.
        if (links == kMaxLinks) return Fail("cannot write", path, ELOOP);
        std::string next;
        if (!LinkTarget(name, next)) return Fail("cannot write", path, errno);
        name = std::move(next);
    }
    if (exists) {
        if (S_ISDIR(st.st_mode)) return Fail("cannot write", path, EISDIR);
        if (!S_ISREG(st.st_mode)) {
            fd_ = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0) return Fail("cannot write", path, errno);
            way_ = OutputWay::kStream;
            return true;
        }
    }
    target_ = name;
    if (exists || name != path) {
        // Named from its real folder, as the messages show it.
        const fs::path named(name);
        std::error_code ec;
        const fs::path folder = fs::canonical(named.has_parent_path() ? named.parent_path() : fs::path("."), ec);
        if (!ec) target_ = (folder / named.filename()).string();
    }

    const fs::path target(target_);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // A rename would part the file from its other names.
    bool inPlace = exists && st.st_nlink > 1;
    if (!inPlace) {
        const std::string prefix = TemporaryPrefix(target.filename().string(), NameMax(folder));
        temp_ = (folder / (prefix + std::string(kTemporaryTail, 'X'))).string();
        fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            const int error = errno;
            temp_.clear();
            // A folder that takes no new file still lets a writable file
            // in it be rewritten.
            if (!exists || (error != EACCES && error != EPERM)) return Fail("cannot write", target_, error);
            inPlace = true;
        }
    }
    if (inPlace) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) return Fail("cannot write", target_, errno);
        way_ = OutputWay::kInPlace;
        return true;
    }
    way_ = OutputWay::kReplace;
    mode_t mode = NewFileMode();
    if (exists) {
        // Owner and group where the process may give them, else the group
        // alone (a member of it may), else the process's own.
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
        // After the change of owner, which clears the setuid bits.
        mode = st.st_mode & 07777;
    }
    if (::fchmod(fd_, mode) != 0) {
        Fail("cannot write", temp_, errno);
        Abandon();
        return false;
    }
    return true;
}

bool SafeFileWriter::FlushBuffer() {
    if (!buffer_.empty() && !WriteAll(fd_, buffer_.data(), buffer_.size())) return Fail("cannot write", target_, errno);
    buffer_.clear();
    return true;
}

bool SafeFileWriter::Write(const void* data, size_t size) {
    if (Failed()) return false;
    if (fd_ < 0) {
        reason_ = "cannot write: no file open";
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    // In place, nothing is overwritten before the whole text is known.
    if (way_ != OutputWay::kInPlace && buffer_.size() >= kBufferSize) return FlushBuffer();
    return true;
}

bool SafeFileWriter::Commit() {
    if (fd_ < 0) {
        if (!Failed()) reason_ = "cannot write: no file open";
        return false;
    }
    if (Failed()) {
        Abandon();
        return false;
    }
    bool ok = true;
    switch (way_) {
        case OutputWay::kStream:
            ok = FlushBuffer();
            break;
        case OutputWay::kReplace:
            ok = FlushBuffer() && (::fsync(fd_) == 0 || Fail("cannot write", target_, errno));
            break;
        case OutputWay::kInPlace: {
            // Room is claimed before the old text is touched, so that a
            // full disk or a size limit fails here with the file whole.
            const off_t size = static_cast<off_t>(buffer_.size());
            rlimit limit {};
            if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                static_cast<rlim_t>(size) > limit.rlim_cur)
                ok = Fail("cannot write", target_, EFBIG);
            else if (size > 0 && ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
                     errno != ENOSYS)
                ok = Fail("cannot write", target_, errno);
            ok = ok && (::lseek(fd_, 0, SEEK_SET) == 0 || Fail("cannot write", target_, errno)) && FlushBuffer() &&
                 (::ftruncate(fd_, size) == 0 || Fail("cannot write", target_, errno)) &&
                 (::fsync(fd_) == 0 || Fail("cannot write", target_, errno));
            break;
        }
        case OutputWay::kNone: break;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && ok) ok = Fail("cannot write", target_, errno);
    if (ok && way_ == OutputWay::kReplace) {
        if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            ok = Fail("cannot replace", target_, errno);
        } else {
            temp_.clear();
            RemoveStaleTemporaries(target_);
            const fs::path target(target_);
            int error = 0;
            if (!SyncFolder(target.has_parent_path() ? target.parent_path() : fs::path("."), error))
                ok = Fail("cannot sync the folder of", target_, error);
        }
    }
    Abandon();
    return ok;
}

void SafeFileWriter::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    buffer_.clear();
}

bool WriteFileReplacing(const std::string& path, std::string_view text, std::string& reason, int* error) {
    SafeFileWriter writer;
    if (writer.Open(path) && writer.Write(text) && writer.Commit()) return true;
    reason = writer.Reason();
    if (error) *error = writer.Error();
    return false;
}

bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes, std::string& reason, int* error) {
    return WriteFileReplacing(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                              reason, error);
}
