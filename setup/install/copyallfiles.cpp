#include "setup/install/copyallfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/diagnostics.h"
#include "setup/install/beneath.h"
#include "setup/install/diskprompt.h"
#include "setup/install/findinstalllocation.h"
#include "setup/install/installjournal.h"
#include "setup/install/installonefile.h"
#include "setup/install/pathsafety.h"
#include "setup/install/progressdialog.h"
#include "setup/install/versionconflictdialog.h"
#include "setup/resources/destdirdialog.h"
#include "setup/resources/initializingdialog.h"
#include "setup/resources/progressdialogids.h"
#include "setup/resources/stringtable.h"
#include "setup/session/metermessages.h"
#include "setup/session/setuppaths.h"

namespace setup {

using namespace resources;

namespace {

std::string underRoot(const std::string& root, const std::string& infPath) {
    const std::string path = InfPathToPosix(infPath);
    return path == "." ? root : JoinPath(root, path);
}

// A SETUP.INF directory as a path relative to the folder it is joined to.
std::string relativeOf(const std::string& infPath) {
    const std::string path = InfPathToPosix(infPath);
    return path.empty() ? "." : path;
}

// `directory` as a path below `top` (both as Setup builds them), or nullopt when
// it lies elsewhere (a shared file's system directory).
std::optional<std::string> relativeBelow(const std::string& top, const std::string& directory) {
    const std::filesystem::path relative =
        std::filesystem::path(directory).lexically_normal().lexically_relative(
            std::filesystem::path(top).lexically_normal());
    if (relative.empty() || *relative.begin() == "..") {
        return std::nullopt;
    }
    return relative.string();
}

enum class Attempt { Next, Again, Failed };

// A file written and checked in its folder, waiting to be synced and renamed
// into place with the others.
struct PendingFile {
    std::shared_ptr<DirectoryHandle> folder;
    std::string temporary;
    std::string dstFile;
    std::string dstDir;       // as recorded and shown
    std::string targetFile;   // dstDir/dstFile
    std::string currentFile;  // the copy found elsewhere, removed once replaced; "" for none
    std::size_t index = 0;
};

// Syncs every waiting file, renames each into place, then syncs each folder once:
// the order package managers use, so the disk writes them together while each
// name still shows the old file or the new one, whole.
bool putInPlace(SetupSession& session, std::vector<PendingFile>& pending) {
    bool allPlaced = true;
    std::vector<bool> synced(pending.size(), false);
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const int fd = ::openat(pending[i].folder->fd(), pending[i].temporary.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        synced[i] = fd >= 0 && ::fdatasync(fd) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
    }
    std::vector<int> folders;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const PendingFile& file = pending[i];
        const int folder = file.folder->fd();
        if (!synced[i] ||
            ::renameat(folder, file.temporary.c_str(), folder, file.dstFile.c_str()) != 0) {
            platform::ReportFailure("cannot put " + file.targetFile +
                                    " in place: " + std::strerror(errno));
            ::unlinkat(folder, file.temporary.c_str(), 0);
            allPlaced = false;
            continue;
        }
        // The copy found in another folder goes, unless it is the file just placed.
        struct stat placed {
        }, current{};
        if (!file.currentFile.empty() &&
            ::fstatat(folder, file.dstFile.c_str(), &placed, AT_SYMLINK_NOFOLLOW) == 0 &&
            ::lstat(file.currentFile.c_str(), &current) == 0 && S_ISREG(current.st_mode) &&
            (current.st_ino != placed.st_ino || current.st_dev != placed.st_dev)) {
            ::unlink(file.currentFile.c_str());
        }
        if (session.journal) {
            session.journal->written(file.targetFile);
        }
        if (!session.inf.SetFileInstalledDir(file.index, file.dstDir)) {
            platform::ReportFailure("the directory of " + file.dstFile +
                                    " is too long to be recorded for its menu item");
        }
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    }
    for (const int folder : folders) {
        ::fsync(folder);
    }
    pending.clear();
    return allPlaced;
}

// One attempt at the index-th file.
Attempt attemptFile(SetupSession& session, platform::DialogWindow& progress, std::size_t index,
                    std::vector<PendingFile>& pending) {
    const auto entry = session.inf.GetFileEntry(index);
    if (!entry) {
        return Attempt::Failed;
    }
    progress.setText(kProgressItem, entry->displayName);
    const std::string srcDir = underRoot(session.SourceRoot, entry->srcDirPath);
    std::string dstDir = underRoot(session.DestDir, entry->dstDirPath);
    const auto refuse = [&](int message, const std::string& path) {
        ShowSetupMessage(session, &progress, message, platform::MB_OK | platform::MB_ICONASTERISK,
                         {path});
        return Attempt::Failed;
    };
    if (srcDir.size() > kMaxPathLength - 20 || dstDir.size() > kMaxPathLength - 20) {
        return refuse(kPathTooLong, srcDir.size() > dstDir.size() ? srcDir : dstDir);
    }
    // A link on the disk, to a folder or to a file, may not lead off it; the
    // kernel resolves the paths below the disk's folder and refuses such a link.
    const std::string srcRelative = relativeOf(entry->srcDirPath);
    const DirectoryHandle sourceRoot = DirectoryHandle::Open(session.SourceRoot);
    DirectoryHandle source;
    if (sourceRoot.valid()) {
        source = OpenBeneath(sourceRoot, srcRelative, Beneath::Anywhere);
        if (!source.valid() && LedOutside(errno)) {
            return refuse(kUnsafeEntry, srcDir);
        }
        if (source.valid() &&
            !FileBeneath(sourceRoot, JoinPath(srcRelative, entry->srcFile), Beneath::Anywhere) &&
            LedOutside(errno)) {
            return refuse(kUnsafeEntry, JoinPath(srcDir, entry->srcFile));
        }
    }
    std::string currentDir;
    const LocateOutcome located = FindInstallLocation(*session.versionLibrary, entry->shared,
                                                      entry->dstFile, dstDir, currentDir);
    if (located == LocateAbort) {
        return Attempt::Failed;
    }
    if (located == LocateSkip) {
        return Attempt::Next;
    }
    const unsigned flags = located == LocateKeepOld ? VIFF_DONTDELETEOLD : 0u;
    // The folder the file goes to, opened from the open destination without any
    // link; the version library is handed that very folder (its pinned path), so
    // a folder swapped for a link meanwhile changes nothing.
    DirectoryHandle localRoot;
    const DirectoryHandle* root = session.destination.get();
    if (!root) {
        localRoot = DirectoryHandle::Open(session.DestDir);
        root = &localRoot;
    }
    const auto below = relativeBelow(session.DestDir, dstDir);
    const auto target = std::make_shared<DirectoryHandle>(
        below ? OpenBeneath(*root, *below, Beneath::NoLinks) : DirectoryHandle::Open(dstDir));
    if (!target->valid() && below && LedOutside(errno)) {
        return refuse(kUnsafeDestination, dstDir);
    }
    const std::string pinnedTarget = target->pinnedPath();
    const std::string writeDir = pinnedTarget.empty() ? dstDir : pinnedTarget;
    const std::string pinnedSource = source.pinnedPath();
    const std::string readDir = pinnedSource.empty() ? srcDir : pinnedSource;
    const std::string targetFile = JoinPath(dstDir, entry->dstFile);
    if (session.journal) {
        std::string why;
        if (!session.journal->willWrite(targetFile, why)) {
            platform::ReportFailure("cannot record " + targetFile + ": " + why);
            return Attempt::Failed;
        }
    }
    // Where the folder is held open, the checked copy waits to be put in place
    // with the others.
    std::string temporary;
    std::string* deferred = pinnedTarget.empty() ? nullptr : &temporary;
    switch (InstallOneFile(session, progress, flags, entry->srcFile, entry->dstFile, readDir,
                           writeDir, currentDir, dstDir, deferred)) {
        case InstallAbort:
            return Attempt::Failed;
        case InstallSkipped:
            return Attempt::Next;
        case InstallDone:
            if (!temporary.empty()) {
                const bool keepOld = (flags & VIFF_DONTDELETEOLD) != 0;
                pending.push_back({target, temporary, entry->dstFile, dstDir, targetFile,
                                   currentDir.empty() || keepOld
                                       ? std::string()
                                       : JoinPath(currentDir, entry->dstFile),
                                   index});
            } else {
                if (session.journal) {
                    session.journal->written(targetFile);
                }
                if (!session.inf.SetFileInstalledDir(index, dstDir)) {
                    platform::ReportFailure("the directory of " + entry->dstFile +
                                            " is too long to be recorded for its menu item");
                }
            }
            SendMeterMessage(progress, kProgressMeter, MeterSetCompleted,
                             static_cast<unsigned>(index + 1));
            return Attempt::Next;
        case InstallNoSource:
            break;
    }
    platform::ReportFailure("cannot read " + JoinPath(srcDir, entry->srcFile));
    DiskPromptBehaviour prompt(session, entry->diskDescription);
    const int answer =
        session.services.dialogs.runModalOwnedBy(progress, DiskPromptDialogTemplate(), prompt);
    if (answer == platform::IDOK) {
        return Attempt::Again;
    }
    if (answer != platform::IDCANCEL) {
        // The disk could not be asked for: the file is missing, so the run fails.
        platform::ReportFailure("cannot show the disk prompt for " + entry->srcFile);
    }
    return Attempt::Failed;
}

}  // namespace

