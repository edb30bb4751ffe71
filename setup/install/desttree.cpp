/*
 * Makes the destination directory and then each listed directory below it, moving the progress
 * meter as it goes. The top directory is made by path, opened once into session.destination and
 * announced to the journal if there is one; the listed directories follow, made relative to that
 * handle. An error ends the run after a message, a confirmed cancel ends it without one, and
 * directories already made stay in place.
 */
#include "setup/install/desttree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "platform/diagnostics.h"
#include "setup/install/beneath.h"
#include "setup/install/installjournal.h"

#include "setup/install/pathsafety.h"
#include "setup/install/progressdialog.h"
#include "setup/resources/progressdialogids.h"
#include "setup/resources/stringtable.h"
#include "setup/session/metermessages.h"
#include "setup/session/setuppaths.h"

namespace setup {

using namespace resources;

namespace {

// stat follows links, so a link to a directory passes here; it is the later open in CreateDestTree
// that refuses it.
bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An existing directory is no error; otherwise one level is made, and synced
// into its parent so that a power loss cannot keep its contents' records and
// lose the folder's own name.
bool makeDirectory(const std::string& path) {
    if (isDirectory(path)) {
        return true;
    }
    if (::mkdir(path.c_str(), 0755) != 0) {
        return false;
    }
    const std::string parent = std::filesystem::path(path).parent_path().string();
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // When the parent cannot be opened, the sync is skipped and the directory still counts as
    // made.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

}  // namespace

bool CreateDestTree(SetupSession& session, platform::DialogWindow& progress) {
    const SetupInf& inf = session.inf;
    if (inf.GetShowSubDirCreateStats()) {
        progress.show();
    } else {
        progress.hide();
    }
    progress.repaintNow();
    progress.setText(kProgressPhase, "Creating destination directory tree...");
    const auto count = static_cast<unsigned>(inf.GetDstDirCount());
    SendMeterMessage(progress, kProgressMeter, MeterSetCompleted, 0);
    // The top directory is a step of its own: with 3 listed directories the total is 4, the meter
    // stands at 1 after the top one, and i + 2 takes it from 2 to 4 in the loop.
    SendMeterMessage(progress, kProgressMeter, MeterSetTotal, count + 1);
    progress.setText(kProgressItem, session.DestDir);
    const auto fail = [&](int message, const std::string& path) {
        ShowSetupMessage(session, &progress, message, platform::MB_OK | platform::MB_ICONASTERISK,
                         {path});
        progress.hide();
        return false;
    };
    if (HasControlCharacter(session.DestDir)) {
        return fail(kControlCharacter, VisiblePath(session.DestDir));
    }
    if (!makeDirectory(session.DestDir)) {
        return fail(kCannotCreateDir, session.DestDir);
    }
    // Opened once, with no link at its end (the path has none on the way either):
    // everything below, the manifest included, is made relative to it.
    session.destination = std::make_shared<DirectoryHandle>(OpenDirectoryNoLink(session.DestDir));
    if (!session.destination->valid()) {
        return fail(errno == ELOOP ? kUnsafeDestination : kCannotCreateDir, session.DestDir);
    }
    // The record has to start before any listed directory is made; if it cannot, the run stops
    // with only the top directory in place.
    if (session.journal) {
        std::string why;
        if (!session.journal->destinationMade(session, why)) {
            platform::ReportFailure("cannot record the installation: " + why);
            return fail(kCannotWriteDir, session.DestDir);
        }
    }
    SendMeterMessage(progress, kProgressMeter, MeterSetCompleted, 1);
    for (unsigned i = 0; i < count; ++i) {
        if (PumpAndCheckCancel(session, progress)) {
            progress.hide();
            return false;
        }
        const std::string path = InfPathToPosix(inf.GetDstDir(i));
        const std::string directory =
            path == "." ? session.DestDir : JoinPath(session.DestDir, path);
        progress.setText(kProgressItem, directory);
        // The limit applies to the joined path, so the length of DestDir counts too, and it is
        // tested before the directory is made.
        if (directory.size() > kMaxPathLength - 20) {
            return fail(kPathTooLong, directory);
        }
        // Made from the open destination, never through a link.
        if (!MakeDirectoryBeneath(*session.destination, path)) {
            // errno must still be the one MakeDirectoryBeneath left, since it picks the message;
            // put no other call in between.
            return fail(LedOutside(errno) ? kUnsafeDestination : kCannotCreateDir, directory);
        }
        SendMeterMessage(progress, kProgressMeter, MeterSetCompleted, i + 2);
    }
    progress.hide();
    return true;
}

}  // namespace setup
