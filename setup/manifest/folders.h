#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "setup/install/beneath.h"
#include "setup/manifest/manifest.h"

namespace setup {

// Reaches the paths a manifest records through folders opened from a few open
// base folders, each part without any link, so that a folder swapped for a link
// after the manifest was checked leads nowhere: every removal is made with
// `unlinkat` relative to the folder that was opened.
class RecordedFolders {
public:
    // `bases` in their canonical form; those that do not exist are left out.
    explicit RecordedFolders(const std::vector<std::filesystem::path>& bases);

    // The folder that holds `path`, opened below the deepest base above it (by its
    // own path, without following a link at its end, when no base is above it).
    // Invalid with errno set when it cannot be opened: ENOENT when it is gone,
    // ELOOP or EXDEV when a link is on the way.
    DirectoryHandle parentOf(const std::filesystem::path& path) const;
    // The folder `path` itself, opened the same way.
    DirectoryHandle open(const std::filesystem::path& path) const;

private:
    std::vector<std::pair<std::filesystem::path, DirectoryHandle>> bases_;
};

// What became of one recorded thing.
enum class Removal {
    Gone,     // it was not there (any more)
    Removed,  // it was removed now
    Kept,     // it stays: changed since it was installed, or not empty
    Failed,   // it could not be reached or removed (`why` says why)
};

// Removes the file `entry` records, only while it is a regular file of the size
// and SHA-256 recorded (hashed from the descriptor it is checked through).
Removal RemoveRecordedFile(const RecordedFolders& folders, const ManifestEntry& entry,
                           std::string& why);
// Removes a file a pending line names (one that was not there before): only a
// regular file, whatever it holds; anything else in its place is not Setup's.
Removal RemovePendingFile(const RecordedFolders& folders, const ManifestEntry& entry,
                          std::string& why);
// Removes a recorded directory when it is empty.
Removal RemoveRecordedDirectory(const RecordedFolders& folders, const std::filesystem::path& path,
                                std::string& why);
// Removes from the folder `path` the temporary copies of the recorded `files`
// in it (".NAME.XXXXXX", as the menu server and Setup write them) and, when an
// installation was `interrupted` there, those the version library and Setup
// leave when they are killed ("~verXXXXXX", ".kronodex-setup.manifest.XXXXXX").
void RemoveOwnTemporaries(const RecordedFolders& folders, const std::filesystem::path& path,
                          const std::set<std::string>& files, bool interrupted);

}  // namespace setup
