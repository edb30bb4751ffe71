#include "setup/manifest/installrecord.h"

#include "platform/asciitext.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

fs::path joined(const fs::path& directory, const std::string& relative) {
    std::string path = relative;
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    fs::path normal = (directory / path).lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();  // "dest/." is "dest"
}

}  // namespace

void InstallRecord::noteSystemDirectory() {
    for (const char* library : {"Ver.DLL", "LZExpand.DLL"}) {
        snapshot_.take(systemDirectory_ / library);
    }
}

void InstallRecord::noteDestination(const SetupInf& inf, const std::string& destDir) {
    destination_ = joined(destDir, ".");
    snapshot_.take(destination_ / kManifestName);
    for (std::size_t i = 0; i < inf.GetDstDirCount(); ++i) {
        snapshot_.take(joined(destination_, inf.GetDstDir(i)));
    }
    for (const fs::path& file : menuFiles(inf)) {
        snapshot_.take(file);
    }
    snapshot_.take(menu_.configHome() / "autostart");
}

void InstallRecord::addFile(const fs::path& file) {
    extraFiles_.push_back(file);
}

std::vector<fs::path> InstallRecord::menuFiles(const SetupInf& inf) const {
    std::string groupFile, groupName;
    inf.GetDefPMGroup(groupFile, groupName);
    std::vector<fs::path> programs;
    for (std::size_t i = 0; i < inf.GetPmInfoCount(); ++i) {
        // The programs the items will start, installed or not yet.
        const PmInfoEntry* item = inf.pmItem(i);
        for (std::size_t f = 0; item && f < inf.GetFileCount(); ++f) {
            if (platform::equalsIgnoringCase(inf.file(f)->dstFile, item->fileName)) {
                programs.push_back(inf.file(f)->dstFile);
            }
        }
    }
    return menu_.entryFiles(groupName, groupFile, programs);
}

bool InstallRecord::write(const SetupInf& inf, std::string& why) {
    std::vector<ManifestEntry> entries;
    std::string ignored;
    if (auto earlier = ReadManifest(destination_, ignored)) {
        entries = *earlier;
    }
    const auto addFileEntry = [&](const fs::path& file) {
        if (auto entry = DescribeFile(file)) {
            entries.push_back(*entry);
        }
    };
    for (std::size_t i = 0; i < inf.GetFileCount(); ++i) {
        const FileEntry* file = inf.file(i);
        if (!file->installedDir.empty()) {
            addFileEntry(joined(file->installedDir, file->dstFile));
        }
    }
    for (const fs::path& file : menuFiles(inf)) {
        if (!snapshot_.existedBefore(file)) {
            addFileEntry(file);
        }
    }
    for (const fs::path& file : snapshot_.createdFiles()) {
        if (file != destination_ / kManifestName) {
            addFileEntry(file);
        }
    }
    for (const fs::path& file : extraFiles_) {
        addFileEntry(file);
    }
    for (const fs::path& directory : snapshot_.createdDirectories()) {
        ManifestEntry entry;
        entry.directory = true;
        entry.path = directory;
        entries.push_back(entry);
    }
    return WriteManifest(destination_, entries, why);
}

}  // namespace setup
