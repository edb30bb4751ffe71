/*
 * Runs the installer from command line to exit status: it checks the options, takes a lock, and
 * then uninstalls, installs without questions or installs through Qt windows. Both kinds of
 * install go through runInstallation, which fills a SetupProgram with callbacks, hands it to
 * RunSetup and gathers in an InstallOutcome how far the run got. The callbacks share one
 * InstallRecord, which is told of libraries and of the autostart entry before they are written;
 * new steps must keep that order. Leftovers of an unfinished run are removed only by a process
 * that holds the lock, since they might otherwise belong to a live install.
 */
#include "setup/app/setupapp.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QApplication>
#include <QStyle>

#include "platform/diagnostics.h"
#include "platform/directories.h"
#include "platform/posix/instance.h"
#include "platform/posix/library.h"
#include "platform/posix/statvfsfreespace.h"
#include "platform/widgets/controlclasses.h"
#include "platform/widgets/qtdialoghost.h"
#include "platform/widgets/qtmessageboxes.h"
#include "setup/commandline/optionreader.h"
#include "setup/driver/bindversionlibrary.h"
#include "setup/driver/setupdriver.h"
#include "setup/manifest/autostart.h"
#include "setup/manifest/installrecord.h"
#include "setup/manifest/unfinished.h"
#include "setup/manifest/uninstall.h"
#include "setup/progman/addprogmangroup.h"
#include "setup/progman/menuchannel.h"
#include "setup/unattended/unattendedfaces.h"

namespace setup {

namespace {

// Every message the installer shows is also written on standard output, so an
// installation leaves a record of what it told the user.
class RecordedMessageBoxes final : public platform::MessageBoxes {
public:
    int show(bool owned, std::string_view text, std::string_view caption, unsigned style) override {
        // Recorded before the box opens, so the text is on standard output even if the run is
        // killed while the box waits for an answer.
        record(text);
        return boxes_.show(owned, text, caption, style);
    }
    int showOwnedBy(platform::DialogWindow& owner, std::string_view text, std::string_view caption,
                    unsigned style) override {
        record(text);
        return boxes_.showOwnedBy(owner, text, caption, style);
    }
    void beep() override { boxes_.beep(); }

private:
    static void record(std::string_view text) {
        // A string_view need not end in a zero byte, so the length is passed along with the
        // pointer. The flush matters when standard output is a file or pipe, where the line would
        // otherwise sit in a buffer.
        std::fprintf(stdout, "setup: %.*s\n", static_cast<int>(text.size()), text.data());
        std::fflush(stdout);
    }
    platform::QtMessageBoxes boxes_;
};

// Maps the picture names "11" and "10" to icons of the current Qt style; any other name gives a
// null pixmap. It needs a living QApplication, so it is handed to the dialogs only after that is
// made.
QPixmap installerIcon(const QString& name) {
    const QStyle* style = QApplication::style();
    if (name == QLatin1String("11")) {
        return style->standardIcon(QStyle::SP_DriveFDIcon).pixmap(32, 32);
    }
    if (name == QLatin1String("10")) {
        return style->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32);
    }
    return {};
}

// Loading alone is not enough: the library must also have made the "meter" control class known. If
// it has not, it is freed again and the caller gets an error handle, so one isLoadError test
// covers both failures. A handle that is already an error is passed on unchanged.
platform::ModuleHandle loadMeterLibrary() {
    const platform::ModuleHandle handle = platform::LoadLibrary("Meter.DLL");
    if (!platform::isLoadError(handle) && !platform::findControlClass("meter")) {
        platform::FreeLibrary(handle);
        return platform::kLoadInvalidLibrary;
    }
    return handle;
}

// Asked before QApplication is constructed, because Qt ends the process when it finds no display.
// A variable set to an empty string counts as unset. QT_QPA_PLATFORM alone is enough, as it can
// select a platform such as "offscreen" that needs no display.
bool displayNamed() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return true;
        }
    }
    return false;
}

constexpr const char* kUsage =
    "usage: setup                          install, asking in windows\n"
    "       setup --dest DIR --yes [--autostart]\n"
    "                                      install into DIR, asking nothing\n"
    "       setup --uninstall DIR [--purge]\n"
    "                                      remove what setup installed in DIR\n"
    "       setup --help | --version\n";

