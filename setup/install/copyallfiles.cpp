#include "setup/install/copyallfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/asciitext.h"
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

// Two descriptors of one folder compare equal by what they name.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FolderId&) const = default;
};

FolderId folderId(int fd) {
    struct stat info {};
    ::fstat(fd, &info);
    return {info.st_dev, info.st_ino};
}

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

void recordInstalled(SetupSession& session, std::size_t index, const std::string& dstDir,
                     const std::string& dstFile, const std::string& targetFile, int fd) {
    if (session.journal) {
        session.journal->written(targetFile, fd);
    }
    if (!session.inf.SetFileInstalledDir(index, dstDir)) {
        platform::ReportFailure("the directory of " + dstFile +
                                " is too long to be recorded for its menu item");
        for (std::size_t i = 0; i < session.inf.GetPmInfoCount(); ++i) {
            const PmInfoEntry* item = session.inf.pmItem(i);
            session.menuItemLost |= item && platform::equalsIgnoringCase(item->fileName, dstFile);
        }
    }
}

// Renames one synced copy into place (`fd` is the copy) and records it from the
// descriptor that wrote it; false when it cannot be put in place.
bool placeOne(SetupSession& session, const PendingFile& file, int fd) {
    const int folder = file.folder->fd();
    if (fd < 0 || ::renameat(folder, file.temporary.c_str(), folder, file.dstFile.c_str()) != 0) {
        platform::ReportFailure("cannot put " + file.targetFile +
                                " in place: " + std::strerror(errno));
        ::unlinkat(folder, file.temporary.c_str(), 0);
        return false;
    }
    // The copy found in another folder goes, unless it is the file just placed.
    struct stat placed {
    }, current{};
    if (!file.currentFile.empty() && ::fstat(fd, &placed) == 0 &&
        ::lstat(file.currentFile.c_str(), &current) == 0 && S_ISREG(current.st_mode) &&
        (current.st_ino != placed.st_ino || current.st_dev != placed.st_dev)) {
        ::unlink(file.currentFile.c_str());
    }
    recordInstalled(session, file.index, file.dstDir, file.dstFile, file.targetFile, fd);
    return true;
}

// At most this many copies are synced at once.
constexpr std::size_t kSyncThreads = 8;

// Syncs each open copy in `copies`; one that cannot be synced is closed and set
// to -1. When threads sync them, this one calls `meanwhile` with each index. The syncs run side by
// side on a few threads: a journaling file system then commits them together, where one after
// another each waits for a commit of its own. Every sync has returned before this does.
void syncCopies(std::vector<int>& copies, const std::function<void(std::size_t)>& meanwhile) {
    std::vector<unsigned char> failed(copies.size(), 0);
    std::atomic<std::size_t> next{0};
    const auto syncSome = [&] {
        for (std::size_t i = next++; i < copies.size(); i = next++) {
            failed[i] = copies[i] >= 0 && ::fdatasync(copies[i]) != 0;
        }
    };
    // One copy is synced here; with more, the threads sync while this one reads.
    const std::size_t helpers = copies.empty() ? 0 : std::min(kSyncThreads - 1, copies.size() - 1);
    std::vector<std::thread> threads;
    try {
        while (threads.size() < helpers) {
            threads.emplace_back(syncSome);
        }
    } catch (const std::system_error&) {
        // No thread to spare: the ones started and this one sync them all.
    }
    if (!threads.empty()) {
        for (std::size_t i = 0; i < copies.size(); ++i) {
            meanwhile(i);
        }
    }
    syncSome();
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (failed[i]) {
            ::close(copies[i]);
            copies[i] = -1;
        }
    }
}

