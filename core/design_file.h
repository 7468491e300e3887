// Reading and writing whole design files: one archived CCircuit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive.h"

class CCircuit;
class CPart;

// Thrown while loading a design whose version record names a later
// version of the program than this one: the load is refused.
class CLaterVersionException : public CArchiveException {
public:
    CLaterVersionException() : CArchiveException(badSchema, "the design was made by a later version") {}
};

// Why a design file could not be read, in words a user can act on.
enum class DesignReadFailure { None, Missing, Folder, Unreadable, TooLarge, Empty, NotADesign, Damaged, LaterVersion };

// Reads the whole file for loading as a design. On failure `message` is one
// plain line naming the file as the user gave it (`shownName`).
bool ReadDesignFileBytes(const std::string& path, const std::string& shownName, std::vector<uint8_t>& bytes,
                         std::string& message);
// True when the bytes begin as a design file does: with the record of a
// design class.
bool BeginsLikeDesign(const uint8_t* data, size_t size);
// The kind of a failed load of these bytes: an exception of a later version,
// bytes that are no design at all, or a damaged design.
DesignReadFailure ClassifyLoadFailure(const uint8_t* data, size_t size, bool laterVersion);
// One plain line for a failed load naming the file; a damaged file names
// the byte where reading stopped and then the reader's own detail.
std::string DescribeLoadFailure(DesignReadFailure kind, const std::string& shownName, size_t stopOffset,
                                const std::string& detail);

struct DesignLoadResult {
    std::unique_ptr<CCircuit> design;  // null when the load failed
    std::string error;                 // why it failed; empty on success
    std::vector<std::string> warnings; // problems that did not stop the load
};

// Reads a design from the bytes of a design file and runs its after-load.
// The file-version word is this build's again afterwards, also when the
// load fails. Load warnings also go to the UI service's warnings list. The
// error is one plain line naming the file as `shownName`.
DesignLoadResult LoadDesignFromBytes(const uint8_t* data, size_t size, const std::string& shownName = "the design");
DesignLoadResult LoadDesignFile(const std::string& path);

// The bytes of a design file holding the design.
std::vector<uint8_t> SaveDesignToBytes(CCircuit& design);
// A part's own stored form, without its class record: what a command that
// may leave the part as it was compares before and after.
std::vector<uint8_t> SavePartToBytes(CPart& part);
// Writes the design to a temporary file in the target's folder and renames
// it over the target, so that a failed save never damages the old file.
// False (with the reason) when the file could not be written.
bool SaveDesignFile(CCircuit& design, const std::string& path, std::string* error = nullptr);

// The process-wide transfer state while a design object is written or read:
// this build's file-version word, no pending top-level object, and the
// whole-design switch as asked (set for files and documents, where
// selections are stored as 0). The version word is this build's again
// afterwards and the switch as it was, also when the transfer fails.
class DesignTransferScope {
public:
    explicit DesignTransferScope(bool wholeDesign);
    ~DesignTransferScope();
    DesignTransferScope(const DesignTransferScope&) = delete;
    DesignTransferScope& operator=(const DesignTransferScope&) = delete;

private:
    bool savedWholeDesign_;
};

// Design files larger than this are refused before they are read.
constexpr uint64_t kMaxDesignFileSize = uint64_t{1} << 30;