// The flag says whether the option takes a value. OptionReader keeps only a span of this table, so
// the table must outlive the reader, as a namespace constant does.
constexpr KnownOption kOptions[] = {
    {"dest", true},   {"yes", false},  {"autostart", false}, {"uninstall", true},
    {"purge", false}, {"help", false}, {"version", false},
};

// What the command line asks for.
struct CommandLine {
    // Install is what remains when no option chooses anything else, so a bare "setup" opens the
    // windows.
    enum class Action { Install, Unattended, Uninstall, Help, Version } action = Action::Install;
    std::string destination;  // absolute, for Unattended and Uninstall
    bool autostart = false;
    bool purge = false;
};

// A directory given on the command line, taken from the working directory as
// every program takes it; nullopt with `error` when it cannot be one.
std::optional<std::string> commandLineDirectory(const std::string& option, const std::string& given,
                                                std::string& error) {
    if (given.empty()) {
        error = "--" + option + " needs a directory";
        return std::nullopt;
    }
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(given, failure);
    if (failure) {
        error = "cannot take " + given + " from the working directory: " + failure.message();
        return std::nullopt;
    }
    // Resolves "." and ".." by text alone, without following links on the disk. From /home/u,
    // "apps/../kx/" becomes /home/u/kx/ and the loop then cuts it to /home/u/kx. The size test in
    // the loop keeps "/" itself from becoming empty.
    std::string path = absolute.lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    // Measured on the finished path, so a short relative name can fail in a deep working directory
    // and a long one with ".." in it can pass.
    if (path.size() > static_cast<std::size_t>(kPathFieldLimit)) {
        error = "the directory " + path + " is longer than " + std::to_string(kPathFieldLimit) +
                " characters";
        return std::nullopt;
    }
    return path;
}

// Nullopt with `error` for a command line that is refused.
std::optional<CommandLine> parseCommandLine(int argc, char** argv, std::string& error) {
    OptionReader options(kOptions);
    if (!options.read(argc, argv, error)) {
        return std::nullopt;
    }
    CommandLine line;
    // Help, then version, win over the checks below: "--purge --help" prints the help although
    // --purge alone is refused. Unknown or repeated options have already been refused by the
    // reader.
    if (options.given("help")) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    if (options.given("version")) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    line.autostart = options.given("autostart");
    line.purge = options.given("purge");
    const bool dest = options.given("dest"), yes = options.given("yes");
    // Either nothing, or an unattended install, or an uninstall: never a mix.
    if (options.given("uninstall")) {
        if (dest || yes || line.autostart) {
            error = "--uninstall is never given with --dest, --yes or --autostart";
            return std::nullopt;
        }
        line.action = CommandLine::Action::Uninstall;
    } else if (dest != yes) {
        // Exactly one of the two was given here, so `dest` alone tells which one is missing.
        error =
            dest ? "--dest needs --yes (an install that asks nothing)" : "--yes needs --dest DIR";
        return std::nullopt;
    } else if (dest) {
        line.action = CommandLine::Action::Unattended;
    }
    if (line.purge && line.action != CommandLine::Action::Uninstall) {
        error = "--purge is given only with --uninstall";
        return std::nullopt;
    }
    if (line.autostart && line.action != CommandLine::Action::Unattended) {
        error = "--autostart is given only with --dest DIR --yes";
        return std::nullopt;
    }
    if (line.action == CommandLine::Action::Unattended ||
        line.action == CommandLine::Action::Uninstall) {
        // --uninstall together with --dest was refused above, so `dest` is enough to tell the two
        // actions apart. The chosen option was given, so its value can be dereferenced.
        const std::string option = dest ? "dest" : "uninstall";
        const auto directory = commandLineDirectory(option, *options.value(option), error);
        if (!directory) {
            return std::nullopt;
        }
        line.destination = *directory;
    }
    return line;
}

// How far a run got, for the exit status. The fields start false and are set as each step is
// reached, so a run that stops early reports failure without further code.
struct InstallOutcome {
    bool copied = false;  // every file installed
    bool added = false;   // and the menu entries made
    bool autostartWritten = false;
};

