#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace meter {

class MeterModel;

// A session the last run left logged on, as start-up finds it.
struct InterruptedSession {
    std::optional<platform::CalendarTime> logOn;  // none when the stored time is no time
    platform::CalendarTime estimatedEnd = 0;      // see EstimatedEnd
    std::int16_t backupMinutes = 0;               // the backup interval
};

// The start-up check for a session the last run left logged on: reads Backup,
// and when LastLogON/BackupTime holds a time asks the meter's recovery prompt
// (`prompt`, the meter's runRecovery) whether to log it off at the estimated end; then clears
// LastLogON/Time. Without a prompt the session is left as an unanswered prompt
// leaves it. When the log already closes that session (the last run was killed
// between its LOGOFF and the clearing of BackupTime), it only clears the keys:
// recovery never writes a second LOGOFF. A LOGOFF the last run could not write
// (LastLogON/LogOffTime) is written at its own time without asking. When the log
// lacks the marked LOGON, that LOGON (no address) is written before the LOGOFF.
// With a close requested (the end of the session) the session is logged off at
// the estimate without asking.
// The prompt: true when it logged the session off at the estimated end.
using RecoveryPrompt = std::function<bool(MeterModel&, const InterruptedSession&)>;
// `closeRequested` is the meter's own flag, read again after the prompt: the end
// of the session may arrive while it is open.
void CheckInterruptedSession(MeterModel& model, const bool& closeRequested,
                             const RecoveryPrompt& prompt);

// What the end of the log at `logPath` holds of the session whose LOGON was at
// `logOn`: no entry of that LOGON, the LOGON as the last entry, or the LOGON with
// another entry after it (the session is closed); or the log cannot be read.
enum class LogOnInLog { Absent, Open, Closed, Unreadable };
LogOnInLog FindLogOnInLog(const std::string& logPath, platform::CalendarTime logOn);

// Writes the LOGOFF the last run could not write (LastLogON/LogOffTime) at its own
// time, after its LOGON where the log lacks it, and then clears the marks. While
// the log cannot take it (or cannot be read), it stays owed (SessionRecord).
// Returns whether nothing is owed any more. `quiet`: no failure is reported.
bool WriteLastRunsLogOff(MeterModel& model, bool quiet);

// The estimated end of the interrupted session: the last backup plus half the
// backup interval, but never after now nor before the log's last entry or the
// session's LOGON; 0 when no backup time is stored.
platform::CalendarTime EstimatedEnd(const MeterModel& model);

}  // namespace meter
