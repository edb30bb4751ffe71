#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace meter {

class Meter;

// A session the last run left logged on, as start-up finds it.
struct InterruptedSession {
    std::optional<platform::CalendarTime> logOn;  // none when the stored time is no time
    platform::CalendarTime estimatedEnd = 0;      // see EstimatedEnd
    std::int16_t backupMinutes = 0;               // the backup interval
};

// The start-up check for a session the last run left logged on: reads Backup,
// and when LastLogON/BackupTime holds a time asks the meter's recovery prompt
// (runRecovery) whether to log it off at the estimated end; then clears
// LastLogON/Time. Without a prompt the session is left as an unanswered prompt
// leaves it. When the log already closes that session (the last run was killed
// between its LOGOFF and the clearing of BackupTime), it only clears both keys:
// recovery never writes a second LOGOFF. With a close requested (the end of the
// session) the session is logged off at the estimate without asking.
void CheckInterruptedSession(Meter& meter);

// Whether the end of the log at `logPath` already closes the session whose LOGON
// was at `logOn`: it holds that LOGON's entry with another entry after it.
bool SessionClosedInLog(const std::string& logPath, platform::CalendarTime logOn);

// The estimated end of the interrupted session: the last backup plus half the
// backup interval; 0 when no backup time is stored.
platform::CalendarTime EstimatedEnd(const Meter& meter);

}  // namespace meter
