#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/directories.h"

namespace platform {

// Private-profile (INI) files.
//
// A file name without a directory names a file in the profile directory
// ($XDG_CONFIG_HOME/kronodex, default ~/.config/kronodex). File names are matched
// without regard to case there, so "Kronodex.ini" and "kronodex.ini" are one file.
// Section and key names are matched without regard to case; the first matching
// section and, inside it, the first matching key win. Every call reads the file
// afresh, so changes made by hand while the program runs are seen.

// The directory that holds profile files: the settings directory of
// platform/directories.h. Not created by this call.
inline std::filesystem::path profileDirectory() {
    return settingsDirectory();
}

// Full path of the profile file `file` (see above for the name rules).
std::filesystem::path profilePath(std::string_view file);

// The value of [section] key as a number: optional blanks, an optional sign and the
// decimal digits at the start of the value (0 when there are none). `defaultValue`
// when the file, the section or the key is absent. Saturates at the int range.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         std::string_view file);

// The value of [section] key, or `defaultValue` when absent, cut to `size` - 1
// characters (the size of the caller's buffer, NUL included). Size 0 yields "".
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t size,
                                    std::string_view file);

// Creates or replaces [section] key = text, creating the section and the file when
// needed. A null `text` removes the key. The file is replaced atomically and
// synced to disk: a reader, or a crash at any moment, sees the old or the new
// content, never a mix. Returns false when the file could not be written (the
// old content is then left as it was).
bool WritePrivateProfileString(std::string_view section, std::string_view key, const char* text,
                               std::string_view file);

// The parsed form of a profile file, kept line by line so that a rewrite changes
// only the lines it must. Takes any bytes: lines that are not sections or entries
// are kept and ignored.
class ProfileText {
public:
    explicit ProfileText(std::string content);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Sets or (with nullopt) removes a key; returns true when the content changed.
    bool set(std::string_view section, std::string_view key, std::optional<std::string_view> text);
    const std::string& content() const { return content_; }

private:
    std::string content_;
};

// Reads a decimal number the way GetPrivateProfileInt does.
long long parseProfileNumber(std::string_view text);

}  // namespace platform
