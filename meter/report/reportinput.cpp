#include "meter/report/reportinput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "meter/engine/metersettings.h"
#include "meter/engine/sessionlog.h"
#include "meter/engine/settingsfile.h"
#include "platform/directories.h"
#include "platform/regularfile.h"

namespace meter {

namespace {

// Larger logs are read from their end: the newest entries are the ones a report needs.
constexpr std::size_t kMostLogBytes = 256u << 20;

// The log's bytes; empty when it is absent. `note` says what went wrong otherwise.
std::string readLog(const std::string& path, std::string& note) {
    const int fd = platform::openRegularFile(path.c_str(), O_RDONLY);
    if (fd < 0) {
        if (errno != ENOENT) {
            note = path + ": " + std::strerror(errno);
        }
        return {};
    }
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const off_t from = size > static_cast<off_t>(kMostLogBytes) ? size - kMostLogBytes : 0;
    if (from > 0) {
        note = path + ": only its last " + std::to_string(kMostLogBytes >> 20) + " MiB are read";
    }
    std::string bytes(static_cast<std::size_t>(size > 0 ? size - from : 0), '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got =
            ::pread(fd, bytes.data() + have, bytes.size() - have, from + static_cast<off_t>(have));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.resize(have);
    return bytes;
}

std::int64_t readSeconds(const char* section, const char* hours, const char* minutes,
                         const char* seconds, int defaultHours) {
    return std::int64_t{ReadProfileInt16(section, hours, defaultHours)} * 3600 +
           ReadProfileInt16(section, minutes, 0) * 60 + ReadProfileInt16(section, seconds, 0);
}

history::ReportSettings readSettings() {
    history::ReportSettings s;
    s.iDayOfMonth = ReadProfileInt16("Service", "iDayOfMonth", 1);
    s.iMonthIndex = ReadProfileInt16("Service", "iMonthIndex", 0);
    s.iYear = ReadProfileInt16("Service", "iYear", 1995);
    s.iDaysInMonth = ReadProfileInt16("Service", "iDaysInMonth", 31);
    s.iHourPerMonth = ReadProfileInt16("Service", "iHourPerMonth", 50);
    // The options as the meter reads them at its start: the rules in force.
    MeterSettings options;
    LoadStartupOptions(options);
    s.unlimited = options.NoTimeLimit == 1;
    s.rules = {options.FreeTime == 1, options.FromTo == 1, options.freeFromMinute,
               options.freeToMinute,  options.Daily == 1,  options.dailyFreeMinutes};
    s.cumulativeSeconds = readSeconds("CumulTime", "nOrgHours", "nOrgMinutes", "nOrgSeconds", 0);
    s.balanceSeconds = readSeconds("LeftTime", "nLeftHours", "nLeftMinutes", "nLeftSeconds", 35);
    s.debit = ReadProfileInt16("LeftTime", "DebitMode", 0) == 1;
    return s;
}

history::LocalTime localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return static_cast<history::LocalTime>(now) + local.tm_gmtoff;
}

}  // namespace

std::string DefaultLogPath() {
    // The log the meter writes; while there is none, one an earlier meter left in
    // the working directory, read where it is (the meter's next start moves it).
    const std::string state = platform::sessionLogPath().string();
    struct stat info {};
    return ::lstat(state.c_str(), &info) != 0 && ::lstat(kLogFile, &info) == 0 ? kLogFile : state;
}

history::Report LoadReport(const std::string& logPath, int periodsBack, std::string& note) {
    note.clear();
    const std::string bytes = readLog(logPath, note);
    return history::BuildReport(readSettings(), history::ReadSessionLog(bytes), localNow(),
                                periodsBack);
}

}  // namespace meter
