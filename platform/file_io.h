// Whole-file reads, and writes that replace a file without ever leaving it
// half-written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the whole file into `bytes`. False, with the reason, when the path
// is not a regular file, the file is larger than `maxSize` or it cannot be
// read whole.
bool ReadFileBytes(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes, std::string& reason);

// Writes to a temporary file beside the target and renames it over the
// target, so that a failed write leaves the old file whole. Through a
// symbolic link the file it names is replaced and the link stays. The new
// file keeps the old one's permissions; a file made anew gets what the
// process's file-creation mask allows. False, with the reason, when
// anything fails; the temporary file is then removed.
bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes, std::string& reason);
