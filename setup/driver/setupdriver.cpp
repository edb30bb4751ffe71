/*
 * Runs the installation from the start-up check to the closing message. RunSetup loads the meter
 * and version libraries, reads the description from the disk, asks for a destination, has the tree
 * made and the files copied, and tells the user the outcome. The session carries state between the
 * steps: SourceRoot is set before the description is opened, inf is filled before the free space
 * is judged, and DestDir is settled before the tree and the copy use it. Each way out of RunSetup
 * returns 0, so failures show only in message boxes and ReportFailure texts.
 */
#include "setup/driver/setupdriver.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/diagnostics.h"
#include "setup/driver/startdialogs.h"
#include "setup/install/beneath.h"
#include "setup/install/copyallfiles.h"
#include "setup/install/desttree.h"
#include "setup/install/pathsafety.h"
#include "setup/install/progressdialog.h"
#include "setup/resources/destdirdialog.h"
#include "setup/resources/initializingdialog.h"
#include "setup/resources/stringtable.h"
#include "setup/session/setuppaths.h"

namespace setup {

using namespace resources;

namespace {

constexpr unsigned kClosingStyle =
    platform::MB_OK | platform::MB_ICONASTERISK | platform::MB_TASKMODAL;

// The libraries loaded so far, freed however the sequence ends.
struct LoadedLibraries {
    const SetupProgram& program;
    platform::ModuleHandle meter = 0;
    platform::ModuleHandle version = 0;