// The main sequence with the menu step, the manifest and the autostart entry.
// `askAutostart` says whether the meter should start with the desktop session.
InstallOutcome runInstallation(SetupSession& session, bool anotherInstanceRuns,
                               const std::function<bool()>& askAutostart) {
    InstallOutcome outcome;
    InstallRecord record(DesktopMenu::ForUser(), platform::systemDirectory());
    record.noteSystemDirectory();
    session.journal = &record;

    SetupProgram program;
    program.programDirectory = platform::programDirectory().string();
    program.loadMeterLibrary = loadMeterLibrary;
    // Static, so the object outlives this call and the callback below can use it without capturing
    // it.
    static platform::PosixLibraries libraries;
    program.bindVersionLibrary = [&record](const std::string& sourceRoot,
                                           const VersionEntryPoints*& library) {
        const platform::ModuleHandle handle = BindVersionLibrary(
            libraries, sourceRoot, [&record](const std::filesystem::path& target) {
                std::string why;
                // Returning false keeps BindVersionLibrary from copying anything into `target`; it
                // then only tries once more to load the library.
                if (!record.willInstallLibraries(target, why)) {
                    platform::ReportFailure("cannot record the libraries of the disk: " + why);
                    return false;
                }
                return true;
            });
        // The caller gets a table of entry points only with a usable handle; after a failed load
        // the pointer is null.
        library = platform::isLoadError(handle) ? nullptr : &versionEntryPoints;
        return handle;
    };
    program.freeLibrary = platform::FreeLibrary;
    program.loadErrorText = platform::lastLoadErrorText;
    program.beforeDestTree = [&record](const SetupSession& s) {
        record.noteDestination(s.inf, s.DestDir);
    };
    // The menu server of the disk stands in for Program Manager; it is started
    // when none answers.
    const std::filesystem::path menuServer =
        std::filesystem::path(program.programDirectory) / "kronodex-menu";
    program.addProgmanGroup = [&, menuServer](const SetupInf& inf) {
        // Being called at all is what marks the files as copied, whether or not the menu step then
        // succeeds.
        outcome.copied = true;
        ProgmanOptions options;
        options.socketDirectory = MenuSocketDirectory();
        options.startServer = [menuServer] {
            return StartMenuServer(menuServer, std::chrono::seconds(5));
        };
        outcome.added = AddProgmanGroup(inf, options);
        std::string why;
        // Written even when the menu entries failed, because the files are already in place and an
        // uninstall needs the record of them.
        if (!record.write(inf, why)) {
            platform::ReportFailure("cannot record the installation: " + why);
        }
        return outcome.added;
    };
    RunSetup(session, program, anotherInstanceRuns);
    if (!anotherInstanceRuns && !record.installationRecorded()) {
        // A run that ends without an install removes what it made for one.
        UnfinishedFolders::Finish();
        RemoveUnusedSharedFiles(InstallPlaces::ForUser(),
                                [](const std::string& text) { platform::ReportFailure(text); });
    }

    // The first menu item's program is the one that may start with the session;
    // without one there is nothing to ask.
    std::string itemText, path, why;
    // Stops at the first item that yields a path. An item that cannot be read has its path cleared
    // so that the search goes on; when the loop ends with a path, itemText belongs to the same
    // item.
    for (std::size_t i = 0; i < session.inf.GetPmInfoCount() && path.empty(); ++i) {
        if (session.inf.GetPmItem(i, itemText, path) < 0) {
            path.clear();
        }
    }
    // The order of the tests matters: askAutostart may open a message box, so it comes last and is
    // skipped when nothing was copied or there is no program to start.
    if (!outcome.copied || path.empty() || !askAutostart()) {
        return outcome;
    }
    const std::filesystem::path configHome = InstallPlaces::ForUser().configHome;
    // The entry is recorded first, and a refusal there skips the write. The name is the item text
    // up to its first comma: "Meter,x" gives "Meter", and a text without a comma is taken whole.
    if (!record.willWrite(AutostartEntryPath(configHome, path).string(), why) ||
        !WriteAutostartEntry(configHome, path, itemText.substr(0, itemText.find(',')), why)) {
        platform::ReportFailure("cannot write the autostart entry: " + why);
    } else {
        outcome.autostartWritten = true;
        record.written(AutostartEntryPath(configHome, path).string(), -1);
        // The record was already written in the menu step, before this entry existed, so it is
        // written again to include it. A failure here is reported but leaves autostartWritten
        // true.
        if (!record.write(session.inf, why)) {
            platform::ReportFailure("cannot record the installation: " + why);
        }
    }
    return outcome;
}

}  // namespace

