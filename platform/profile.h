#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directories.h"

namespace platform {

// Private-profile (INI) files. A leading UTF-8 byte-order mark is no part of the
// first line, and CR, LF and CR LF all end a line; a rewrite keeps the mark and
// each line's own line end, and lines it adds take the file's first line end.
//
// A file name without a directory names a file in the profile directory
// ($XDG_CONFIG_HOME/kronodex, default ~/.config/kronodex). File names are matched
// without regard to case there, so "Kronodex.ini" and "kronodex.ini" are one file.
// Section and key names are matched without regard to case; the first matching
// section and, inside it, the first matching key win. The parsed file is kept and
// reused while the file's identity (device, inode), size and times are unchanged,
// so changes made by hand while the program runs are seen.
//
// A file that is not a regular file (a FIFO, a directory, a device) is refused at
// once, never waited on; one that cannot be read reads as absent and is never
// replaced. Failures are reported on standard error, each once until a write
// succeeds again.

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
// content, never a mix. A new file is private to the user (mode 0600); a file
// without write permission is left alone. A symbolic link is written through: the
// file it names is replaced, or created when missing, and the link stays. Returns false when the
// file could not be written (the old content is then left as it was). A batch of one write.
bool WritePrivateProfileString(std::string_view section, std::string_view key, const char* text,
                               std::string_view file);

// Writes that belong together: they reach the file as one atomic rewrite, applied
// in the order they were made (new keys are added in that order), or not at all.
// Nothing is written before commit(); the destructor commits what is pending.
// A rewrite replaces only the version of the file it read: when another program
// (an editor, a second meter) saves the file in the meantime, the writes are
// applied again onto what it saved, so that neither save is lost.
class ProfileBatch {
public:
    explicit ProfileBatch(std::string_view file);
    ~ProfileBatch();
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;

    // As WritePrivateProfileString: a null `text` removes the key.
    void write(std::string_view section, std::string_view key, const char* text);
    // One rewrite of the file; true when written or when nothing changed. False
    // (and said on standard error) when it failed, or when the file was saved by
    // another program at each of 100 tries.
    bool commit();

private:
    struct Write {
        std::string section;
        std::string key;
        std::optional<std::string> text;
    };
    std::string file_;
    std::vector<Write> writes_;
};

// Removes the temporary files a save that was killed before its rename left
// beside the profile file `file`. For the one process that owns the file.
void RemoveProfileLeftovers(std::string_view file);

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
