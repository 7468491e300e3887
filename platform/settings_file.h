// The settings file: a small INI file of sections and keys, read and
// written the way the program's settings always were (section and key
// names compare without case; values are text; records are stored as hex
// digits followed by a checksum byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where a settings file of that name lives: a name holding '/' is a path
// and used as it is; a plain name is looked up in $VEXO_SETTINGS_DIR, else
// $XDG_CONFIG_HOME/vexo, else $HOME/.config/vexo, else the current folder.
std::string SettingsFilePath(std::string_view name);

class SettingsFile {
public:
    explicit SettingsFile(std::string_view name);

    const std::string& Path() const { return path_; }

    // The value of a key; none when the file, the section or the key is
    // missing.
    std::optional<std::string> GetString(std::string_view section, std::string_view key) const;
    // Sets a key (creating the file, folder, section or key as needed).
    // The file is written to a temporary file and renamed over the old one.
    // False when the file cannot be written.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);

    // A raw record of exactly `size` bytes; none when it is missing, of
    // another size, not hex, or its checksum does not match.
    std::optional<std::vector<uint8_t>> GetStruct(std::string_view section, std::string_view key, size_t size) const;
    bool WriteStruct(std::string_view section, std::string_view key, const void* data, size_t size);

private:
    std::string path_;
};
