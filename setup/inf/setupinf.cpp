/*
 * Answers questions about the parsed description, either by position in file order or by the
 * numbers that [Files] lines use for disks and directories. GetFileEntry joins a file with the
 * texts its numbers name; SetFileInstalledDir later records where that file went, and GetPmItem
 * needs that record to build an item's path. The pointers handed out lead into the store's own
 * tables, so they are valid only until the store is cleared or added to.
 */
#include "setup/inf/setupinf.h"

#include "platform/asciitext.h"
#include "setup/inf/textroutines.h"

namespace setup {

namespace {

template <typename Entry>
const Entry* findByNumber(const std::vector<Entry>& table, std::uint16_t number) {
    for (const Entry& entry : table) {
        if (entry.number == number) {
            return &entry;
        }
    }
    return nullptr;
}

// The test for empty comes first because back() on an empty view is undefined.
bool endsInSeparator(std::string_view path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

}  // namespace

void SetupInf::GetDefPMGroup(std::string& groupFile, std::string& groupName) const {
    groupFile = groupFile_;
    groupName = groupName_;
}

std::string SetupInf::GetDstDir(std::size_t index) const {
    return index < dstDirs_.size() ? dstDirs_[index].path : std::string();
}

const DirEntry* SetupInf::dstDir(std::size_t index) const {
    return index < dstDirs_.size() ? &dstDirs_[index] : nullptr;
}

std::optional<ResolvedFileEntry> SetupInf::GetFileEntry(std::size_t index) const {
    if (index >= files_.size()) {
        return std::nullopt;
    }
    const FileEntry& entry = files_[index];
    ResolvedFileEntry resolved;
    if (const DiskEntry* disk = FindDisk(entry.diskNumber)) {
        resolved.diskDescription = disk->description;
    }
    resolved.displayName = entry.displayName;
    if (const DirEntry* dir = FindSrcDir(entry.srcDirNumber)) {
        resolved.srcDirPath = dir->path;
    }
    resolved.srcFile = entry.srcFile;
    if (const DirEntry* dir = FindDstDir(entry.dstDirNumber)) {
        resolved.dstDirPath = dir->path;
    }
    resolved.dstFile = entry.dstFile;
    resolved.shared = entry.shared;
    return resolved;
}

const DiskEntry* SetupInf::FindDisk(std::uint16_t number) const {
    return findByNumber(disks_, number);
}

const DirEntry* SetupInf::FindSrcDir(std::uint16_t number) const {
    return findByNumber(srcDirs_, number);
}

const DirEntry* SetupInf::FindDstDir(std::uint16_t number) const {
    return findByNumber(dstDirs_, number);
}

const FileEntry* SetupInf::file(std::size_t index) const {
    return index < files_.size() ? &files_[index] : nullptr;
}

const PmInfoEntry* SetupInf::pmItem(std::size_t index) const {
    return index < pmItems_.size() ? &pmItems_[index] : nullptr;
}

bool SetupInf::SetFileInstalledDir(std::size_t index, std::string_view directory) {
    if (index >= files_.size() || !FitsField(directory, FileEntry::kInstalledDirSize)) {
        return false;
    }
    files_[index].installedDir = std::string(directory);
    return true;
}

int SetupInf::GetPmItem(std::size_t index, std::string& itemText, std::string& path) const {
    if (index >= pmItems_.size()) {
        return -1;
    }
    const PmInfoEntry& item = pmItems_[index];
    // Set before the file is looked up, so itemText changes even when the result is -1; path
    // changes only on success.
    itemText = item.itemText;
    for (const FileEntry& entry : files_) {
        if (!platform::equalsIgnoringCase(entry.dstFile, item.fileName)) {
            continue;
        }
        // The first file with a matching name decides: if it was not installed, a later one of the
        // same name is not tried.
        if (entry.installedDir.empty()) {
            return -1;
        }
        path = entry.installedDir;
        if (!endsInSeparator(path)) {
            path += '/';
        }
        path += entry.dstFile;  // the installed file's own spelling
        // The 16-bit number widens to int, so 65,535 stays distinct from -1.
        return item.itemNumber;
    }
    return -1;
}

}  // namespace setup
