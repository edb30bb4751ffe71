#include "meter/engine/recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include "meter/engine/metermodel.h"
#include "meter/engine/sessionlog.h"
#include "meter/engine/settingkeys.h"
#include "meter/engine/settingsfile.h"
#include "platform/clock.h"
#include "platform/fileio.h"
#include "platform/profile.h"

namespace meter {

namespace {

// How much of the log's end is searched for the interrupted session's entries.
constexpr off_t kLogTailBytes = 64 * 1024;

// The last kLogTailBytes of the log: empty when there is no log yet, none when
// it cannot be read (no regular file, an error). Opened without blocking and only
// as a regular file, as the writer does.
std::optional<std::string> ReadLogTail(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
    }
    std::optional<std::string> tail;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t start = std::max<off_t>(0, st.st_size - kLogTailBytes);
        tail.emplace(static_cast<std::size_t>(st.st_size - start), '\0');
        // What could be read before a failure is judged as it is.
        tail->resize(platform::preadAll(fd, tail->data(), tail->size(), start).bytes);
    }
    ::close(fd);
    return tail;
}

bool StartsEntry(const std::string& text, std::size_t at) {
    return at == 0 || text[at - 1] == '\n';
}

// The time of a log entry's 24-character date text, read as the log writes it
// (English names, local time); none when it is no such text.
std::optional<platform::CalendarTime> ParseDateText(const std::string& text) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char month[4] = {};
    std::tm t{};
    if (std::sscanf(text.c_str(), "%*3s %3s %2d %2d:%2d:%2d %4d", month, &t.tm_mday, &t.tm_hour,
                    &t.tm_min, &t.tm_sec, &t.tm_year) != 6) {
        return std::nullopt;
    }
    const auto* found = std::find_if(std::begin(kMonths), std::end(kMonths), [&](const char* name) {
        return std::strcmp(name, month) == 0;
    });
    if (found == std::end(kMonths)) {
        return std::nullopt;
    }
    t.tm_mon = static_cast<int>(found - std::begin(kMonths));
    t.tm_year -= 1900;
    t.tm_isdst = -1;
    return platform::fromLocalTime(t);
}

// The time of the last entry in `tail`; none when it holds no entry.
std::optional<platform::CalendarTime> LastEntryTime(const std::string& tail) {
    std::size_t at = std::string::npos;
    for (const char* prefix : {"LOGON  -> ", "LOGOFF -> "}) {
        std::size_t found = tail.rfind(prefix);
        while (found != std::string::npos && !StartsEntry(tail, found)) {
            found = found == 0 ? std::string::npos : tail.rfind(prefix, found - 1);
        }
        if (found != std::string::npos && (at == std::string::npos || found > at)) {
            at = found;
        }
    }
    if (at == std::string::npos) {
        return std::nullopt;
    }
    return ParseDateText(tail.substr(at + 10, 24));
}

// The session left marked in the settings, as its LOGON time.
std::optional<platform::CalendarTime> MarkedLogOn() {
    const std::string logOn = ReadProfileText(settingkeys::LastLogOnTime);
    if (logOn.size() <= 2) {
        return std::nullopt;
    }
    return platform::parseProfileNumber(logOn);
}

void ClearMarks() {
    platform::ProfileBatch batch(kSettingsFile);
    WriteProfileLong(batch, settingkeys::BackupTime, 0);
    if (ReadProfileText(settingkeys::LogOffTime).size() > 2) {
        WriteProfileLong(batch, settingkeys::LogOffTime, 0);
    }
    WriteProfileLong(batch, settingkeys::LastLogOnTime, 0);
}

}  // namespace

LogOnInLog FindLogOnInLog(const std::string& logPath, platform::CalendarTime logOn) {
    const std::optional<std::string> read = ReadLogTail(logPath);
    if (!read) {
        return LogOnInLog::Unreadable;
    }
    const std::string& tail = *read;
    const std::string entry = "LOGON  -> " + FormatDateText(logOn);
    std::size_t at = tail.rfind(entry);
    while (at != std::string::npos && !StartsEntry(tail, at)) {
        at = at == 0 ? std::string::npos : tail.rfind(entry, at - 1);
    }
    if (at == std::string::npos) {
        return LogOnInLog::Absent;
    }
    for (const char* next : {"\nLOGON  -> ", "\nLOGOFF -> "}) {
        if (tail.find(next, at + entry.size()) != std::string::npos) {
            return LogOnInLog::Closed;
        }
    }
    return LogOnInLog::Open;
}

