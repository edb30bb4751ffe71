#include "setup/manifest/unfinished.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/directories.h"
#include "platform/fileio.h"
#include "setup/manifest/manifest.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

// In the home folder, which exists before Setup makes anything and survives a
// reboot; the runtime folder, where earlier versions kept it, is emptied by one.
constexpr const char* kRecordName = ".kronodex-setup.unfinished";
constexpr const char* kEarlierRecordName = "kronodex-setup.unfinished";

int openFolder(const fs::path& folder) {
    return folder.is_absolute() ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
}

int openHomeFolder() {
    return openFolder(platform::homeDirectory());
}

// The runtime folder, opened; -1 when there is none.
int openRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime ? openFolder(runtime) : -1;
}

// What a kill left of a rewrite of the record: "." + its name + ".XXXXXX".
void removeRecordTemporaries(int folder) {
    const std::string prefix = "." + std::string(kRecordName) + ".";
    DIR* entries = ::fdopendir(::dup(folder));
    std::vector<std::string> ours;
    while (const dirent* item = entries ? ::readdir(entries) : nullptr) {
        const std::string_view name = item->d_name;
        if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix) {
            ours.emplace_back(name);
        }
    }
    if (entries) {
        ::closedir(entries);
    }
    for (const std::string& name : ours) {
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            ::unlinkat(folder, name.c_str(), 0);
        }
    }
}

// Removes the record `name` in `folder`. Not synced: a record a power loss
// brings back names only folders already gone, and the next run drops it.
void removeRecord(int folder, const char* name) {
    ::unlinkat(folder, name, 0);
}

std::optional<Manifest> readRecord(int folder, const char* name) {
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = platform::readSome(fd, buffer, sizeof buffer)) > 0 && text.size() < (1u << 20)) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::string why;
    return ParseManifest(text, why);
}

// No link on the way: the real path of the folder's parent is the path written.
bool reachedDirectly(const fs::path& folder) {
    std::error_code error;
    const fs::path parent = folder.parent_path();
    return fs::canonical(parent, error) == parent && !error;
}

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void removeOwnTemporaries(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* entries = fd >= 0 ? ::fdopendir(::dup(fd)) : nullptr;
    std::vector<std::string> ours;
    while (const dirent* item = entries ? ::readdir(entries) : nullptr) {
        if (IsSetupTemporary(item->d_name)) {
            ours.push_back(item->d_name);
        }
    }
    if (entries) {
        ::closedir(entries);
    }
    for (const std::string& name : ours) {
        struct stat info {};
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
            ::unlinkat(fd, name.c_str(), 0);
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
}

// Removes each folder the record `name` in `folder` names, deepest first and
// only when empty, then the record. True when there was one.
bool finishRecord(int folder, const char* name) {
    const std::optional<Manifest> record = readRecord(folder, name);
    if (!record) {
        return false;
    }
    std::vector<fs::path> folders;
    for (const ManifestEntry& entry : record->entries) {
        if (entry.directory()) {
            folders.push_back(entry.path);
        }
    }
    std::sort(folders.begin(), folders.end(),
              [](const fs::path& a, const fs::path& b) { return a.string() > b.string(); });
    for (const fs::path& made : folders) {
        // What a killed rewrite of a manifest left in a folder Setup was making
        // is its own; rmdir removes only an empty folder, and never follows a
        // link at its end.
        if (reachedDirectly(made)) {
            removeOwnTemporaries(made);
            if (::rmdir(made.c_str()) == 0) {
                syncFolder(made.parent_path());
            }
        }
    }
    removeRecord(folder, name);
    return true;
}

}  // namespace

bool UnfinishedFolders::Note(const std::vector<fs::path>& folders, std::string& why) {
    const int home = openHomeFolder();
    if (home < 0) {
        why = "cannot open the home folder: " + std::string(std::strerror(errno));
        return false;
    }
    Manifest record;
    for (const fs::path& folder : folders) {
        ManifestEntry entry;
        entry.kind = ManifestEntry::Directory;
        entry.path = folder;
        record.put(entry);
    }
    std::string text;
    const bool written = ManifestText(record, text, why) &&
                         WriteFileAtomicallyAt(home, kRecordName, text, kRecordName, why);
    ::close(home);
    return written;
}

void UnfinishedFolders::Clear() {
    const int home = openHomeFolder();
    if (home >= 0) {
        removeRecord(home, kRecordName);
        ::close(home);
    }
}

bool UnfinishedFolders::Finish() {
    bool found = false;
    const int home = openHomeFolder();
    if (home >= 0) {
        removeRecordTemporaries(home);
        found = finishRecord(home, kRecordName);
        ::close(home);
    }
    const int runtime = openRuntimeFolder();
    if (runtime >= 0) {
        found = finishRecord(runtime, kEarlierRecordName) || found;
        ::close(runtime);
    }
    return found;
}

}  // namespace setup
