#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "meter/engine/settingkeys.h"
#include "meter/history/localclock.h"
#include "meter/history/logreader.h"
#include "meter/history/usage.h"

namespace history {

// What the report takes from the settings file.
struct ReportSettings {
    // The keys' defaults: what the report reads for a missing key.
    int iDayOfMonth = meter::settingkeys::iDayOfMonth.defaultValue;
    int iMonthIndex = meter::settingkeys::iMonthIndex.defaultValue;  // 0..11
    int iYear = meter::settingkeys::iYear.defaultValue;
    int iDaysInMonth = meter::settingkeys::iDaysInMonth.defaultValue;
    int iHourPerMonth = meter::settingkeys::iHourPerMonth.defaultValue;
    bool unlimited = false;  // NoTimeLimit
    FreeTimeRules rules;
    // The counters of the period the file records, as the meter keeps them.
    std::int64_t cumulativeSeconds = 0;  // CumulTime nOrg*: charged so far
    std::int64_t balanceSeconds = 0;     // LeftTime nLeft*: left, or the overrun in debit
    bool debit = false;
    // While a meter holds its lock: the time of its session's LOGON (LastLogON
    // Time), and when it saved the counters above last (BackupTime: that LOGON or
    // a periodic backup since). A LOGON at the log's end at that time is the
    // session running now.
    std::optional<LocalTime> meterLogOn;
    LocalTime countersSaved = 0;
};

// The session running now, counted up to now.
struct RunningSession {
    LocalTime start = 0;
    std::int64_t seconds = 0;
};

struct PeriodUsage {
    LocalTime start = 0;       // first day's midnight
    LocalTime end = 0;         // midnight after the last day
    std::int64_t seconds = 0;  // connected, from the log
    std::int64_t charged = 0;  // charged, from the log
    int sessions = 0;
};

struct Report {
    LocalTime now = 0;    // the moment the report describes
    int periodsBack = 0;  // 0: the period the settings file records
    PeriodUsage period;
    int periodDays = 0;
    int daysLeft = 0;  // today included; 0 once the period is over
    bool startsInFuture = false;
    bool unlimited = false;
    std::int64_t allowanceSeconds = 0;
    std::int64_t usedSeconds = 0;     // charged in the period
    std::int64_t balanceSeconds = 0;  // allowance less used; below 0 in debit
    bool debit = false;
    std::optional<std::int64_t> fairSharePerDay;  // balance per day left, while there is one
    std::optional<LocalTime> forecastRunOut;      // the day the allowance runs out at this pace
    std::vector<DayUsage> days;
    std::vector<PeriodUsage> pastPeriods;  // newest first
    std::size_t skippedLines = 0;
    std::size_t unmatchedLogOffs = 0;
    std::size_t unclosedLogOns = 0;
    std::size_t futureSessions = 0;  // sessions that end after `now`, left out
    // Time of sessions that overlap the one before them (a recovered LOGOFF
    // estimated past the next LOGON, a hand edit), left out: counted only once.
    std::int64_t overlappingSeconds = 0;
    std::optional<RunningSession> running;
};

// Builds the report of a log read as a stream: takes one session at a time and
// keeps only the figures of the days the report shows.
class ReportBuilder {
public:
    ReportBuilder(const ReportSettings& settings, LocalTime now, int periodsBack);
    void add(const LoggedSession& session);
    // The report, with what the reader left out and how the log ends.
    Report finish(const LogCounts& counts);

private:
    ReportSettings settings_;
    LocalTime now_;
    int periodsBack_;
    PeriodUsage bounds_;
    DayTally days_;
    std::size_t futureSessions_ = 0;
    std::int64_t overlappingSeconds_ = 0;
    struct Span {
        LocalTime start = 0;
        LocalTime end = 0;
    };
    std::optional<Span> before_;  // the session logged before the next
};

// The billing period `periodsBack` periods before the one the settings record:
// the recorded one begins on iDayOfMonth of iMonthIndex in iYear (a day past the
// month's end carries into the next) and lasts iDaysInMonth days; an earlier one
// begins on the same day of an earlier month and ends where the next begins.
PeriodUsage PeriodBounds(const ReportSettings& settings, int periodsBack);

// The figures of the report at local time `now`. For the recorded period the used
// time, the balance and debit are the meter's own counters, with the charged time
// of a running session since the meter saved them; for an earlier one they are
// worked out from the log under the free-time rules in force. A LOGON left open at
// the log's end is the running session when it is the meter's (see ReportSettings),
// and otherwise an unclosed LOGON.
//
// The forecast takes the pace of the period so far (charged time over the time
// elapsed, at least one day) and gives the day on which the allowance would be
// used up; none when nothing is used yet, the period is Unlimited, already in
// debit, or the allowance outlasts the period at this pace.
Report BuildReport(const ReportSettings& settings, const LogReading& log, LocalTime now,
                   int periodsBack);

// The report's forecast: the day on which the allowance (of a period with the
// bounds `period`) is used up at the pace so far, charged time over the time
// elapsed (at least one day); none when nothing is used yet, the period is
// Unlimited, in debit, not begun, or the allowance outlasts it at this pace.
std::optional<LocalTime> ForecastRunOut(const PeriodUsage& period, std::int64_t allowanceSeconds,
                                        std::int64_t usedSeconds, bool unlimited, bool debit,
                                        LocalTime now);

// The report as text for people, as CSV and as JSON for scripts; each in a file
// of its own (reporttext.cpp, reportcsv.cpp, reportjson.cpp).
std::string FormatReportText(const Report& report);
std::string FormatReportCsv(const Report& report);
std::string FormatReportJson(const Report& report);

// The version of the JSON and CSV forms, raised when a field changes or goes.
inline constexpr int kReportFormatVersion = 2;

// "2026-03-15" of the day of `t`.
std::string IsoDate(LocalTime t);
// "2026-03-15T22:40:00".
std::string IsoDateTime(LocalTime t);
// "12:34:56", hours unbounded; a minus sign before a negative duration.
std::string FormatDuration(std::int64_t seconds);

}  // namespace history