bool WriteLastRunsLogOff(MeterModel& meter, bool quiet) {
    SessionRecord& record = meter.sessionRecord();
    const std::optional<platform::CalendarTime> logOn = MarkedLogOn();
    const LogOnInLog found = logOn ? FindLogOnInLog(meter.logPath(), *logOn) : LogOnInLog::Absent;
    if (found == LogOnInLog::Closed) {
        ClearMarks();  // it reached the log before the marks were cleared
        record.lastRunLogOffOwed = false;
        return true;
    }
    std::string entries;
    if (logOn && found == LogOnInLog::Absent) {
        entries = FormatLogOnEntry(*logOn, nullptr);
    }
    const platform::CalendarTime logOff =
        platform::parseProfileNumber(ReadProfileText(settingkeys::LogOffTime));
    entries += FormatLogOffEntry(logOff, ReadProfileText(settingkeys::LastLogOnTime));
    // A log that cannot be read cannot say whether it holds the LOGON: nothing
    // is written until it can.
    if (found == LogOnInLog::Unreadable || !AppendEntries(meter.logPath(), entries, quiet)) {
        record.lastRunLogOffOwed = true;
        return false;
    }
    ClearMarks();
    record.lastRunLogOffOwed = false;
    return true;
}

void CheckInterruptedSession(MeterModel& meter, const bool& closeRequested,
                             const RecoveryPrompt& prompt) {
    meter.loadBackupInterval();
    if (ReadProfileText(settingkeys::BackupTime).size() <= 2) {
        WriteProfileLong(settingkeys::LastLogOnTime, 0);
        return;
    }
    const std::optional<platform::CalendarTime> logOn = MarkedLogOn();
    const LogOnInLog found = logOn ? FindLogOnInLog(meter.logPath(), *logOn) : LogOnInLog::Absent;
    if (found == LogOnInLog::Closed) {
        // A run killed after the session's LOGOFF reached the log and before
        // BackupTime was cleared: the session is closed already, and a second
        // LOGOFF (whose estimate may even fall after a later LOGON) would be
        // wrong. Only the marks are cleared.
        ClearMarks();
        return;
    }
    if (ReadProfileText(settingkeys::LogOffTime).size() > 2) {
        // The last run's LOGOFF that it could not write: its real time is known.
        // While still owed, LastLogON/Time stays, and this run keeps trying.
        WriteLastRunsLogOff(meter, false);
        return;
    }
    // A LOGON whose keys were saved and whose entry never reached the log (a kill
    // between them, a full disk): the LOGOFF writes it first.
    SessionRecord& record = meter.sessionRecord();
    if (logOn && found == LogOnInLog::Absent) {
        record.logOn = logOn;
        record.owedLogOn = FormatLogOnEntry(*logOn, nullptr);
    }
    bool loggedOff = false;
    if (!closeRequested && prompt) {
        InterruptedSession session;
        session.logOn = logOn;
        session.estimatedEnd = EstimatedEnd(meter);
        session.backupMinutes = meter.settings().Backup;
        loggedOff = prompt(meter, session);
    }
    if (closeRequested && !loggedOff) {
        LogSessionEvent(meter, EstimatedEnd(meter), false);
    }
    record.logOn.reset();
    record.owedLogOn.clear();
    if (!record.unwritten.empty()) {
        // The recovered LOGOFF could not be written: its marks (LogOffTime among
        // them) are in the settings, and each retry looks at the log afresh.
        record.unwritten.clear();
        record.lastRunLogOffOwed = true;
        return;
    }
    WriteProfileLong(settingkeys::LastLogOnTime, 0);
}

platform::CalendarTime EstimatedEnd(const MeterModel& meter) {
    const std::string backup = ReadProfileText(settingkeys::BackupTime);
    if (backup.size() <= 2) {
        return 0;
    }
    // A damaged value saturates rather than overflowing past the largest time.
    const platform::CalendarTime halfInterval =
        static_cast<platform::CalendarTime>(meter.settings().Backup) * 30;
    platform::CalendarTime end = 0;
    if (__builtin_add_overflow(platform::parseProfileNumber(backup), halfInterval, &end)) {
        end = halfInterval > 0 ? INT64_MAX : INT64_MIN;
    }
    // Never in the future, and never before what the log already holds (the
    // session's LOGON, or an entry after the backup), so the estimate neither
    // lies nor overlaps another session.
    end = std::min(end, meter.services().clock.now());
    if (const auto last = LastEntryTime(ReadLogTail(meter.logPath()).value_or(""))) {
        end = std::max(end, *last);
    }
    if (const auto logOn = MarkedLogOn()) {
        end = std::max(end, *logOn);
    }
    return end;
}

}  // namespace meter
