#pragma once

#include <string>

#include "platform/clock.h"

namespace meter {

class Meter;

// The session log's file name. Where it lives is decided once, when the meter
// starts (MeterServices::sessionLog), and every reader and writer is given it.
inline constexpr const char* kLogFile = "Kronodex.DAT";

// The fixed 24-character local date text, e.g. "Sun Dec 03 19:59:12 1995",
// with English names whatever the locale.
std::string FormatDateText(platform::CalendarTime t);

// The bytes of one log entry. A LOGOFF's duration runs from `logOnTime`; an
// empty `logOnTime`, or one that is no time at or before `when`, gives
// "(Invalid LogOn!)". `ipText` is null for an entry without an address.
std::string FormatLogOnEntry(platform::CalendarTime when, const std::string* ipText);
std::string FormatLogOffEntry(platform::CalendarTime when, const std::string& logOnTime);

// Appends a LOGON or LOGOFF entry to the log as one write, and keeps the
// LastLogON keys: a LOGON stores its time in Time and BackupTime with the
// counter group (one rewrite, before the entry) and zeroes the present session;
// a LOGOFF clears BackupTime once its entry is on disk. The meter holds the time
// of each LOGON, also of one whose entry could not be written, and a LOGOFF
// measures from it (from the file's Time only for a session of an earlier run).
// When the log cannot be opened, is no regular file, or the entry cannot be
// written whole (a full disk: the part written is removed again), the failure
// is reported on standard error, the user is told, and the entry leaves no
// trace in the files. Returns whether the entry was written.
bool LogSessionEvent(Meter& meter, platform::CalendarTime when, bool isLogOn);

}  // namespace meter
