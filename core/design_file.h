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

// Design files larger than this are refused before they are read.
constexpr uint64_t kMaxDesignFileSize = uint64_t{1} << 30;
