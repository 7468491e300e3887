// Small process-wide services of the application: the program's folder,
// the settings file and the folders it configures, path repairs and file
// tests, and the resolution of names that are not plain paths. The string
// table (platform/string_table.h), engineering formatting
// (platform/engineering_format.h) and the path helpers of stored references
// (FixPathColons, MakeAbsolutePath, IsNonEmptyFile in platform/file_paths.h)
// come from the platform layer; this header brings them along.
#pragma once

#include <string>

#include "platform/engineering_format.h"
#include "platform/file_paths.h"
#include "platform/string_table.h"

// The folder of the program file, ending in '/'; "./" when it cannot be
// found.
std::string GetProgramDirectory();

// The folder that holds the program's own folder `name` (help pages,
// Models, Blocks), ending in '/': the program's folder, else the folder
// above the build tree's program folder (tools and tests), else the
// installed share/vexo; the program's folder when none holds it.
std::string FindProgramDataRoot(const std::string& name);

// Where the program's settings file ("zenbrook.ini") lives.
std::string GetSettingsFilePath();

// The configured Models and Blocks folders (settings file, section
// "Paths"); when none is set or it does not exist, the program folder's
// "Models" ("Blocks") folder (FindProgramDataRoot) when that exists, else
// the value read.
std::string GetModelsPath();
std::string GetBlocksPath();
bool WriteModelsPath(const std::string& path);
bool WriteBlocksPath(const std::string& path);

// The file-system path a name stands for when it is not a plain path: a
// "file:" URI, or a symbolic link (its final target). Empty when the name
// is a plain path or cannot be resolved.
std::string ResolveShellPath(const std::string& name);

// The path made absolute against the current folder and normalised, so
// that a document (and the recent-file list) finds its file from any
// folder; an empty path stays empty.
std::string AbsoluteDocumentPath(const std::string& path);

// The read-only attribute (bit 1) of a file as the write permissions show
// it: with `set` the bits are added (write permission taken away);
// without it the bits that are set are cleared (owner write permission
// given). False for an empty path or when the file's status cannot be read
// or written. Other bits are ignored.
constexpr unsigned kFileAttributeReadOnly = 1;
bool SetFileAttributeBit(const std::string& path, bool set, unsigned bits);
// The file has no write permission for anyone, or the process may not
// write it.
bool IsFileReadOnly(const std::string& path);
