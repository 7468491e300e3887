// Reading and writing whole design files: one archived CCircuit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCircuit;

struct DesignLoadResult {
    std::unique_ptr<CCircuit> design;  // null when the load failed
    std::string error;                 // why it failed; empty on success
    std::vector<std::string> warnings; // problems that did not stop the load
};

// Reads a design from the bytes of a design file and runs its after-load.
// The file-version word is this build's again afterwards, also when the
// load fails. Load warnings also go to the UI service's warnings list.
DesignLoadResult LoadDesignFromBytes(const uint8_t* data, size_t size);
DesignLoadResult LoadDesignFile(const std::string& path);

// The bytes of a design file holding the design.
std::vector<uint8_t> SaveDesignToBytes(CCircuit& design);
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
