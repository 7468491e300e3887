/*
 * Converts the file references stored in designs between relative and absolute form as plain text,
 * and finds the local file a reference means. Split breaks a reference into a root and components,
 * and the two Make functions compare or join those components and build new text from them. Only
 * FindExistingFile and IsNonEmptyFile touch the disk: the first turns separators into '/' and
 * walks the folders ignoring letter case, the second joins a relative reference to its base before
 * calling it. Nothing here keeps state between calls.
 */
#include "platform/file_paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

// Works left to right in place, so a colon just repaired counts as the '\' before the next one.
// "D::A" becomes "D:\A": the drive's own colon follows a letter and stays.
std::string FixPathColons(std::string path) {
    if (path.rfind("<LOCAL>=", 0) == 0) return path;
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == ':' && (path[i - 1] == '\\' || path[i - 1] == ':')) path[i] = '\\';
    return path;
}

namespace {

// Bytes outside A-Z pass unchanged, so accented letters must match exactly, whatever the locale.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualAsciiIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldAscii(x) == FoldAscii(y);
           });
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A reference split into its root and its components. The root is a drive
// ("D:"), a single separator, or a server share ("\\server\share"); a
// relative reference has none.
struct SplitPath {
    enum RootKind { kNone, kDrive, kSeparator, kShare } kind = kNone;
    std::string root;  // drive letter and colon, or server and share names
    bool driveRelative = false;  // "D:X" without a separator after the colon
    // Views into the text given to Split; that text must outlive this struct.
    std::vector<std::string_view> parts;
};

// Appends to `out` without clearing it. Runs of separators count as one and those at either end
// add no empty component, while "." and ".." are kept as they stand.
void SplitComponents(std::string_view s, std::vector<std::string_view>& out) {
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsPathSeparator(s[i])) ++i;
        size_t j = i;
        while (j < s.size() && !IsPathSeparator(s[j])) ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
}

SplitPath Split(std::string_view s) {
    SplitPath p;
    // The drive test comes first, and two leading separators are tested before one, since the
    // single-separator test would match both.
    if (s.size() >= 2 && IsDriveLetter(s[0]) && s[1] == ':') {
        p.kind = SplitPath::kDrive;
        p.root = std::string(s.substr(0, 2));
        p.driveRelative = s.size() == 2 || !IsPathSeparator(s[2]);
        s.remove_prefix(2);
    } else if (s.size() >= 2 && IsPathSeparator(s[0]) && IsPathSeparator(s[1])) {
        std::vector<std::string_view> all;
        SplitComponents(s, all);
        p.kind = SplitPath::kShare;
        for (size_t i = 0; i < all.size() && i < 2; ++i) p.root += "\\" + std::string(all[i]);
        p.parts.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(2, all.size())), all.end());
        return p;
    } else if (!s.empty() && IsPathSeparator(s[0])) {
        p.kind = SplitPath::kSeparator;
    }
    SplitComponents(s, p.parts);
    return p;
}

// Two relative references share no root, because nothing in the text tells where they start. A
// drive-relative one depends on that drive's current folder and is refused as well.
bool SameRoot(const SplitPath& a, const SplitPath& b) {
    if (a.kind == SplitPath::kNone || a.kind != b.kind || a.driveRelative || b.driveRelative) return false;
    return EqualAsciiIgnoringCase(a.root, b.root);
}

}  // namespace