// Returns 2 for a refused command line, 1 for a run that failed or could not start, and 0 for
// success, help or version; an uninstall returns the status of UninstallFrom.
int RunSetupProgram(int argc, char** argv) {
    std::string error;
    const std::optional<CommandLine> line = parseCommandLine(argc, argv, error);
    if (!line) {
        std::fprintf(stderr, "setup: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (line->action == CommandLine::Action::Help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (line->action == CommandLine::Action::Version) {
        std::puts("setup (Kronodex) " KX_VERSION);
        return 0;
    }
    const auto say = [](const std::string& text) { platform::ReportFailure(text); };
    // Taken after help and version, which therefore answer even while another setup runs. It lives
    // until this function returns and so covers the whole run.
    platform::InstanceLock instance("kronodex-setup");
    if (line->action == CommandLine::Action::Uninstall) {
        // Never beside an install in progress, whose records it would read half made.
        if (!instance.acquired()) {
            say("another setup is running; nothing was removed");
            return 1;
        }
        // The status is kept before the shared files are tidied up, so the tidying does not change
        // the result.
        const int status =
            UninstallFrom(line->destination, line->purge, InstallPlaces::ForUser(), say);
        RemoveUnusedSharedFiles(InstallPlaces::ForUser(), say);
        return status;
    }
    // What a killed run left is removed before anything else is written.
    if (instance.acquired()) {
        UnfinishedFolders::Finish();
        RemoveUnusedSharedFiles(InstallPlaces::ForUser(), say);
    }
    // Handled before the display check and before QApplication, so an unattended install works in
    // a session without a display.
    if (line->action == CommandLine::Action::Unattended) {
        UnattendedDialogHost dialogs(line->destination);
        UnattendedMessageBoxes boxes;
        platform::StatvfsFreeSpace space;
        SetupSession session(SetupServices{dialogs, boxes, space});
        session.homeDirectory = platform::homeDirectory().string();
        const InstallOutcome outcome =
            runInstallation(session, !instance.acquired(), [&] { return line->autostart; });
        // A dialog left unanswered fails the run even if files and menu entries were made. The
        // autostart entry counts only when asked for: without --autostart its absence is no
        // failure.
        const bool done = outcome.copied && outcome.added && !dialogs.unanswered() &&
                          (!line->autostart || outcome.autostartWritten);
        if (!instance.acquired()) {
            platform::ReportFailure("another setup is running");
        }
        return done ? 0 : 1;
    }
    if (!displayNamed()) {
        platform::ReportFailure(
            "cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set");
        return 1;
    }
    QApplication app(argc, argv);
    // The installer shows its windows one after another; by default Qt would take the closing of
    // the last open one as the end of the program.
    QApplication::setQuitOnLastWindowClosed(false);

    platform::QtDialogHost dialogs;
    dialogs.setPictureLookup(installerIcon);
    RecordedMessageBoxes boxes;
    platform::StatvfsFreeSpace space;
    SetupSession session(SetupServices{dialogs, boxes, space});
    session.homeDirectory = platform::homeDirectory().string();
    // Keeps the answer for the exit status: "No", or a question that was not asked, leaves it
    // false and the run can still return 0, while "Yes" with an entry that could not be written
    // returns 1.
    bool autostart = false;
    const InstallOutcome outcome = runInstallation(session, !instance.acquired(), [&] {
        const std::string question =
            "Start " + session.inf.GetAppName() + " whenever you log in to the desktop?";
        autostart = boxes.show(false, question, "Setup",
                               platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
        return autostart;
    });
    // Success is the closing message that says so (1006), as in an unattended run.
    return outcome.copied && outcome.added && (!autostart || outcome.autostartWritten) ? 0 : 1;
}

}  // namespace setup