// Syncs every waiting file, renames each into place, then syncs each folder once:
// the order package managers use, so the disk writes them together while each
// name still shows the old file or the new one, whole.
bool putInPlace(SetupSession& session, std::vector<PendingFile>& pending) {
    std::vector<int> copies(pending.size(), -1);
    for (std::size_t i = 0; i < pending.size(); ++i) {
        copies[i] = ::openat(pending[i].folder->fd(), pending[i].temporary.c_str(),
                             O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    // While the disk works, the copies are read for their record.
    syncCopies(copies, [&](std::size_t i) {
        if (session.journal && copies[i] >= 0) {
            session.journal->willPlace(pending[i].targetFile, copies[i]);
        }
    });
    bool allPlaced = true;
    std::map<FolderId, int> folders;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (placeOne(session, pending[i], copies[i])) {
            folders.emplace(folderId(pending[i].folder->fd()), pending[i].folder->fd());
        } else {
            allPlaced = false;
        }
        if (copies[i] >= 0) {
            ::close(copies[i]);
        }
    }
    for (const auto& [id, fd] : folders) {
        ::fsync(fd);
    }
    pending.clear();
    return allPlaced;
}

// The source file of one entry, opened once below the disk's folder and read
// through that descriptor: a link that leads off the disk is refused, and a file
// swapped for one after it was opened changes nothing.
struct SourceFile {
    int fd = -1;
    std::string pinned;  // names the open file; "" when it could not be opened
    bool ledOutside = false;
    SourceFile() = default;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

void openSource(const SetupSession& session, const ResolvedFileEntry& entry, SourceFile& source) {
    const DirectoryHandle root = DirectoryHandle::Open(session.SourceRoot);
    source.fd = OpenFileBeneath(root, JoinPath(relativeOf(entry.srcDirPath), entry.srcFile),
                                Beneath::Anywhere);
    source.ledOutside = source.fd < 0 && root.valid() && LedOutside(errno);
    source.pinned = PinnedFilePath(source.fd);
}

// The folder a file goes to, opened from the open destination without any link
// (a shared file's system directory by its path); the version library is handed
// that very folder (its pinned path), so a folder swapped for a link meanwhile
// changes nothing.
std::shared_ptr<DirectoryHandle> openTarget(const SetupSession& session,
                                            const std::string& dstDir) {
    const auto below = relativeBelow(session.DestDir, dstDir);
    if (!below) {
        return std::make_shared<DirectoryHandle>(DirectoryHandle::Open(dstDir));
    }
    if (!session.destination) {
        errno = EBADF;
        return std::make_shared<DirectoryHandle>();
    }
    return std::make_shared<DirectoryHandle>(
        OpenBeneath(*session.destination, *below, Beneath::NoLinks));
}

// Shows the disk prompt for a source that cannot be read.
Attempt askForDisk(SetupSession& session, platform::DialogWindow& progress,
                   const ResolvedFileEntry& entry, const std::string& srcDir) {
    platform::ReportFailure("cannot read " + JoinPath(srcDir, entry.srcFile));
    DiskPromptBehaviour prompt(session, entry.diskDescription);
    const int answer =
        session.services.dialogs.runModalOwnedBy(progress, DiskPromptDialogTemplate(), prompt);
    if (answer == platform::IDOK) {
        return Attempt::Again;
    }
    if (answer != platform::IDCANCEL) {
        // The disk could not be asked for: the file is missing, so the run fails.
        platform::ReportFailure("cannot show the disk prompt for " + entry.srcFile);
    }
    return Attempt::Failed;
}

// What one attempt at a file works with.
struct FileAttempt {
    std::size_t index;
    const ResolvedFileEntry& entry;
    std::string srcDir;
    std::string dstDir;
};

// Installs the located file from its open source into its open folder.
Attempt installLocated(SetupSession& session, platform::DialogWindow& progress,
                       const FileAttempt& file, const SourceFile& source, unsigned flags,
                       const std::string& currentDir, std::vector<PendingFile>& pending) {
    const auto refuse = [&](const std::string& path) {
        ShowSetupMessage(session, &progress, kUnsafeDestination,
                         platform::MB_OK | platform::MB_ICONASTERISK, {path});
        return Attempt::Failed;
    };
    const auto target = openTarget(session, file.dstDir);
    if (!target->valid() && LedOutside(errno)) {
        return refuse(file.dstDir);
    }
    const std::string pinnedTarget = target->pinnedPath();
    const std::string writeDir = pinnedTarget.empty() ? file.dstDir : pinnedTarget;
    const std::string targetFile = JoinPath(file.dstDir, file.entry.dstFile);
    // A file this run already placed under the same name is the existing file
    // the new one is compared with: the batch so far goes into place first.
    const auto sameTarget = [&](const PendingFile& p) {
        return p.dstFile == file.entry.dstFile && target->valid() &&
               folderId(p.folder->fd()) == folderId(target->fd());
    };
    if (std::any_of(pending.begin(), pending.end(), sameTarget)) {
        putInPlace(session, pending);
    }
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
    const std::string readDir = source.pinned.empty() ? file.srcDir : "/proc/self/fd";
    const std::string readName =
        source.pinned.empty() ? file.entry.srcFile : std::to_string(source.fd);
    switch (InstallOneFile(session, progress, flags, readName, file.entry.dstFile, readDir,
                           writeDir, currentDir, file.dstDir, deferred)) {
        case InstallAbort:
            return Attempt::Failed;
        case InstallSkipped:
            return Attempt::Next;
        case InstallDone:
            break;
        case InstallNoSource:
            return askForDisk(session, progress, file.entry, file.srcDir);
    }
    if (!temporary.empty()) {
        const bool keepOld = (flags & VIFF_DONTDELETEOLD) != 0;
        pending.push_back({target, temporary, file.entry.dstFile, file.dstDir, targetFile,
                           currentDir.empty() || keepOld ? std::string()
                                                         : JoinPath(currentDir, file.entry.dstFile),
                           file.index});
    } else {
        const int placed = target->valid()
                               ? ::openat(target->fd(), file.entry.dstFile.c_str(),
                                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                               : -1;
        recordInstalled(session, file.index, file.dstDir, file.entry.dstFile, targetFile, placed);
        if (placed >= 0) {
            ::close(placed);
        }
    }
    SendMeterMessage(progress, kProgressMeter, MeterSetCompleted,
                     static_cast<unsigned>(file.index + 1));
    return Attempt::Next;
}

// One attempt at the index-th file.
Attempt attemptFile(SetupSession& session, platform::DialogWindow& progress, std::size_t index,
                    std::vector<PendingFile>& pending) {
    const auto entry = session.inf.GetFileEntry(index);
    if (!entry) {
        return Attempt::Failed;
    }
    progress.setText(kProgressItem, entry->displayName);
    FileAttempt file{index, *entry, underRoot(session.SourceRoot, entry->srcDirPath),
                     underRoot(session.DestDir, entry->dstDirPath)};
    const auto refuse = [&](int message, const std::string& path) {
        ShowSetupMessage(session, &progress, message, platform::MB_OK | platform::MB_ICONASTERISK,
                         {path});
        return Attempt::Failed;
    };
    if (file.srcDir.size() > kMaxPathLength - 20 || file.dstDir.size() > kMaxPathLength - 20) {
        return refuse(kPathTooLong,
                      file.srcDir.size() > file.dstDir.size() ? file.srcDir : file.dstDir);
    }
    SourceFile source;
    openSource(session, *entry, source);
    if (source.ledOutside) {
        return refuse(kUnsafeEntry, JoinPath(file.srcDir, entry->srcFile));
    }
    if (source.fd < 0) {
        return askForDisk(session, progress, *entry, file.srcDir);
    }
    std::string currentDir;
    const LocateOutcome located = FindInstallLocation(*session.versionLibrary, entry->shared,
                                                      entry->dstFile, file.dstDir, currentDir);
    if (located == LocateAbort) {
        return Attempt::Failed;
    }
    if (located == LocateSkip) {
        return Attempt::Next;
    }
    const unsigned flags = located == LocateKeepOld ? VIFF_DONTDELETEOLD : 0u;
    return installLocated(session, progress, file, source, flags, currentDir, pending);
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
