#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "meter/history/localclock.h"

namespace history {

// One session of the log: a LOGON entry and the LOGOFF that ends it.
struct LoggedSession {
    LocalTime start = 0;  // the LOGOFF's time less its duration (the LOGON's time)
    LocalTime end = 0;    // the LOGOFF's time
    std::int64_t seconds = 0;
    std::string address;        // the LOGON's "<a.b.c.d>", "" without one
    bool invalidLogOn = false;  // "(Invalid LogOn!)": measured from the LOGON entry instead
};

// What the log holds, in file order, and what had to be left out.
struct LogReading {
    std::vector<LoggedSession> sessions;
    std::size_t skippedLines = 0;      // neither an entry nor blank (hand edits, noise, cut lines)
    std::size_t unmatchedLogOffs = 0;  // a LOGOFF without a LOGON before it
    std::size_t unclosedLogOns = 0;    // a LOGON followed by another LOGON (a lost LOGOFF)
    std::optional<LocalTime> openLogOn;  // the last LOGON has no LOGOFF yet (a running session)

    // Everything that was read but could not be counted.
    std::size_t leftOut() const { return skippedLines + unmatchedLogOffs + unclosedLogOns; }
};

// Reads the bytes of Kronodex.DAT. Entries are "LOGON  -> <date>[  <address>]" and
// "LOGOFF -> <date>      (HH:MM:SS)" or "LOGOFF -> <date>  (Invalid LogOn!)", each on
// a line ended by LF with any CRs before it. Never fails: whatever is not an entry
// is counted and skipped.
LogReading ReadSessionLog(std::string_view bytes);

// The 24-character date text "Tue Mar 10 12:00:04 2026" as a local time; the
// weekday must be a weekday name but is not checked against the date.
std::optional<LocalTime> ParseDateText(std::string_view text);

}  // namespace history
