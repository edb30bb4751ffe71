#include "meter/report/reportinput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "meter/engine/clockperiods.h"
#include "meter/engine/freetime.h"
#include "meter/engine/metersettings.h"
#include "meter/engine/sessionlog.h"
#include "meter/engine/settingkeys.h"
#include "meter/engine/settingsfile.h"
#include "platform/directories.h"
#include "platform/fileio.h"
#include "platform/instanceprobe.h"
#include "platform/profile.h"
#include "platform/regularfile.h"

namespace meter {

namespace {

// Larger logs are read from their end: the newest entries are the ones a report needs.
constexpr off_t kMostLogBytes = off_t{256} << 20;
constexpr std::size_t kReadSize = 1u << 20;
// The lock a running meter holds (meter/app).
constexpr const char* kMeterLock = "kronodex";

history::LocalTime toLocal(std::time_t t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    return static_cast<history::LocalTime>(t) + local.tm_gmtoff;
}

// Feeds the log at `path` to `parser` from its last kMostLogBytes on. Returns
// false with `failure` set when it is there but cannot be read as a log.
bool readLog(const std::string& path, bool named, history::LogParser& parser, LoadedReport& out) {
    const int fd = platform::openRegularFile(path.c_str(), O_RDONLY);
    if (fd < 0) {
        if (errno == ENOENT && !named) {
            out.notes.push_back(path + ": no session log yet, so no sessions");
            return true;
        }
        out.failure = path + ": " +
                      (errno == EISDIR || errno == EINVAL ? std::string("not a regular file")
                                                          : std::strerror(errno));
        return false;
    }
    struct stat info {};
    const off_t size = ::fstat(fd, &info) == 0 ? info.st_size : 0;
    off_t at = size > kMostLogBytes ? size - kMostLogBytes : 0;
    if (at > 0) {
        out.notes.push_back(path + ": only its last " + std::to_string(kMostLogBytes >> 20) +
                            " MiB are read");
    }
    ::posix_fadvise(fd, at, 0, POSIX_FADV_SEQUENTIAL);
    const auto buffer = std::make_unique<char[]>(kReadSize);
    for (;;) {
        const ssize_t got = platform::preadSome(fd, buffer.get(), kReadSize, at);
        if (got < 0) {
            out.failure = path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        parser.feed(std::string_view(buffer.get(), static_cast<std::size_t>(got)));
        at += got;
    }
    ::close(fd);
    return true;
}

std::optional<std::time_t> readTime(const TextKey& key) {
    const std::string text = ReadProfileText(key);
    const long long value = platform::parseProfileNumber(text);
    return text.size() > 2 && value > 0 ? std::optional<std::time_t>(value) : std::nullopt;
}

history::ReportSettings readSettings() {
    history::ReportSettings s;
    s.iDayOfMonth = ReadProfileInt16(settingkeys::iDayOfMonth);
    s.iMonthIndex = ReadProfileInt16(settingkeys::iMonthIndex);
    s.iYear = ReadProfileInt16(settingkeys::iYear);
    s.iDaysInMonth = ReadProfileInt16(settingkeys::iDaysInMonth);
    s.iHourPerMonth = ReadProfileInt16(settingkeys::iHourPerMonth);
    // The options as the meter reads them at its start: the rules in force.
    MeterSettings options;
    ReadStartupOptions(options);
    s.unlimited = options.NoTimeLimit == 1;
    s.rules = FreeTimeRulesOf(options);
    s.cumulativeSeconds = TotalSeconds(ReadProfileTime(settingkeys::cumulativeTime));
    s.balanceSeconds = TotalSeconds(ReadProfileTime(settingkeys::monthlyBalance));
    s.debit = ReadProfileInt16(settingkeys::DebitMode) == 1;
    // A session the running meter has logged on: its LOGON time, and the moment
    // up to which the saved counters hold it. A LOGON leaves them as they were
    // before it; a periodic backup, taken at a tick, saves them as they stood
    // before that tick (one clock period earlier).
    const auto logOn = readTime(settingkeys::LastLogOnTime);
    const auto backup = readTime(settingkeys::BackupTime);
    if (logOn && backup && platform::InstanceLockHeld(kMeterLock)) {
        s.meterLogOn = toLocal(*logOn);
        s.countersSaved =
            *backup > *logOn
                ? toLocal(std::max<std::time_t>(*logOn, *backup - kClockPeriodMs / 1000))
                : toLocal(*logOn);
    }
    return s;
}

// The settings file must be there: without it the meter has never run, and its
// defaults would describe a period of 1995.
bool settingsPresent(LoadedReport& out) {
    const std::string path = platform::profilePath(kSettingsFile).string();
    const int fd = platform::openRegularFile(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    out.failure = errno == ENOENT
                      ? "no settings file " + path + ": the meter has not run yet"
                      : path + ": " +
                            (errno == EISDIR || errno == EINVAL ? std::string("not a regular file")
                                                                : std::strerror(errno));
    return false;
}

}  // namespace

std::string DefaultLogPath() {
    // The log the meter writes; while there is none, one an earlier meter left in
    // the working directory, read where it is (the meter's next start moves it).
    const std::string state = platform::sessionLogPath().string();
    struct stat info {};
    return ::lstat(state.c_str(), &info) != 0 && ::lstat(kLogFile, &info) == 0 ? kLogFile : state;
}

LoadedReport LoadReport(const std::string& logPath, int periodsBack, bool logNamed) {
    LoadedReport out;
    if (!settingsPresent(out)) {
        return out;
    }
    const history::LocalTime now = toLocal(std::time(nullptr));
    history::ReportBuilder builder(readSettings(), now, periodsBack);
    history::LogParser parser([&builder](const history::LoggedSession& s) { builder.add(s); });
    if (!readLog(logPath, logNamed, parser, out)) {
        return out;
    }
    out.report = builder.finish(parser.finish());
    return out;
}

}  // namespace meter
