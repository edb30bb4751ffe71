#include "meter/engine/sessionlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "meter/engine/metermodel.h"
#include "meter/engine/recovery.h"
#include "meter/engine/settingkeys.h"
#include "meter/engine/settingsfile.h"
#include "platform/diagnostics.h"
#include "platform/fileio.h"
#include "platform/profile.h"

namespace meter {

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// On disk every line feed becomes CR LF, as text-mode output on the original
// platform wrote it; earlier logs hold these bytes and the log viewer reads them.
std::string ToDiskText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\n') {
            out.push_back('\r');
        }
        out.push_back(c);
    }
    return out;
}

// The entry's line ends with "\r\n" before the disk translation: its final
// newline becomes a carriage return followed by a newline.
std::string EndLine(std::string line) {
    if (!line.empty() && line.back() == '\n') {
        line.back() = '\r';
    }
    line.push_back('\n');
    return line;
}

bool ParseLogOnTime(const std::string& text, platform::CalendarTime& start) {
    if (text.size() <= 2) {
        return false;
    }
    platform::CalendarTime value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > (INT64_MAX - 9) / 10) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    start = value;
    return true;
}

// Opens the log for appending, and for reading its last byte (a log the user may
// only write to is still appended to). Opened without blocking, so that a FIFO in
// its place fails at once instead of freezing the meter; only a regular file is
// accepted (not a directory or a device).
int OpenLog(const std::string& path) {
    constexpr int kFlags = O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.c_str(), O_RDWR | kFlags, 0600);
    if (fd < 0 && errno == EACCES) {
        fd = ::open(path.c_str(), O_WRONLY | kFlags, 0600);
    }
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Whether the log of `size` bytes ends inside a line: a hand edit or a text saved
// without a final line end, or an entry cut short by a crash. False when its last
// byte cannot be read.
bool EndsInsideALine(int fd, off_t size) {
    char last = '\n';
    return size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n';
}

// Appends `entry` and syncs it. One write with O_APPEND: an entry is never
// interleaved with another writer's. The entry starts on a line of its own: after
// a log that ends inside a line, a line end goes first, so that the entry is not
// glued to that line's text. A write that falls short (a full disk) is undone, so
// the log never keeps half an entry that the next one would run into.
bool AppendToLog(int fd, const std::string& entry, const std::string& path, bool quiet) {
    struct stat st {};
    const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    const std::string bytes = EndsInsideALine(fd, before) ? "\r\n" + entry : entry;
    const platform::Transfer written = platform::writeAll(fd, bytes);
    const std::size_t done = written.bytes;
    int error = written.error;
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) {
        error = errno;
    }
    // The first entry of a log this open may have created: its name lives in the
    // folder, which the file's own sync does not keep across a power cut.
    if (error == 0 && before == 0) {
        platform::syncFolderOf(path);
    }
    if (error != 0 && done > 0 && before >= 0) {
        ::ftruncate(fd, before);
    }
    ::close(fd);
    if (error != 0 && !quiet) {
        platform::ReportFailure("cannot write the session log " + path + ": " +
                                std::strerror(error) + "; the entry is not logged");
    }
    return error == 0;
}

void ShowLogFailure(MeterModel& meter) {
    meter.ShowMessage("Message from Kronodex\xC2\xA9",
                      "Cannot open data log file!\nEntries won't be logged. :-(");
}

}  // namespace

std::string FormatDateText(platform::CalendarTime t) {
    std::tm local{};
    if (!platform::toLocalTime(t, local)) {
        return "??? ??? ?? ??:??:?? ????";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %.2d %.2d:%.2d:%.2d %d", kWeekdays[local.tm_wday % 7],
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, local.tm_year + 1900);
    return text;
}

std::string FormatLogOnEntry(platform::CalendarTime when, const std::string* ipText) {
    const std::string tail = ipText ? "  <" + *ipText + ">\n" : "\n";
    return ToDiskText("LOGON  -> " + EndLine(FormatDateText(when) + tail));
}

std::string FormatLogOffEntry(platform::CalendarTime when, const std::string& logOnTime) {
    platform::CalendarTime start = 0;
    std::string tail;
    if (ParseLogOnTime(logOnTime, start) && start <= when) {
        const std::int64_t duration = when - start;
        char text[96];
        std::snprintf(text, sizeof text, "      (%.2lld:%.2lld:%.2lld)\n\n",
                      static_cast<long long>(duration / 3600),
                      static_cast<long long>((duration / 60) % 60),
                      static_cast<long long>(duration % 60));
        tail = text;
    } else {
        tail = "  (Invalid LogOn!)\n\n";
    }
    return ToDiskText("LOGOFF -> " + EndLine(FormatDateText(when) + tail));
}

bool AppendEntries(const std::string& path, const std::string& entries, bool quiet) {
    const int fd = OpenLog(path);
    if (fd < 0) {
        if (!quiet) {
            platform::ReportFailure("cannot open the session log " + path + ": " +
                                    std::strerror(errno));
        }
        return false;
    }
    return AppendToLog(fd, entries, path, quiet);
}

