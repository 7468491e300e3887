// Small helpers for the file paths that designs store.
//
// Designs store references in their Windows form ("..\PICS\P.BMP",
// "D:\A\X.WZN"): both '\' and '/' count as separators inside a reference,
// and references keep that form in the program. Only where a file is
// opened or tested (the file-system boundary) is a reference turned into a
// local path, and a name that is not there exactly is looked up again
// without regard to letter case.
#pragma once

#include <string>
#include <string_view>

// Repairs stored paths whose separators were written as colons: each ':'
// that directly follows '\' or ':' becomes '\'. Paths that begin with
// "<LOCAL>=" name a built-in resource and are left alone.
std::string FixPathColons(std::string path);

// Whether the character separates path components in a reference.
constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The last component of a reference (after its last separator).
std::string_view PathFileName(std::string_view path);
// The reference up to and including its last separator; empty without one.
std::string_view PathFolder(std::string_view path);

// The reference as a path relative to the folder of the base file, in the
// Windows form (".\P.BMP", "..\PICS\P.BMP"). Components compare without
// regard to case; the path's own remainder keeps its case. When the two do
// not share their root (the same drive, or both beginning with a
// separator) the path comes back unchanged and the answer is false.
bool MakeRelativePath(std::string_view path, std::string_view baseFile, std::string* result);
// A reference beginning with "." resolved against the folder of the base
// file, "." and ".." taken out (never above the root); separators as the
// base writes them. Any other reference, or a base without a folder, comes
// back unchanged (answer false). Works on the text alone: the process's
// current folder is neither read nor changed.
bool MakeAbsolutePath(std::string_view path, std::string_view baseFile, std::string* result);

// The reference as a local path: '\' becomes '/'.
std::string ToLocalPath(std::string_view reference);
// The local path of an existing file for the reference: the path itself
// when it is there, otherwise the first path whose components match it
// without regard to (ASCII) letter case. Empty when there is none.
std::string FindExistingFile(std::string_view reference);
// The reference (a relative one joined to the folder of the base file)
// names an existing file that is not empty.
bool IsNonEmptyFile(std::string_view reference, std::string_view baseFile);