    ~LoadedLibraries() {
        // Frees in reverse order of loading. A handle still 0 counts as a load error, so a library
        // the sequence never reached is skipped.
        for (platform::ModuleHandle handle : {version, meter}) {
            if (!platform::isLoadError(handle) && program.freeLibrary) {
                program.freeLibrary(handle);
            }
        }
    }
};

// Reads SETUP.INF through a descriptor opened below the disk's folder, so a link
// that leads off the disk is refused like a missing file.
InfResult loadDescription(SetupSession& session, InfProblem& problem) {
    const int fd =
        OpenFileBeneath(DirectoryHandle::Open(session.SourceRoot), "SETUP.INF", Beneath::Anywhere);
    // Saved at once, because the calls that follow may overwrite errno before the reason is
    // worded.
    const int error = errno;
    const std::string pinned = PinnedFilePath(fd);
    if (fd < 0 || pinned.empty()) {
        if (fd >= 0) {
            ::close(fd);
        }
        problem = {0, LedOutside(error) ? std::string("it leads off the disk")
                      : error == EINVAL ? std::string("it is not a regular file")
                                        : std::string("cannot open it: ") + std::strerror(error)};
        return InfNotFound;
    }
    // The path was derived from fd, so fd stays open until LoadSetupInf has opened and read the
    // file through it.
    const InfResult loaded = LoadSetupInf(pinned, session.inf, &problem);
    ::close(fd);
    return loaded;
}

enum class Destination { Chosen, Cancelled };

// Asks for the destination until one has room and its tree could be made.
Destination chooseDestination(SetupSession& session, const SetupProgram& program,
                              platform::DialogWindow& progress) {
    // Each failed check goes back to a new prompt; only Cancel or a finished tree leaves the loop.
    for (;;) {
        DestDirDialogBehaviour prompt(session);
        if (session.services.dialogs.runModal(DestDirDialog(), prompt) != platform::IDOK) {
            return Destination::Cancelled;
        }
        const platform::FreeSpace space = session.services.space.freeSpace(session.DestDir);
        if (!space.known) {
            ShowSetupMessage(session, nullptr, kCannotCreateDir, kClosingStyle, {session.DestDir});
            continue;
        }
        // Whole kilobytes, rounded down, to match the unit of SpaceNeeded. With 500 needed,
        // 512,000 free bytes give 500 and pass, while 511,999 give 499 and bring the prompt back.
        const std::uint64_t freeKilobytes = space.availableBytes >> 10;
        if (freeKilobytes < session.inf.GetSpaceNeeded()) {
            ShowSetupMessage(
                session, nullptr, kNotEnoughSpace, kClosingStyle,
                {space.mountPoint.string(), freeKilobytes, unsigned(session.inf.GetSpaceNeeded())});
            continue;
        }
        // Checked for each answer, since the result depends on the directory chosen, and before
        // anything is created there.
        if (const auto escaping = FindEscapingDestination(session.inf, session.DestDir)) {
            ShowSetupMessage(session, nullptr, kUnsafeDestination, kClosingStyle, {*escaping});
            continue;
        }
        // The destination is used and recorded in one form, resolved once here,
        // with the links on the way to it resolved (so that an uninstall reached
        // by any path finds the same); a link put in its place later is refused.
        std::error_code error;
        // The weak form accepts a path whose last parts do not exist yet: with /home/link pointing
        // to /data, /home/link/app becomes /data/app before app is made. Passing `error` keeps a
        // file system failure from throwing.
        const std::filesystem::path resolved =
            std::filesystem::weakly_canonical(session.DestDir, error);
        // When resolving fails or gives too long a path, DestDir keeps the text from the prompt
        // and the sequence goes on with that.
        if (!error && !resolved.empty() && resolved.string().size() <= kMaxPathLength - 20) {
            session.DestDir = resolved.string();
        }
        // Runs after DestDir has its final form, and once more for each further destination if the
        // tree cannot be made.
        if (program.beforeDestTree) {
            program.beforeDestTree(session);
        }
        if (CreateDestTree(session, progress)) {
            return Destination::Chosen;
        }
    }
}

// Reads SETUP.INF and checks it; false (the user told why) when it cannot be used.
bool readDescription(SetupSession& session) {
    // Used for messages only; the file itself is opened by loadDescription. The name is appended
    // without a separator, so SourceRoot has to end in one.
    const std::string infPath = session.SourceRoot + "SETUP.INF";
    InfProblem problem;
    const InfResult loaded = loadDescription(session, problem);
    if (loaded != InfLoaded) {
        // The message box keeps its fixed text; what is wrong, and where, goes here.
        platform::ReportFailure(infPath +
                                (problem.line ? ", line " + std::to_string(problem.line) : "") +
                                ": " + problem.why);
        // A badly formed file gets the same box as a missing one; only the reported text tells
        // them apart.
        ShowSetupMessage(session, nullptr, loaded == InfNoMemory ? kNoMemory : kInfNotFound,
                         kClosingStyle, {infPath});
        return false;
    }
    // Nothing is written for a description that could reach outside.
    if (const auto refused = FindEscapingInfEntry(session.inf)) {
        ShowSetupMessage(session, nullptr, refused->message, kClosingStyle, {refused->named});
        return false;
    }
    return true;
}

}  // namespace

int RunSetup(SetupSession& session, const SetupProgram& program, bool anotherInstanceRuns) {
    if (anotherInstanceRuns) {
        return 0;
    }
    session.SourceRoot = JoinPath(program.programDirectory, "");
    // Declared before the dialogs so that it is destroyed after them: on an early return the
    // progress dialog is gone before the meter library it draws on is freed.
    LoadedLibraries libraries{program};

    // The behaviour is declared before its dialog, so it outlives the window that refers to it.
    InitializingDialogBehaviour initializing(session);
    std::unique_ptr<platform::DialogWindow> dialog1 =
        session.services.dialogs.createModeless(InitializingDialog(), initializing, true);
    // A start-up dialog that cannot be created is no reason to stop; the later steps do not need
    // it.
    if (dialog1) {
        dialog1->repaintNow();
    }
    libraries.meter = program.loadMeterLibrary();
    if (platform::isLoadError(libraries.meter)) {
        const std::string why = program.loadErrorText ? program.loadErrorText() : "";
        platform::ReportFailure("cannot load Meter.DLL, the progress meter" +
                                (why.empty() ? std::string(" (no meter control)") : ": " + why));
        return 0;
    }
    const VersionEntryPoints* library = nullptr;
    libraries.version = program.bindVersionLibrary(session.SourceRoot, library);
    // Both results are needed: a good handle without a table of entry points would leave the
    // session with a null versionLibrary.
    if (platform::isLoadError(libraries.version) || !library) {
        dialog1.reset();
        ShowSetupMessage(session, nullptr, kCannotInitialize,
                         platform::MB_OK | platform::MB_ICONASTERISK);
        return 0;
    }
    session.versionLibrary = library;
    const bool described = readDescription(session);
    dialog1.reset();
    if (!described) {
        return 0;
    }

    ProgressDialogBehaviour progressBehaviour(session);
    // Created before the destination is known because making the tree needs it; this function
    // shows it only when the copy begins.
    std::unique_ptr<platform::DialogWindow> progress =
        session.services.dialogs.createModeless(ProgressDialogTemplate(), progressBehaviour, false);
    if (!progress) {
        platform::ReportFailure("cannot create the progress dialog");
        ShowSetupMessage(session, nullptr, kNotInstalled, kClosingStyle);
        return 0;
    }
    if (chooseDestination(session, program, *progress) == Destination::Cancelled) {
        return 0;
    }
    // A failure here is reported but does not end the installation.
    if (::chdir(session.DestDir.c_str()) != 0) {
        platform::ReportFailure("cannot make " + session.DestDir + " the current directory");
    }
    progress->show();
    progress->repaintNow();
    const bool copied = CopyAllFiles(session, *progress);
    progress->hide();
    progress.reset();
    // A failed copy skips the menu group altogether. After a complete copy, the group is attempted
    // even if menuItemLost is set, because that flag is tested last; a lost item then still
    // selects the "not added" message. An unset addProgmanGroup counts as success.
    if (!copied) {
        ShowSetupMessage(session, nullptr, kNotInstalled, kClosingStyle);
    } else if ((!program.addProgmanGroup || program.addProgmanGroup(session.inf)) &&
               !session.menuItemLost) {
        ShowSetupMessage(session, nullptr, kInstalledAndAdded, kClosingStyle);
    } else {
        ShowSetupMessage(session, nullptr, kInstalledNotAdded, kClosingStyle);
    }
    return 0;
}

}  // namespace setup
