// Whole-file reads, and the one writer through which every file the
// program and its tools write goes, so that a failed write is never taken
// for a good one and never leaves a regular file half-written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads the whole file into `bytes`. False, with the system's reason, when
// the path cannot be opened, is not a regular file (a folder, a device, a
// named pipe: refused at once, never waited on), holds more than `maxSize`
// bytes (also one that grows while it is read) or cannot be read whole.
bool ReadFileBytes(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes, std::string& reason);

// How an output reaches its target.
enum class OutputWay {
    kNone,     // not open
    kReplace,  // a temporary file beside the target, renamed over it at the end
    kInPlace,  // the regular file itself, rewritten at the end
    kStream,   // written through: a device, a pipe, a socket, a standard stream
};

// One output file. A regular file (or a new one) is written to a temporary
// file in the same folder, synced and renamed over the target, and the
// folder is synced after the rename: a failure at any point leaves the old
// file whole. The new file keeps the old one's owner and group (where the
// process may give them), its permissions and its setuid bits; a file made
// anew gets what the process's file-creation mask allows. Through a
// symbolic link, or a chain of them, the file at its end is written, made
// there when it does not exist yet, and the links stay; a loop of links is
// refused.
//
// A regular file is rewritten in place, keeping its inode, where a rename
// would lose something: when it has further hard links, or when its folder
// cannot take a temporary file but the file itself can be written. The
// whole text is then held until `Commit`, room for it is claimed first
// where the file system can, and only then is the file overwritten.
//
// A target that exists and is not a regular file (a character or block
// device, a named pipe, a socket) and the standard stream names
// ("/dev/stdout", "/dev/stderr", "/dev/fd/N", "/proc/self/fd/N") are
// written through as a stream; opening a named pipe waits for its reader.
//
// Every write, flush, sync and close is checked. Nothing is left behind by
// a failure, and the output counts as written only when `Commit` answers
// true. The temporary file is ".NAME.vexo-save.XXXXXX" beside the file
// NAME (a name too long for that keeps its beginning and a hash of the
// whole). A replace that succeeds also removes the temporary files that
// earlier writes of the same file left when they were killed half-way:
// only names of exactly that form, regular files of this user with no
// other name, older than this write. Destroying a writer that was not
// committed abandons its output.
class SafeFileWriter {
public:
    SafeFileWriter() = default;
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Prepares the output; false, with `Reason`, when the target cannot be
    // written (a folder, a missing folder, no permission).
    bool Open(const std::string& path);
    // Adds bytes; false once anything has failed.
    bool Write(const void* data, size_t size);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }
    // Finishes the output; false, with `Reason`, when any step failed.
    bool Commit();
    // Drops an unfinished output: a temporary file is removed and the old
    // file stays as it was.
    void Abandon();

    bool Failed() const { return !reason_.empty(); }
    // What failed, naming the file and the system's error text.
    const std::string& Reason() const { return reason_; }
    // The system's error number of the first failure; 0 when none or when
    // the failure had none.
    int Error() const { return error_; }
    OutputWay Way() const { return way_; }

private:
    bool FlushBuffer();
    bool Fail(const char* what, const std::string& path, int error);

    OutputWay way_ = OutputWay::kNone;
    int fd_ = -1;
    std::string target_;  // the file itself, symbolic links resolved
    std::string temp_;    // the temporary file while replacing
    std::vector<uint8_t> buffer_;
    std::string reason_;
    int error_ = 0;
};

// Writes `bytes` through a `SafeFileWriter`. False, with the reason (and
// the system's error number in `error` when given), when anything fails.
bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes, std::string& reason,
                        int* error = nullptr);
bool WriteFileReplacing(const std::string& path, std::string_view text, std::string& reason, int* error = nullptr);
