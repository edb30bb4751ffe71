/*
 * Checks the paths of an installation description in two stages. The first judges the text of the
 * entries alone; the second joins the destination directories to the real destination and resolves
 * symbolic links, which the text cannot show. Both stop at the first offender and return its path.
 */
#include "setup/install/pathsafety.h"

#include <filesystem>

#include "setup/session/setuppaths.h"

namespace setup {

namespace fs = std::filesystem;

std::optional<std::string> FindEscapingInfEntry(const SetupInf& inf) {
    for (std::size_t i = 0; i < inf.GetDstDirCount(); ++i) {
        if (!IsContainedRelativePath(inf.GetDstDir(i)) || HasControlCharacter(inf.GetDstDir(i))) {
            return "[DstDirs] " + VisiblePath(inf.GetDstDir(i));
        }
    }
    for (std::size_t i = 0; i < inf.GetFileCount(); ++i) {
        const auto entry = inf.GetFileEntry(i);
        if (!entry) {
            continue;
        }
        // Directory numbers that name no entry resolve to "", which stays inside.
        if (!entry->srcDirPath.empty() && (!IsContainedRelativePath(entry->srcDirPath) ||
                                           HasControlCharacter(entry->srcDirPath))) {
            return "[SrcDirs] " + VisiblePath(entry->srcDirPath);
        }
        if (!entry->dstDirPath.empty() && (!IsContainedRelativePath(entry->dstDirPath) ||
                                           HasControlCharacter(entry->dstDirPath))) {
            return "[DstDirs] " + VisiblePath(entry->dstDirPath);
        }
        for (const std::string* name : {&entry->srcFile, &entry->dstFile}) {
            if (!IsBareFileName(*name) || HasControlCharacter(*name)) {
                return "[Files] " + VisiblePath(*name);
            }
        }
    }
    return std::nullopt;
}

// Both paths are resolved before they are compared, so a top that is itself reached through a link
// still matches. With top /opt/app and an existing link /opt/app/data to /etc, the second path
// becomes /etc and the answer is false. A path that cannot be resolved counts as outside.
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
        // A path of "." stands for destDir itself and is used without a join. The result names the
        // directory as joined, not the place a link leads to.
        const std::string directory = path == "." ? destDir : JoinPath(destDir, path);
        if (!StaysInside(destDir, directory)) {
            return directory;
        }
    }
    return std::nullopt;
}

}  // namespace setup