std::string_view PathFileName(std::string_view path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view PathFolder(std::string_view path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

// Drops the leading folders both have in common, then writes one "..\" for each base folder left
// over. "D:\A\PICS\P.BMP" against "D:\A\X\Y.WZN" shares A, leaves X, and gives "..\PICS\P.BMP".
bool MakeRelativePath(std::string_view path, std::string_view baseFile, std::string* result) {
    *result = std::string(path);
    // The pieces are views of the arguments, so neither may point into `*result`, which has
    // already been overwritten.
    const SplitPath p = Split(path);
    const SplitPath b = Split(baseFile);
    if (!SameRoot(p, b) || p.parts.empty() || b.parts.empty()) return false;
    // The base names a file: its folder is every component but the last.
    const size_t baseFolders = b.parts.size() - 1;
    // Stops before the path's last component so that a file name is left to write. The subtraction
    // relies on the check above that `parts` is not empty.
    const size_t limit = std::min(baseFolders, p.parts.size() - 1);
    size_t common = 0;
    while (common < limit && EqualAsciiIgnoringCase(p.parts[common], b.parts[common])) ++common;
    std::string out;
    const size_t ups = baseFolders - common;
    // The leading dot is what lets MakeAbsolutePath accept the result later.
    if (ups == 0) out = ".\\";
    for (size_t i = 0; i < ups; ++i) out += "..\\";
    for (size_t i = common; i < p.parts.size(); ++i) {
        if (i > common) out += '\\';
        out += p.parts[i];
    }
    *result = std::move(out);
    return true;
}

// Starts from the base's folders and applies the reference's components one by one.
// "..\PICS\P.BMP" with base "D:\A\X\Y.WZN" starts at A, X, drops X and gives "D:\A\PICS\P.BMP".
bool MakeAbsolutePath(std::string_view path, std::string_view baseFile, std::string* result) {
    *result = std::string(path);
    if (path.empty() || path[0] != '.') return false;
    const std::string_view folder = PathFolder(baseFile);
    if (folder.empty()) return false;
    const SplitPath b = Split(folder);
    // A drive or share takes '\' even when written with '/'; otherwise a folder that mixes both
    // separators takes '/'.
    const bool windowsForm = b.kind == SplitPath::kDrive || b.kind == SplitPath::kShare ||
                             (folder.find('\\') != std::string_view::npos && folder.find('/') == std::string_view::npos);
    const char sep = windowsForm ? '\\' : '/';

    std::vector<std::string_view> parts = b.parts;
    std::vector<std::string_view> added;
    SplitComponents(path, added);
    for (std::string_view c : added) {
        if (c == ".") continue;
        // With base folder "D:\A\", "..\..\P.BMP" gives "D:\P.BMP", as the surplus ".." is
        // dropped. With base folder "A\" it gives "..\P.BMP", because the second ".." has nothing
        // left to undo.
        if (c == "..") {
            // Never above the root; a relative base keeps what it cannot undo.
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (b.kind == SplitPath::kNone) parts.push_back(c);
            continue;
        }
        parts.push_back(c);
    }

    std::string out;
    switch (b.kind) {
        case SplitPath::kDrive:
            out = b.root;
            // A base such as "D:X\" gets no separator after the colon, which would change its
            // meaning to the drive's root.
            if (!b.driveRelative) out += sep;
            break;
        case SplitPath::kShare: out = b.root + sep; break;
        case SplitPath::kSeparator: out = std::string(1, sep); break;
        case SplitPath::kNone: break;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += sep;
        out += parts[i];
    }
    // A relative base can cancel out entirely, as "A\" with ".." does; the folder itself is then
    // named.
    if (out.empty()) out = ".";
    *result = std::move(out);
    return true;
}

std::string ToLocalPath(std::string_view reference) {
    std::string out(reference);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string FindExistingFile(std::string_view reference) {
    namespace fs = std::filesystem;
    if (reference.empty()) return {};
    const std::string local = ToLocalPath(reference);
    std::error_code ec;
    // The error-code overloads keep file-system trouble from throwing; an unreadable path counts
    // as not found.
    if (fs::is_regular_file(local, ec)) return local;

    std::vector<std::string_view> parts;
    SplitComponents(local, parts);
    const bool absolute = local[0] == '/';
    fs::path current = absolute ? fs::path("/") : fs::path();
    for (std::string_view part : parts) {
        const fs::path exact = current.empty() ? fs::path(part) : current / part;
        // Dot components are taken without a lookup, since a directory listing does not return
        // them.
        if (part == "." || part == ".." || fs::exists(exact, ec)) {
            current = exact;
            continue;
        }
        // The first entry, in name order, that matches without regard to case.
        std::string best;
        // Listing needs a real folder name, but `current` stays empty so that a relative result
        // gets no "./" in front.
        const fs::path folder = current.empty() ? fs::path(".") : current;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // Listing order is unspecified, so the smallest name is taken to give the same answer
            // each time.
            if (EqualAsciiIgnoringCase(name, part) && (best.empty() || name < best)) best = name;
        }
        if (best.empty()) return {};
        current = current.empty() ? fs::path(best) : current / best;
    }
    return fs::is_regular_file(current, ec) ? current.string() : std::string();
}

bool IsNonEmptyFile(std::string_view reference, std::string_view baseFile) {
    if (reference.empty()) return false;
    std::string full(reference);
    if (Split(reference).kind == SplitPath::kNone) {
        // MakeAbsolutePath takes only references that begin with a dot, so "PICS\P.BMP" is passed
        // as ".\PICS\P.BMP". When the base has no folder, the bare reference is tried instead.
        const std::string dotted = reference[0] == '.' ? std::string(reference) : ".\\" + std::string(reference);
        if (!MakeAbsolutePath(dotted, baseFile, &full)) full = std::string(reference);
    }
    const std::string local = FindExistingFile(full);
    if (local.empty()) return false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(local, ec);
    // On failure `file_size` returns a huge value, so the error must be tested before the size.
    return !ec && size > 0;
}
