#include "setup/manifest/unfinished.h"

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
            // rmdir removes only an empty folder, and never follows a link at its end.
            if (reachedDirectly(folder)) {
                ::rmdir(folder.c_str());
            }
        }
        ::unlinkat(runtime, kRecordName, 0);
    }
    ::close(runtime);
    return record.has_value();
}

}  // namespace setup
