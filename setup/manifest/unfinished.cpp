#include "setup/manifest/unfinished.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/fileio.h"
#include "setup/manifest/manifest.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordName = "kronodex-setup.unfinished";

// The runtime folder, opened; -1 when there is none.
int openRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') {
        return -1;
    }
    return ::open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

std::optional<Manifest> readRecord(int folder) {
    const int fd = ::openat(folder, kRecordName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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

}  // namespace

bool UnfinishedFolders::Note(const std::vector<fs::path>& folders, std::string& why) {
    const int runtime = openRuntimeFolder();
    if (runtime < 0) {
        return true;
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
                         WriteFileAtomicallyAt(runtime, kRecordName, text, kRecordName, why);
    ::close(runtime);
    return written;
}

void UnfinishedFolders::Clear() {
    const int runtime = openRuntimeFolder();
    if (runtime >= 0) {
        ::unlinkat(runtime, kRecordName, 0);
        ::close(runtime);
    }
}

bool UnfinishedFolders::Finish() {
    const int runtime = openRuntimeFolder();
    if (runtime < 0) {
        return false;
    }
    const std::optional<Manifest> record = readRecord(runtime);
    if (record) {
        std::vector<fs::path> folders;
        for (const ManifestEntry& entry : record->entries) {
            if (entry.directory()) {
                folders.push_back(entry.path);
            }
        }
        std::sort(folders.begin(), folders.end(),
                  [](const fs::path& a, const fs::path& b) { return a.string() > b.string(); });
        for (const fs::path& folder : folders) {
            // What a killed rewrite of a manifest left in a folder Setup was making
            // is its own; rmdir removes only an empty folder, and never follows a
            // link at its end.
            if (reachedDirectly(folder)) {
                removeOwnTemporaries(folder);
                ::rmdir(folder.c_str());
            }
        }
        ::unlinkat(runtime, kRecordName, 0);
    }
    ::close(runtime);
    return record.has_value();
}

}  // namespace setup