void PreloadResources() {
    // The templates are data of the program; touching each builds it once.
    (void)InitializingDialog();
    (void)DestDirDialog();
    (void)DiskPromptDialogTemplate();
    (void)ProgressDialogTemplate();
    (void)VersionConflictDialogTemplate();
}

bool CopyAllFiles(SetupSession& session, platform::DialogWindow& progress) {
    PreloadResources();
    progress.setText(kProgressPhase, "Copying files...");
    const auto count = static_cast<unsigned>(session.inf.GetFileCount());
    SendMeterMessage(progress, kProgressMeter, MeterSetCompleted, 0);
    SendMeterMessage(progress, kProgressMeter, MeterSetTotal, count);
    // Files written so far are put in place however the loop ends: what was
    // installed before a cancel or a failure stays installed.
    std::vector<PendingFile> pending;
    bool copied = true;
    for (std::size_t i = 0; i < count && copied; ++i) {
        for (;;) {
            if (PumpAndCheckCancel(session, progress)) {
                copied = false;
                break;
            }
            const Attempt attempt = attemptFile(session, progress, i, pending);
            if (attempt == Attempt::Failed) {
                copied = false;
                break;
            }
            if (attempt == Attempt::Next) {
                break;
            }
        }
    }
    const bool placed = putInPlace(session, pending);
    return copied && placed;
}

}  // namespace setup
