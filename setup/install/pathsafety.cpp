#include "setup/install/pathsafety.h"

#include <filesystem>

#include "setup/session/setuppaths.h"

namespace setup {

namespace fs = std::filesystem;

std::optional<std::string> FindEscapingInfEntry(const SetupInf& inf) {
    for (std::size_t i = 0; i < inf.GetDstDirCount(); ++i) {
        if (!IsContainedRelativePath(inf.GetDstDir(i))) {
            return "[DstDirs] " + inf.GetDstDir(i);
        }
    }
    for (std::size_t i = 0; i < inf.GetFileCount(); ++i) {
        const auto entry = inf.GetFileEntry(i);
        if (!entry) {
            continue;
        }
        // Directory numbers that name no entry resolve to "", which stays inside.
        if (!entry->srcDirPath.empty() && !IsContainedRelativePath(entry->srcDirPath)) {
            return "[SrcDirs] " + entry->srcDirPath;
        }
        if (!entry->dstDirPath.empty() && !IsContainedRelativePath(entry->dstDirPath)) {
            return "[DstDirs] " + entry->dstDirPath;
        }
        if (!IsBareFileName(entry->srcFile)) {
            return "[Files] " + entry->srcFile;
        }
        if (!IsBareFileName(entry->dstFile)) {
            return "[Files] " + entry->dstFile;
        }
    }
    return std::nullopt;
}

bool StaysInside(const std::string& top, const std::string& directory) {
    std::error_code error;
    const fs::path realTop = fs::weakly_canonical(top, error);
    if (error) {
        return false;
    }
    // weakly_canonical follows every link of the part that exists.
    const fs::path real = fs::weakly_canonical(directory, error);
    if (error) {
        return false;
    }
    return IsWithinDirectory(real.string(), realTop.string());
}

std::optional<std::string> FindEscapingDestination(const SetupInf& inf,
                                                   const std::string& destDir) {
    for (std::size_t i = 0; i < inf.GetDstDirCount(); ++i) {
        const std::string path = InfPathToPosix(inf.GetDstDir(i));
        const std::string directory = path == "." ? destDir : JoinPath(destDir, path);
        if (!StaysInside(destDir, directory)) {
            return directory;
        }
    }
    return std::nullopt;
}

}  // namespace setup
