/*
 * Finds the folders and files the program works with, and reads or changes how they stand on disk.
 * The models and blocks getters share one road: the settings file is asked first, then the data
 * folder found from the running program's own location. Names that stand for a file indirectly are
 * turned into paths, and write permission is mapped to a read-only attribute. File-system queries
 * go through error codes or C calls, so a missing file ends in a fallback value rather than an
 * exception from them.
 */
#include "app/app_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/profile_settings.h"
#include "platform/settings_file.h"

namespace fs = std::filesystem;

namespace {

constexpr int kIdsModels = 38007;
constexpr int kIdsBlocks = 38008;
constexpr const char* kPathsSection = "Paths";
// Longest folder the settings keep (the settings always held at most this).
constexpr size_t kMaxPathLength = 259;

bool FolderExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// A configured folder comes back as it was stored, with no '/' added, while the fallback ends in
// '/'.
std::string ConfiguredFolder(const char* key, int folderNameId) {
    SettingsFile settings(kSettingsFileName);
    std::string value = settings.GetString(kPathsSection, key).value_or(std::string());
    // The cut comes before the existence test, so an overlong value is tested, and perhaps
    // returned, in its shortened form.
    if (value.size() > kMaxPathLength) value.resize(kMaxPathLength);
    if (!value.empty() && FolderExists(value)) return value;
    const std::string name = LoadStringResource(folderNameId);
    const std::string candidate = FindProgramDataRoot(name) + name + "/";
    return FolderExists(candidate) ? candidate : value;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // The cast matters: tolower is undefined for a negative char, which a UTF-8 byte can be.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "file:///a%20b" → "/a b"; empty for anything else.
std::string FileUriPath(const std::string& name) {
    static constexpr std::string_view kScheme = "file://";
    if (name.compare(0, kScheme.size(), kScheme) != 0) return {};
    std::string rest = name.substr(kScheme.size());
    // Only local files: an empty host or "localhost".
    if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
    // What is left must start at the root, so a URI naming another host is refused here.
    if (rest.empty() || rest[0] != '/') return {};
    std::string out;
    for (size_t i = 0; i < rest.size(); ++i) {
        // Both digits must lie inside the text; a '%' without two hex digits after it is copied as
        // it stands.
        if (rest[i] == '%' && i + 2 < rest.size()) {
            const int hi = HexDigit(rest[i + 1]), lo = HexDigit(rest[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // For "%2F" this is 2 * 16 + 15 = 47, the character '/'.
                const char c = static_cast<char>(hi * 16 + lo);
                // An encoded NUL would end the path early in C calls, so the whole URI is refused.
                if (c == '\0') return {};
                out += c;
                i += 2;
                continue;
            }
        }
        out += rest[i];
    }
    return out;
}

}  // namespace

std::string GetProgramDirectory() {
    std::error_code ec;
    // The link names the running executable whatever the current folder is.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty() || !exe.has_parent_path()) return "./";
    std::string dir = exe.parent_path().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string FindProgramDataRoot(const std::string& name) {
    const std::string program = GetProgramDirectory();
    std::error_code ec;
    if (name.empty() || fs::is_directory(fs::path(program) / name, ec)) return program;
    // A program in a folder of the build tree (tools, tests) finds the
    // folders of the program beside it.
    const fs::path parent = fs::path(program).parent_path().parent_path();
    // The program folder ends in '/', so the first parent_path only drops the slash: "/b/tools/"
    // gives "/b/tools", then "/b".
    if (fs::is_directory(parent / name, ec)) return parent.string() + "/";
    const fs::path shared = fs::path(program) / ".." / "share" / "vexo";
    // Normalising removes the "..": "/usr/bin/../share/vexo" becomes "/usr/share/vexo".
    if (fs::is_directory(shared / name, ec)) return shared.lexically_normal().string() + "/";
    return program;
}

std::string GetSettingsFilePath() { return SettingsFilePath(kSettingsFileName); }

std::string GetModelsPath() { return ConfiguredFolder("Models Path", kIdsModels); }
std::string GetBlocksPath() { return ConfiguredFolder("Blocks Path", kIdsBlocks); }

bool WriteModelsPath(const std::string& path) {
    return SettingsFile(kSettingsFileName).WriteString(kPathsSection, "Models Path", path);
}
bool WriteBlocksPath(const std::string& path) {
    return SettingsFile(kSettingsFileName).WriteString(kPathsSection, "Blocks Path", path);
}

std::string ResolveShellPath(const std::string& name) {
    if (name.empty()) return {};
    if (std::string uri = FileUriPath(name); !uri.empty()) return uri;
    std::error_code ec;
    if (!fs::is_symlink(name, ec)) return {};
    // canonical needs an existing target, so a dangling link gives an empty result.
    const fs::path target = fs::canonical(name, ec);
    return ec ? std::string() : target.string();
}

std::string AbsoluteDocumentPath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    const fs::path full = fs::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

bool SetFileAttributeBit(const std::string& path, bool set, unsigned bits) {
    if (path.empty()) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // The file must exist even when there is nothing to change.
    if (!(bits & kFileAttributeReadOnly)) return true;
    mode_t mode = st.st_mode & 07777;
    // Setting turns 0664 into 0444; clearing then gives 0644, so group write permission does not
    // come back.
    if (set) mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else mode |= S_IWUSR;
    return ::chmod(path.c_str(), mode) == 0;
}

bool IsFileReadOnly(const std::string& path) {
    struct stat st {};
    // A file that cannot be examined counts as not read-only, so a new file can be saved.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    // No write permission for anyone is the read-only attribute, also for a
    // user (such as root) whom the permissions would not stop.
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}
