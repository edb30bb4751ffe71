/*
 * Checks in two ways that an installation stays within its directories. FindEscapingInfEntry
 * judges the description's paths and names by their text alone and reports the first bad one,
 * while FindEscapingDestination asks StaysInside to resolve the links on disk for each destination
 * directory. The second answer therefore depends on the file system at the time of the call.
 */
#include "setup/install/pathsafety.h"

#include <filesystem>

#include "setup/resources/stringtable.h"
#include "setup/session/setuppaths.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

// The refusal of `text`, found in `section` on `line`: a control character is
// named as one, anything else leads outside.
std::optional<InfRefusal> refusal(const char* section, const std::string& text, std::size_t line,
                                  bool containedPath) {
    const bool control = HasControlCharacter(text);
    if (!control && containedPath) {
        return std::nullopt;
    }
    const std::string where = line ? " on line " + std::to_string(line) : std::string();
    return InfRefusal{control ? resources::kInfControlCharacter : resources::kUnsafeEntry,
                      std::string(section) + " " + VisiblePath(text) + where};
}

}  // namespace

std::optional<InfRefusal> FindEscapingInfEntry(const SetupInf& inf) {
    // Every destination directory is checked, even one that no file uses, because CreateDestTree
    // makes them all.
    for (std::size_t i = 0; i < inf.GetDstDirCount(); ++i) {
        const DirEntry* dir = inf.dstDir(i);
        if (auto refused =
                refusal("[DstDirs]", dir->path, dir->line, IsContainedRelativePath(dir->path))) {
            return refused;
        }
    }
    for (std::size_t i = 0; i < inf.GetFileCount(); ++i) {
        const FileEntry* file = inf.file(i);
        // Directory numbers that name no entry resolve to "", which stays inside.
        for (const auto& [section, dir] :
             {std::pair{"[SrcDirs]", inf.FindSrcDir(file->srcDirNumber)},
              std::pair{"[DstDirs]", inf.FindDstDir(file->dstDirNumber)}}) {
            if (dir && !dir->path.empty()) {
                if (auto refused = refusal(section, dir->path, dir->line,
                                           IsContainedRelativePath(dir->path))) {
                    return refused;
                }
            }
        }
        // A name is joined to a directory that passed above, so one with a path in it could still
        // lead out.
        for (const std::string* name : {&file->srcFile, &file->dstFile}) {
            if (auto refused = refusal("[Files]", *name, file->line, IsBareFileName(*name))) {
                return refused;
            }
        }
    }
    return std::nullopt;
}

bool StaysInside(const std::string& top, const std::string& directory) {
    std::error_code error;
    // The top is resolved as well, so a link on the way to it does no harm: with /opt/app leading
    // to /data/app, /opt/app/bin becomes /data/app/bin and is inside.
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
        // Joined the same way as in CreateDestTree, so the path tested is the path made.
        const std::string directory = path == "." ? destDir : JoinPath(destDir, path);
        if (!StaysInside(destDir, directory)) {
            return directory;
        }
    }
    return std::nullopt;
}

}  // namespace setup