namespace {

// The LOGON's keys and its entry, the keys first as one rewrite: a crash after
// them and before the entry still leaves a session that the next start
// recovers (and whose LOGON it writes). When the entry cannot be written, the
// keys are put back: the files hold no trace of the LOGON, which is owed.
bool WriteLogOn(MeterModel& meter, platform::CalendarTime logOn, platform::CalendarTime backup,
                bool quiet) {
    const int fd = OpenLog(meter.logPath());
    if (fd < 0) {
        if (!quiet) {
            platform::ReportFailure("cannot open the session log " + meter.logPath() + ": " +
                                    std::strerror(errno));
        }
        return false;
    }
    const std::string oldTime = ReadProfileText(settingkeys::LastLogOnTime);
    const std::string oldBackup = ReadProfileText(settingkeys::BackupTime);
    {
        // The counters go with them, DebitMode among them, so that the file
        // holds a whole state of the counters from the session's first moment.
        platform::ProfileBatch batch(kSettingsFile);
        WriteProfileLong(batch, settingkeys::LastLogOnTime, logOn);
        WriteProfileLong(batch, settingkeys::BackupTime, backup);
        WriteCounterGroup(batch, meter.counters());
    }
    const std::string* ip = meter.settings().SeekAddress == 1 ? &meter.ipText() : nullptr;
    if (!AppendToLog(fd, FormatLogOnEntry(logOn, ip), meter.logPath(), quiet)) {
        platform::ProfileBatch undo(kSettingsFile);
        WriteProfileText(undo, settingkeys::LastLogOnTime, oldTime.c_str());
        WriteProfileText(undo, settingkeys::BackupTime, oldBackup.c_str());
        undo.commit();
        return false;
    }
    meter.sessionRecord().owedLogOn.clear();
    return true;
}

// The session is closed in the log: nothing is left to recover.
void ClearSessionMark() {
    platform::ProfileBatch batch(kSettingsFile);
    WriteProfileInt16(batch, settingkeys::BackupTime, 0);
    if (ReadProfileText(settingkeys::LogOffTime).size() > 2) {
        WriteProfileInt16(batch, settingkeys::LogOffTime, 0);
    }
}

// Writes the LOGOFF still owed by an earlier session; then its mark goes.
bool WriteUnwrittenLogOff(MeterModel& meter, bool quiet) {
    SessionRecord& record = meter.sessionRecord();
    if (record.lastRunLogOffOwed && !WriteLastRunsLogOff(meter, quiet)) {
        return false;
    }
    if (record.unwritten.empty()) {
        return true;
    }
    if (!AppendEntries(meter.logPath(), record.unwritten, quiet)) {
        return false;
    }
    record.unwritten.clear();
    ClearSessionMark();
    return true;
}

bool LogOn(MeterModel& meter, platform::CalendarTime when) {
    SessionRecord& record = meter.sessionRecord();
    // Held even when the entry cannot be written: the session's LOGOFF is
    // measured from its own start, never from an earlier session's.
    record.logOn = when;
    const std::string* ip = meter.settings().SeekAddress == 1 ? &meter.ipText() : nullptr;
    record.owedLogOn = FormatLogOnEntry(when, ip);
    // An earlier session's LOGOFF comes first; while it cannot be written, this
    // LOGON is not written either, so the log never holds two LOGONs in a row.
    if (!WriteUnwrittenLogOff(meter, false) || !WriteLogOn(meter, when, when, false)) {
        ShowLogFailure(meter);
        return false;
    }
    meter.startPresentSession();
    return true;
}

// A LOGOFF that cannot be written stays pending: in memory, to be written at a
// later tick or at the close, and in the settings (the session's LOGON time,
// BackupTime kept, LogOffTime its own time) for the next start.
void KeepLogOffPending(MeterModel& meter, platform::CalendarTime when, const std::string& logOnTime,
                       std::string entries) {
    SessionRecord& record = meter.sessionRecord();
    const bool earlierPending = !record.unwritten.empty() || record.lastRunLogOffOwed;
    record.unwritten = std::move(entries);
    if (earlierPending) {
        return;  // the settings already name the earlier session, written first
    }
    platform::ProfileBatch batch(kSettingsFile);
    WriteProfileText(batch, settingkeys::LastLogOnTime, logOnTime.c_str());
    if (ReadProfileText(settingkeys::BackupTime).size() <= 2) {
        WriteProfileText(batch, settingkeys::BackupTime, logOnTime.c_str());
    }
    WriteProfileLong(batch, settingkeys::LogOffTime, when);
}

bool LogOff(MeterModel& meter, platform::CalendarTime when) {
    SessionRecord& record = meter.sessionRecord();
    // The LOGON of this run's session is the time the meter holds: the file's
    // copy is missing when its write failed (a read-only file, a full disk). Only
    // a session of an earlier run, recovered at start-up, is known from the file.
    const std::string logOnTime =
        record.logOn ? std::to_string(*record.logOn) : ReadProfileText(settingkeys::LastLogOnTime);
    // Every LOGOFF follows its own LOGON: one that was never written goes first,
    // in the same write.
    std::string entries = record.unwritten + record.owedLogOn + FormatLogOffEntry(when, logOnTime);
    record.owedLogOn.clear();
    // The last run's LOGOFF, while still owed, goes before this one.
    const bool earlierWritten = !record.lastRunLogOffOwed || WriteLastRunsLogOff(meter, false);
    if (!earlierWritten || !AppendEntries(meter.logPath(), entries)) {
        // Recorded before the message, which may wait for the user.
        KeepLogOffPending(meter, when, logOnTime, std::move(entries));
        ShowLogFailure(meter);
        return false;
    }
    record.unwritten.clear();
    // Only now that the LOGOFF is on disk: the ended session is not taken for an
    // interrupted one at the next start.
    ClearSessionMark();
    return true;
}

}  // namespace

bool LogSessionEvent(MeterModel& meter, platform::CalendarTime when, bool isLogOn) {
    return isLogOn ? LogOn(meter, when) : LogOff(meter, when);
}

bool WriteOwedEntries(MeterModel& meter, platform::CalendarTime now) {
    SessionRecord& record = meter.sessionRecord();
    if (!WriteUnwrittenLogOff(meter, true)) {
        return false;
    }
    if (meter.connected() && record.logOn && !record.owedLogOn.empty()) {
        return WriteLogOn(meter, *record.logOn, now, true);
    }
    return true;
}

}  // namespace meter
