#pragma once

#include <optional>
#include <string>

#include "meter/engine/sessionrecord.h"
#include "platform/clock.h"

namespace meter {

class MeterModel;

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
// is reported on standard error and the user is told. A LOGON then leaves no
// trace in the files, and its entry is owed: written at a later tick or before
// its LOGOFF. A LOGOFF is kept pending with its own time (BackupTime stays set,
// LogOffTime records it) until it is on disk. Returns whether the entry was
// written.
bool LogSessionEvent(MeterModel& meter, platform::CalendarTime when, bool isLogOn);

// Writes what the log still owes (see SessionRecord), quietly: the failure was
// said when the entry was first due. Returns whether nothing is owed any more.
bool WriteOwedEntries(MeterModel& meter, platform::CalendarTime now);

// Appends `entries` (whole entries) to the log at `path` as one write and syncs
// it; a failure is reported on standard error unless `quiet`. Returns whether
// they are on disk.
bool AppendEntries(const std::string& path, const std::string& entries, bool quiet = false);

}  // namespace meter
