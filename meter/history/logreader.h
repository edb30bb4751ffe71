#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// What had to be left out of the log, and how it ends.
struct LogCounts {
    std::size_t skippedLines = 0;      // neither an entry nor blank (hand edits, noise, cut lines)
    std::size_t unmatchedLogOffs = 0;  // a LOGOFF without a LOGON before it
    std::size_t unclosedLogOns = 0;    // a LOGON followed by another LOGON (a lost LOGOFF)
    std::optional<LocalTime> openLogOn;  // the last LOGON has no LOGOFF (yet)

    // Everything that was read but could not be counted.
    std::size_t leftOut() const { return skippedLines + unmatchedLogOffs + unclosedLogOns; }
};

// The whole log in memory: its sessions in file order.
struct LogReading : LogCounts {
    std::vector<LoggedSession> sessions;
};

// Reads the bytes of Kronodex.DAT as they come, in pieces split anywhere, and hands
// each session to `onSession` as soon as its LOGOFF is read; keeps no more than the
// line being read. Entries are "LOGON  -> <date>[  <address>]" and
// "LOGOFF -> <date>      (HH:MM:SS)" or "LOGOFF -> <date>  (Invalid LogOn!)", each
// on a line ended by LF with any CRs before it. An entry may also start inside a
// line (glued to a line cut short, whose writer lost its line end): what stands
// before it is counted as a skipped line. Never fails: whatever is not an entry is
// counted and skipped.
// The last date text read and its day, so that a run of entries of one day
// works out the date only once.
struct DateMemo {
    char day[10] = {};  // "Www Mmm DD"
    char year[4] = {};
    std::int64_t days = 0;
    bool valid = false;
};

class LogParser {
public:
    using Sink = std::function<void(const LoggedSession&)>;
    explicit LogParser(Sink onSession);

    void feed(std::string_view bytes);
    // Ends the log (a last line without its line end counts) and says what was left out.
    LogCounts finish();

private:
    void line(std::string_view text, bool cutInFront);
    bool entry(std::string_view text);
    void logOnAt(LocalTime when, std::string_view address);
    void logOffAt(LocalTime when, std::optional<std::int64_t> duration);

    Sink onSession_;
    LogCounts counts_;
    LoggedSession pending_;
    DateMemo dates_;
    bool hasPending_ = false;
    std::string carry_;      // the start of a line that goes on in the next piece
    bool carryCut_ = false;  // the carried line lost text in front, which was no blank
};

// The whole log at once.
LogReading ReadSessionLog(std::string_view bytes);

// The 24-character date text "Tue Mar 10 12:00:04 2026" as a local time; the
// weekday must be a weekday name but is not checked against the date.
std::optional<LocalTime> ParseDateText(std::string_view text);
// The same, taking the date from `memo` when it is the one read last.
std::optional<LocalTime> ParseDateText(std::string_view text, DateMemo* memo);

}  // namespace history
