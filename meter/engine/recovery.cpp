#include "meter/engine/recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>

#include "meter/engine/meter.h"
#include "meter/engine/sessionlog.h"
#include "meter/engine/settingkeys.h"
#include "meter/engine/settingsfile.h"
#include "platform/fileio.h"
#include "platform/profile.h"

namespace meter {

namespace {

// How much of the log's end is searched for the interrupted session's entries.
constexpr off_t kLogTailBytes = 64 * 1024;

// The last kLogTailBytes of the log; empty when it cannot be read. Opened
// without blocking and only as a regular file, as the writer does.
std::string ReadLogTail() {
    const int fd = ::open(kLogFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return {};
    }
    std::string tail;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t start = std::max<off_t>(0, st.st_size - kLogTailBytes);
        tail.resize(static_cast<std::size_t>(st.st_size - start));
        // What could be read before a failure is judged as it is.
        tail.resize(platform::preadAll(fd, tail.data(), tail.size(), start).bytes);
    }
    ::close(fd);
    return tail;
}

bool StartsEntry(const std::string& text, std::size_t at) {
    return at == 0 || text[at - 1] == '\n';
}

}  // namespace

bool SessionClosedInLog(platform::CalendarTime logOn) {
    const std::string tail = ReadLogTail();
    const std::string entry = "LOGON  -> " + FormatDateText(logOn);
    std::size_t at = tail.rfind(entry);
    while (at != std::string::npos && !StartsEntry(tail, at)) {
        at = at == 0 ? std::string::npos : tail.rfind(entry, at - 1);
    }
    if (at == std::string::npos) {
        return false;
    }
    for (const char* next : {"\nLOGON  -> ", "\nLOGOFF -> "}) {
        if (tail.find(next, at + entry.size()) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void CheckInterruptedSession(Meter& meter) {
    meter.model().loadBackupInterval();
    if (ReadProfileText(settingkeys::BackupTime).size() > 2) {
        // A run killed after the session's LOGOFF reached the log and before
        // BackupTime was cleared: the session is closed already, and a second
        // LOGOFF (whose estimate may even fall after a later LOGON) would be
        // wrong. Only the mark is cleared.
        const std::string logOn = ReadProfileText(settingkeys::LastLogOnTime);
        if (logOn.size() > 2 && SessionClosedInLog(platform::parseProfileNumber(logOn))) {
            platform::ProfileBatch batch(kSettingsFile);
            WriteProfileLong(batch, settingkeys::BackupTime, 0);
            WriteProfileLong(batch, settingkeys::LastLogOnTime, 0);
            return;
        }
        bool loggedOff = false;
        if (!meter.closeRequested() && meter.runRecovery) {
            InterruptedSession session;
            if (logOn.size() > 2) {
                session.logOn = platform::parseProfileNumber(logOn);
            }
            session.estimatedEnd = EstimatedEnd(meter);
            session.backupMinutes = meter.model().settings().Backup;
            loggedOff = meter.runRecovery(meter, session);
        }
        if (meter.closeRequested() && !loggedOff) {
            LogSessionEvent(meter, EstimatedEnd(meter), false);
        }
    }
    WriteProfileLong(settingkeys::LastLogOnTime, 0);
}

platform::CalendarTime EstimatedEnd(const Meter& meter) {
    const std::string backup = ReadProfileText(settingkeys::BackupTime);
    if (backup.size() <= 2) {
        return 0;
    }
    // A damaged value saturates rather than overflowing past the largest time.
    const platform::CalendarTime halfInterval =
        static_cast<platform::CalendarTime>(meter.model().settings().Backup) * 30;
    platform::CalendarTime end = 0;
    if (__builtin_add_overflow(platform::parseProfileNumber(backup), halfInterval, &end)) {
        end = halfInterval > 0 ? INT64_MAX : INT64_MIN;
    }
    return end;
}

}  // namespace meter
