/*
 * Prints the meter's figures once, or again at each change with --follow. currentFigures picks the
 * source: the status file while its process holds the instance lock, otherwise the values saved in
 * the settings. printFigures formats them and writes only text that differs from the `last` its
 * caller keeps. follow repeats this, sleeping in a FolderWatch between the readings.
 */
#include "meter/report/statuscommand.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "meter/engine/alerts.h"
#include "meter/engine/hmstime.h"
#include "meter/engine/settingkeys.h"
#include "meter/engine/settingsfile.h"
#include "meter/report/reportcommand.h"
#include "meter/report/reportformat.h"
#include "meter/report/statusline.h"
#include "platform/directories.h"
#include "platform/folderwatch.h"
#include "platform/instanceprobe.h"
#include "platform/profile.h"
#include "platform/regularfile.h"

namespace meter {

namespace {

constexpr const char* kProgram = "kronodex";  // the program and its instance lock
constexpr const char* kStatusFile = "kronodex.status";
// The most that is read of a status file; anything beyond it is cut off.
constexpr std::size_t kLongestStatusFile = 4096;

constexpr const char* kUsage =
    "usage: kronodex status [--json] [--follow]\n"
    "\n"
    "Prints the running meter's figures in one line: the present session (or\n"
    "\"Not Active\") and the balance (or the debit). With no meter running, the\n"
    "figures it saved last, said as such.\n"
    "  --json     one object as waybar's custom modules read it: text, alt,\n"
    "             tooltip, class (idle, active, low or debit) and percentage\n"
    "             (of the allowance used)\n"
    "  --follow   print again whenever the figures change; ends when the output\n"
    "             is closed\n"
    "  --help     this text\n";

struct Options {
    bool json = false;
    bool follow = false;
    bool help = false;
};

// Options may be repeated and come in any order. The first unknown argument ends parsing with
// `error` set.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    for (const std::string& arg : args) {
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--follow" || arg == "-f") {
            options.follow = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else {
            // Cut at '=' so that "--json=1" is answered with "--json takes no value" and not as an
            // unknown option.
            const std::string name = arg.substr(0, arg.find('='));
            error = name == "--json" || name == "--follow" ? name + " takes no value"
                    : arg.starts_with("-")                 ? "unknown option: " + arg
                                                           : "unexpected argument: " + arg;
            return false;
        }
    }
    return true;
}

