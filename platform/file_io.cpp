#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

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

bool ReadFileBytes(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes, std::string& reason) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        reason = ec ? ec.message() : std::string(std::filesystem::exists(path, ec) ? "not a file" : "no such file");
        return false;
    }
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        reason = ec.message();
        return false;
    }
    if (size > maxSize) {
        reason = fmt::format("too large ({} bytes)", size);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = std::strerror(errno);
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        reason = "cannot read the whole file";
        return false;
    }
    return true;
}


// --- SafeFileWriter ---

namespace {

// Removes what killed writes of `target` left beside it: regular files of
// this user named ".NAME." and six made-up letters or digits (not all small
// letters, which a word would be), last written before
// `target` (just renamed into place) was, or in the same tick of the
// file system's clock. A write that another process has under way and
// wrote to since stays.
void RemoveStaleTemporaries(const std::string& target) {
    const fs::path path(target);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string prefix = "." + path.filename().string() + ".";
    struct stat done {};
    if (::stat(target.c_str(), &done) != 0) return;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        const auto tail = name.begin() + static_cast<std::ptrdiff_t>(prefix.size());
        if (!std::all_of(tail, name.end(), [](unsigned char c) { return std::isalnum(c) != 0; })) continue;
        // A word of the user's own (".NAME.backup") is no made-up name.
        if (std::all_of(tail, name.end(), [](unsigned char c) { return std::islower(c) != 0; })) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        const bool older = st.st_mtim.tv_sec < done.st_mtim.tv_sec ||
                           (st.st_mtim.tv_sec == done.st_mtim.tv_sec && st.st_mtim.tv_nsec <= done.st_mtim.tv_nsec);
        if (older) ::unlink(it->path().c_str());
    }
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
    int streamFd = -1;
    if (StandardStreamFd(path, streamFd)) {
        fd_ = ::fcntl(streamFd, F_DUPFD_CLOEXEC, 3);
        if (fd_ < 0) return Fail("cannot write", path, errno);
        way_ = OutputWay::kStream;
        return true;
    }
    struct stat st {};
    bool exists = false;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Fail("cannot write", path, EISDIR);
        if (!S_ISREG(st.st_mode)) {
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0) return Fail("cannot write", path, errno);
            way_ = OutputWay::kStream;
            return true;
        }
        exists = true;
        std::error_code ec;
        const fs::path resolved = fs::canonical(path, ec);
        if (!ec) target_ = resolved.string();
    } else if (errno == ENOENT) {
        // A new file, perhaps named through a link that leads nowhere yet.
        std::error_code ec;
        if (fs::is_symlink(path, ec)) {
            const fs::path resolved = fs::weakly_canonical(path, ec);
            if (!ec) target_ = resolved.string();
        }
    } else {
        return Fail("cannot write", path, errno);
    }

    const fs::path target(target_);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // A rename would part the file from its other names.
    bool inPlace = exists && st.st_nlink > 1;
    if (!inPlace) {
        // Six made-up characters that are not all small letters, so that a
        // later save tells a temporary left by a killed one from a word of
        // the user's own (".NAME.backup").
        const std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
        for (int attempt = 0; attempt < 100; ++attempt) {
            temp_ = pattern;
            fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
            if (fd_ < 0) break;
            const auto tail = temp_.end() - 6;
            if (!std::all_of(tail, temp_.end(), [](unsigned char c) { return std::islower(c) != 0; })) break;
            ::close(fd_);
            ::unlink(temp_.c_str());
            fd_ = -1;
            errno = EEXIST;
        }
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
