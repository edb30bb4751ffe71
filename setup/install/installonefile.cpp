#include "setup/install/installonefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "platform/diagnostics.h"
#include "setup/install/versionconflictdialog.h"
#include "setup/resources/stringtable.h"
#include "setup/resources/versionconflictdialogids.h"
#include "setup/session/setuppaths.h"

namespace setup {

namespace {

using namespace resources;

constexpr std::uint32_t kConflictMask =
    VIF_MISMATCH | VIF_SRCOLD | VIF_DIFFLANG | VIF_DIFFCODEPG | VIF_DIFFTYPE;

struct Row {
    std::uint32_t bit;
    int message;
};

// The order is the priority, as firstMatch stops at the first row that matches. A result with both
// VIF_FILEINUSE and VIF_CANNOTRENAME gives kFileInUse, because that row stands earlier.
constexpr Row kErrorTable[] = {
    {VIF_WRITEPROT, kWriteProtected},
    {VIF_CANNOTREADDST, kCannotReadExisting},
    {VIF_OUTOFMEMORY, kInstallNoMemory},
    {VIF_FILEINUSE, kFileInUse},
    {VIF_SHARINGVIOLATION, kSharingViolation},
    {VIF_ACCESSVIOLATION, kAccessViolation},
    {VIF_OUTOFSPACE, kOutOfSpace},
    {VIF_CANNOTRENAME, kCannotRename},
    {VIF_CANNOTDELETE, kCannotDelete},
    {VIF_CANNOTCREATE, kCannotCreateFile},
    {VIF_BUFFTOOSMALL, kTempNameTooLong},
};

constexpr Row kConflictTable[] = {
    {VIF_DIFFTYPE, kDifferentType},     {VIF_DIFFCODEPG, kDifferentCodePage},
    {VIF_DIFFLANG, kDifferentLanguage}, {VIF_SRCOLD, kSourceOlder},
    {VIF_MISMATCH, kMismatch},
};

template <std::size_t N>
int firstMatch(const Row (&table)[N], std::uint32_t result) {
    for (const Row& row : table) {
        if (result & row.bit) {
            return row.message;
        }
    }
    return 0;
}

// The name comes from the library, so it is joined to dstDir and deleted only when it is a bare
// file name; anything else is left alone.
void deleteTemporaryCopy(const std::string& dstDir, const std::string& tmpName) {
    if (IsBareFileName(tmpName)) {
        ::unlink(JoinPath(dstDir, tmpName).c_str());
    }
}

// A program or library in use can be replaced here: the running process keeps the
// old file until it ends. The temporary copy is renamed over the name in one step.
bool replaceFileInUse(const std::string& dstDir, const std::string& shownDir,
                      const std::string& tmpName, const std::string& dstFile,
                      const std::string& currentDir, unsigned flags) {
    if (!IsBareFileName(tmpName)) {
        return false;
    }
    const std::string target = JoinPath(dstDir, dstFile);
    const std::string temporary = JoinPath(dstDir, tmpName);
    // The data is flushed before the rename, so that after a crash the final name does not stand
    // for a file whose contents never reached the disk. O_NOFOLLOW makes the open fail when the
    // temporary name is a symbolic link.
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fdatasync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!synced || std::rename(temporary.c_str(), target.c_str()) != 0) {
        return false;
    }
    // The old copy goes only after the new one is in place. The comparison uses shownDir because
    // dstDir may spell the same directory another way; the file just renamed could then pass for a
    // copy elsewhere and be deleted.
    if (!currentDir.empty() && !(flags & VIFF_DONTDELETEOLD) &&
        JoinPath(currentDir, dstFile) != JoinPath(shownDir, dstFile)) {
        ::unlink(JoinPath(currentDir, dstFile).c_str());
    }
    return true;
}

}  // namespace

int InstallErrorMessage(std::uint32_t result) {
    return firstMatch(kErrorTable, result);
}

int ConflictReasonMessage(std::uint32_t result) {
    return firstMatch(kConflictTable, result);
}