// A file that is absent, not regular or unreadable gives the same empty text, which leaves the
// decision to ParseStatusFile.
std::string readSmallFile(const std::filesystem::path& path) {
    const int fd = platform::openRegularFile(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return {};
    }
    std::string text(kLongestStatusFile, '\0');
    const ssize_t got = ::read(fd, text.data(), text.size());
    ::close(fd);
    // The buffer was sized for the largest read and is cut to what arrived; a failed read (-1)
    // leaves it empty.
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

bool settingsPresent() {
    const std::string path = platform::profilePath(kSettingsFile).string();
    const int fd = platform::openRegularFile(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::close(fd);
    }
    return fd >= 0;
}

StatusFigures savedFigures() {
    StatusFigures f;
    f.dailySeconds = TotalSeconds(ReadProfileTime(settingkeys::dailySession));
    f.usedSeconds = TotalSeconds(ReadProfileTime(settingkeys::cumulativeTime));
    f.debit = ReadProfileInt16(settingkeys::DebitMode) == 1;
    const std::int64_t balance = TotalSeconds(ReadProfileTime(settingkeys::monthlyBalance));
    // The saved balance has no sign, as DebitMode holds the direction: 1:30:00 saved in debit
    // becomes -5400.
    f.balanceSeconds = f.debit ? -balance : balance;
    // Hours into seconds: an allowance of 20 becomes 72000.
    f.allowanceSeconds = std::int64_t{ReadProfileInt16(settingkeys::iHourPerMonth)} * 3600;
    f.lowBalanceMinutes = ReadAlertSettings().lowBalanceMinutes;
    return f;
}

// The running meter's figures; the saved ones while none runs (a status file
// left by a meter that was killed names a process that holds no lock).
std::optional<StatusFigures> currentFigures() {
    if (const auto file = ParseStatusFile(readSmallFile(StatusFilePath()))) {
        if (file->pid == platform::InstanceLockHolder(kProgram)) {
            return file->figures;
        }
    }
    // Needed only for the fallback: a running meter's status file is used without looking for the
    // settings file.
    if (!settingsPresent()) {
        return std::nullopt;
    }
    return savedFigures();
}

// Prints the figures when they differ from `last`. False when there are none
// or they could not be written.
bool printFigures(const Options& options, std::string& last, std::FILE* out, std::FILE* errors) {
    const auto figures = currentFigures();
    if (!figures) {
        std::fprintf(errors, "kronodex: no settings file %s: the meter has not run yet\n",
                     platform::profilePath(kSettingsFile).c_str());
        return false;
    }
    const std::string text =
        (options.json ? FormatStatusJson(*figures) : FormatStatusLine(*figures)) + "\n";
    // Compares the finished text, so a change that the chosen format does not show prints nothing.
    // The text ends in a newline, so it differs from an empty `last` and the first call prints.
    if (text == last) {
        return true;
    }
    last = text;
    // WriteReportText flushes, so a reader on a pipe gets each line at once.
    return WriteReportText(text, out) == 0;
}

// Loops until the output closes (0) or something fails (1). One watch covers both the status file
// and the lock, because StatusFilePath puts them in the same folder; the lock tells when a meter
// starts or ends.
int follow(const Options& options, std::FILE* out, std::FILE* errors) {
    // Watched before the first reading, so that no change falls between.
    platform::FolderWatch watch(StatusFilePath().parent_path(),
                                {kStatusFile, std::string(kProgram) + ".lock"});
    if (!watch.watching()) {
        std::fprintf(errors, "kronodex: cannot follow the meter: %s\n", watch.error().c_str());
        return 1;
    }
    std::string last;
    for (;;) {
        if (!printFigures(options, last, out, errors)) {
            // printFigures fails for two reasons, and the stream's error flag tells them apart:
            // set after a failed write, clear when there were no figures to print.
            return std::ferror(out) ? 0 : 1;  // an output closed is the end asked for
        }
        // The output's descriptor is passed along so that a closed reader ends the wait even while
        // the figures stand still.
        switch (watch.wait(::fileno(out))) {
            case platform::FolderWatch::Woken::OutputClosed:
                return 0;
            case platform::FolderWatch::Woken::Failed:
                std::fprintf(errors, "kronodex: cannot follow the meter: %s\n",
                             std::strerror(errno));
                return 1;
            case platform::FolderWatch::Woken::Changed:
            case platform::FolderWatch::Woken::TimedOut:
                // Leaves the switch, not the loop. A timeout reads the figures again just as a
                // change does, and printFigures drops the repeat.
                break;
        }
    }
}

}  // namespace

// Derived from the lock's path, so the status file sits beside the lock. Moving it elsewhere would
// take it out of the folder that follow watches together with the lock.
std::filesystem::path StatusFilePath() {
    return platform::InstanceLockPath(kProgram).parent_path() / kStatusFile;
}

int RunStatusCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* errors) {
    Options options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        std::fprintf(errors, "kronodex: %s\nTry 'kronodex status --help' for more information.\n",
                     error.c_str());
        return kUsageStatus;
    }
    // Help wins over --json and --follow, and needs neither a meter nor a settings file.
    if (options.help) {
        return WriteReportText(kUsage, out);
    }
    if (options.follow) {
        // A reader gone is seen as a failed write, not as the end of the program.
        std::signal(SIGPIPE, SIG_IGN);
        return follow(options, out, errors);
    }
    std::string last;
    // Status 1 covers both a missing settings file and output that could not be written.
    return printFigures(options, last, out, errors) ? 0 : 1;
}

}  // namespace meter
