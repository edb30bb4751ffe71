#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "setup/install/controlcharacter.h"

namespace setup {

// The record of one installation, kept in its destination as
// "kronodex-setup.manifest": one line per thing setup created,
//   file <TAB> size <TAB> sha256 <TAB> absolute path
//   dir <TAB> absolute path
//   pending <TAB> 0 or 1 <TAB> absolute path
//   user <TAB> absolute path
// A "pending" file was about to be written when the line was made; 1 says a
// file stood at that path before. A manifest whose first line is "incomplete"
// belongs to an installation that has not finished (cancelled, failed or
// killed). The manifest of the files several installations share (in the
// system directory) names each installation that uses them in a "user" line.
// Every path is absolute and in its canonical form (no link on the way).
struct ManifestEntry {
    enum Kind { File, Directory, Pending, User };
    Kind kind = File;
    std::filesystem::path path;
    std::uint64_t size = 0;
    std::string sha256;          // lower-case hex
    bool existedBefore = false;  // for Pending

    bool directory() const { return kind == Directory; }
};

struct Manifest {
    bool incomplete = false;
    std::vector<ManifestEntry> entries;

    // The entry for `path` of `kind`, or null.
    const ManifestEntry* find(const std::filesystem::path& path, ManifestEntry::Kind kind) const;
    // Adds `entry`, replacing what the manifest said of its path: a file's line
    // replaces its pending one and the other way round.
    void put(const ManifestEntry& entry);
    // Removes every entry of `path` of `kind`.
    void drop(const std::filesystem::path& path, ManifestEntry::Kind kind);
};

inline constexpr const char* kManifestName = "kronodex-setup.manifest";

// The canonical form of `path`: its existing part with every link resolved, the
// rest as written, without "." or ".." parts.
std::filesystem::path CanonicalPath(const std::filesystem::path& path);

// The entry for an existing regular file (not a link); nullopt when it cannot be read.
std::optional<ManifestEntry> DescribeFile(const std::filesystem::path& file);
// The entry for the regular file open as `fd` (read from its start, the offset
// left alone), recorded as `path`: what was written is what is hashed.
std::optional<ManifestEntry> DescribeOpenFile(int fd, const std::filesystem::path& path);

// Whether `name` is a temporary file Setup makes while it rewrites a manifest
// (".kronodex-setup.manifest.XXXXXX") or installs a library of the disk
// (".Ver.DLL.XXXXXX"); one left by a kill is removed by the next run.
bool IsSetupTemporary(std::string_view name);

// Writes `bytes` as `name` in the folder open as `folderFd`, through a temporary
// file there that is synced and renamed over it (the folder is synced too), so
// the name holds the old text or the new one, whole. `shown` names the file in
// `why`.
bool WriteFileAtomicallyAt(int folderFd, const std::string& name, std::string_view bytes,
                           const std::string& shown, std::string& why);

// The text of `manifest`, one line per entry in a fixed order; false with `why`
// when a path holds a control character or is not absolute.
bool ManifestText(const Manifest& manifest, std::string& text, std::string& why);

// Parses a manifest's text; nullopt with `why` when a line is not one of the
// forms Setup writes (numbers included). In an incomplete manifest a last line
// cut short (a crash while it was appended) is left out.
std::optional<Manifest> ParseManifest(std::string_view text, std::string& why);

// Writes the manifest whole and atomically as `directory`/kManifestName. False
// with `why` when it cannot be written or a path holds a control character.
bool WriteManifest(const std::filesystem::path& directory, const Manifest& manifest,
                   std::string& why);
// The same in the folder open as `folderFd` (`directory` names it in messages).
bool WriteManifestAt(int folderFd, const std::filesystem::path& directory, const Manifest& manifest,
                     std::string& why);

// Reads `directory`'s manifest; nullopt with `why` when it is missing or a line
// is not one of the forms Setup writes (numbers included).
std::optional<Manifest> ReadManifest(const std::filesystem::path& directory, std::string& why);
// The same from the folder open as `folderFd`.
std::optional<Manifest> ReadManifestAt(int folderFd, const std::filesystem::path& directory,
                                       std::string& why);

// The manifest of an installation in progress: written whole (marked incomplete)
// when it starts, then one line appended and synced per call, so that each line
// is on the disk before the thing it names is made.
class ManifestJournal {
public:
    ManifestJournal() = default;
    ~ManifestJournal();
    ManifestJournal(const ManifestJournal&) = delete;
    ManifestJournal& operator=(const ManifestJournal&) = delete;

    // Starts the manifest in the folder open as `folderFd` (named `directory`).
    bool start(int folderFd, const std::filesystem::path& directory, const Manifest& initial,
               std::string& why);
    bool started() const { return fd_ >= 0; }
    // Appends one line for each entry, and syncs them when `sync`.
    bool append(const std::vector<ManifestEntry>& entries, bool sync, std::string& why);
    void close();

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

// Which of some paths (and every directory above them, up to the file system's
// root) exist at one moment; what exists later and not then was created since.
class ExistenceSnapshot {
public:
    void take(const std::filesystem::path& path);
    bool existedBefore(const std::filesystem::path& path) const { return existed_.count(path); }
    // The paths taken, and the directories above them, that did not exist.
    std::vector<std::filesystem::path> absentBefore() const;
    // The directories, among those taken, that exist now and did not before.
    std::vector<std::filesystem::path> createdDirectories() const;
    std::vector<std::filesystem::path> createdFiles() const;

private:
    std::set<std::filesystem::path> seen_;
    std::set<std::filesystem::path> existed_;
};

}  // namespace setup