namespace {

// One file's attempts, kept across the calls of its loop: the flags (which may
// gain VIFF_FORCEINSTALL) and the temporary name the library leaves.
struct FileInstall {
    SetupSession& session;
    platform::DialogWindow& owner;
    unsigned flags;
    const std::string& dstFile;
    const std::string& dstDir;
    const std::string& currentDir;
    const std::string& shownDir;
    std::string existingPath;
    std::vector<char> tmpName = std::vector<char>(kMaxPathLength + 1, '\0');
};

// The outcome of an error of the table, asked with Abort, Retry and Ignore;
// nullopt for Retry.
std::optional<InstallOutcome> askAboutError(FileInstall& file, int message, std::uint32_t result,
                                            const std::string& tmp) {
    const int answer = ShowSetupMessage(file.session, &file.owner, message,
                                        platform::MB_ABORTRETRYIGNORE | platform::MB_ICONQUESTION,
                                        {file.existingPath});
    if (result & VIF_TEMPFILE) {
        deleteTemporaryCopy(file.dstDir, tmp);
        file.tmpName[0] = '\0';
    }
    if (answer == platform::IDRETRY) {
        return std::nullopt;
    }
    return answer == platform::IDIGNORE ? InstallSkipped : InstallAbort;
}

// The outcome of a version conflict settled in the conflict dialog; nullopt when
// the new file is to be installed anyway (the flags then force it).
std::optional<InstallOutcome> askAboutConflict(FileInstall& file, std::uint32_t result,
                                               const std::string& tmp) {
    VersionConflict conflict{file.existingPath, JoinPath(file.dstDir, tmp), result};
    VersionConflictDialogBehaviour behaviour(file.session, conflict);
    const int choice = file.session.services.dialogs.runModalOwnedBy(
        file.owner, VersionConflictDialogTemplate(), behaviour);
    if (choice == kInstallNewButton) {
        file.flags |= VIFF_FORCEINSTALL;
        return std::nullopt;
    }
    if (result & VIF_TEMPFILE) {
        deleteTemporaryCopy(file.dstDir, tmp);
    }
    if (choice == kKeepExistingButton) {
        return InstallSkipped;
    }
    if (choice != kAbortSetupButton) {
        // The question could not be asked: nothing may count as installed.
        platform::ReportFailure("cannot show the version conflict dialog for " + file.existingPath);
    }
    return InstallAbort;
}

}  // namespace

InstallOutcome InstallOneFile(SetupSession& session, platform::DialogWindow& owner, unsigned flags,
                              const std::string& srcFile, const std::string& dstFile,
                              const std::string& srcDir, const std::string& dstDir,
                              const std::string& currentDir, const std::string& shownDirGiven,
                              std::string* deferredTemp) {
    const VersionEntryPoints& library = *session.versionLibrary;
    const std::string& shownDir = shownDirGiven.empty() ? dstDir : shownDirGiven;
    FileInstall file{session,
                     owner,
                     flags | (deferredTemp ? VIFF_DEFERRENAME : 0u),
                     dstFile,
                     dstDir,
                     currentDir,
                     shownDir,
                     JoinPath(currentDir.empty() ? shownDir : currentDir, dstFile)};
    for (;;) {
        // The buffer keeps the previous call's temporary name, which the library
        // removes before it makes a new copy; its length is the whole buffer again.
        auto tmpLength = static_cast<unsigned>(file.tmpName.size());
        std::uint32_t result = library.VerInstallFile(
            file.flags, srcFile.c_str(), dstFile.c_str(), srcDir.c_str(), dstDir.c_str(),
            currentDir.c_str(), file.tmpName.data(), &tmpLength);
        const std::string tmp = (result & VIF_TEMPFILE) ? std::string(file.tmpName.data()) : "";
        if (deferredTemp && result == VIF_TEMPFILE && IsBareFileName(tmp)) {
            *deferredTemp = tmp;  // checked and written: the caller puts it in place
            return InstallDone;
        }
        int message = InstallErrorMessage(result);
        const bool conflictPending = (result & kConflictMask) && !(file.flags & VIFF_FORCEINSTALL);
        if (message == kFileInUse && (result & VIF_TEMPFILE) && !conflictPending) {
            if (replaceFileInUse(dstDir, shownDir, tmp, dstFile, currentDir, file.flags)) {
                ShowSetupMessage(session, &owner, kInUseReplaced,
                                 platform::MB_OK | platform::MB_ICONASTERISK, {file.existingPath});
                return InstallDone;
            }
            result |= VIF_CANNOTRENAME;
            result &= ~std::uint32_t(VIF_FILEINUSE);
            message = InstallErrorMessage(result);
        }
        if (message == kFileInUse && conflictPending) {
            message = 0;  // settle the versions first; the replacement follows
        }
        std::optional<InstallOutcome> outcome;
        if (message != 0) {
            outcome = askAboutError(file, message, result, tmp);
        } else if (result & VIF_CANNOTREADSRC) {
            return InstallNoSource;
        } else if (!(result & kConflictMask)) {
            return InstallDone;
        } else {
            outcome = askAboutConflict(file, result, tmp);
        }
        if (outcome) {
            return *outcome;
        }
    }
}

}  // namespace setup
