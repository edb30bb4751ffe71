/*
 * Turns logged sessions and the meter's settings into a usage report for one billing period and
 * prints it as text, CSV or JSON. Sessions go one by one into a builder, which trims overlaps and
 * passes them to a day tally; finishing adds a session still running, then cuts the tally into the
 * reported period and the earlier ones. For the current period the used time and balance start
 * from the meter's saved counters, for an earlier one they come from the log alone. Period ends
 * are exclusive midnights, so the output shows the moment before them.
 */
#include "meter/history/report.h"

#include <algorithm>
#include <cstdio>

namespace history {

namespace {

// Also sets how far back the day tally reaches, so that finish() has days for each earlier period
// it lists.
constexpr int kPastPeriodsShown = 12;

// Midnight of a day in a month counted from 0, which may lie outside 0..11: year 2026 with index
// -1 makes 24311 months, so y is 2025 and m is 11, December. A day the month lacks runs on into
// the next month.
LocalTime monthDay(std::int64_t year, std::int64_t monthIndex, int day) {
    const std::int64_t months = year * 12 + monthIndex;
    const std::int64_t y = months >= 0 ? months / 12 : (months - 11) / 12;
    const int m = static_cast<int>(months - y * 12);
    return DaysFromCivil(y, m + 1, day) * kSecondsPerDay;
}

// The days of [start, end) out of `days`, which begin at `first`.
std::vector<DayUsage> daysOf(const std::vector<DayUsage>& days, LocalTime first, LocalTime start,
                             LocalTime end) {
    // Clamping to the table turns a range outside it into an empty one instead of an iterator out
    // of bounds. The index is right only if `first` is the day of the first element.
    const auto index = [&](LocalTime t) {
        return static_cast<std::ptrdiff_t>(std::clamp<std::int64_t>(
            (t - first) / kSecondsPerDay, 0, static_cast<std::int64_t>(days.size())));
    };
    return std::vector<DayUsage>(days.begin() + index(start), days.begin() + index(end));
}

// The bounds are only copied into the result; the caller must already have cut `days` to them.
PeriodUsage tally(const std::vector<DayUsage>& days, LocalTime start, LocalTime end) {
    PeriodUsage usage{start, end, 0, 0, 0};
    for (const DayUsage& d : days) {
        usage.seconds += d.seconds;
        usage.charged += d.charged;
        usage.sessions += d.sessions;
    }
    return usage;
}

// Day on which the allowance runs out if use goes on at the average pace so far; nothing when that
// question has no answer. The test for used time also keeps the division below from dividing by
// zero.
std::optional<LocalTime> forecast(const Report& r, LocalTime now) {
    if (r.unlimited || r.debit || r.usedSeconds <= 0 || r.startsInFuture) {
        return std::nullopt;
    }
    const std::int64_t length = r.period.end - r.period.start;
    // At least one day counts as elapsed, so a long first session does not pass for the pace of
    // the whole period. Example: 36000 s allowed and 18000 s used after 5 days give 10 days, so a
    // 30-day period from 1 March runs out on 11 March.
    const std::int64_t elapsed = std::clamp<std::int64_t>(now - r.period.start, kSecondsPerDay,
                                                          std::max(length, kSecondsPerDay));
    // At used/elapsed seconds per second, the allowance is gone after this long.
    const double runOut = static_cast<double>(r.allowanceSeconds) * static_cast<double>(elapsed) /
                          static_cast<double>(r.usedSeconds);
    // The allowance lasts to the end of the period, so there is no date to give.
    if (runOut >= static_cast<double>(length)) {
        return std::nullopt;
    }
    return StartOfDay(r.period.start + static_cast<std::int64_t>(runOut));
}

// The quotes are added here because JSON's null must stand without them.
std::string jsonDateOrNull(const std::optional<LocalTime>& t) {
    return t ? "\"" + IsoDate(*t) + "\"" : "null";
}

}  // namespace

// Rounding down to midnight first makes the division exact, also for times before 1970. Callers
// pass an exclusive end less one second to get the last day it covers.
std::string IsoDate(LocalTime t) {
    const CivilDate d = CivilFromDays(StartOfDay(t) / kSecondsPerDay);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(d.year), d.month,
                  d.day);
    return text;
}

std::string IsoDateTime(LocalTime t) {
    // Lies in 0..86399 even before 1970, since StartOfDay rounds down. For 90061 it is 3661, which
    // gives 1970-01-02T01:01:01.
    const std::int64_t second = t - StartOfDay(t);
    char text[32];
    std::snprintf(text, sizeof text, "T%02lld:%02lld:%02lld", static_cast<long long>(second / 3600),
                  static_cast<long long>(second / 60 % 60), static_cast<long long>(second % 60));
    return IsoDate(t) + text;
}

// The sign is taken off first so that no field is negative: -3661 gives "-01:01:01". Hours do not
// wrap at a day: 90000 gives "25:00:00".
std::string FormatDuration(std::int64_t seconds) {
    const bool negative = seconds < 0;
    const std::int64_t s = negative ? -seconds : seconds;
    char text[48];
    std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld", negative ? "-" : "",
                  static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60),
                  static_cast<long long>(s % 60));
    return text;
}

// The current period takes its length from the settings, while an earlier one ends where the next
// begins. With 15 March and 31 days set, the current period is 15 March up to 15 April, and one
// back is 15 February up to 15 March. The clamps keep the day valid and the current period at
// least one day long.
PeriodUsage PeriodBounds(const ReportSettings& settings, int periodsBack) {
    const int day = std::clamp(settings.iDayOfMonth, 1, 31);
    const LocalTime start = monthDay(settings.iYear, settings.iMonthIndex - periodsBack, day);
    const LocalTime end =
        periodsBack == 0
            ? start + std::int64_t{std::clamp(settings.iDaysInMonth, 1, 366)} * kSecondsPerDay
            : monthDay(settings.iYear, settings.iMonthIndex - periodsBack + 1, day);
    return PeriodUsage{start, end, 0, 0, 0};
}

// Members are initialised in the order the class declares them: periodsBack_ must come before
// bounds_, and both before days_, which are built from them. A negative periodsBack counts as 0.
ReportBuilder::ReportBuilder(const ReportSettings& settings, LocalTime now, int periodsBack)
    : settings_(settings),
      now_(now),
      periodsBack_(std::max(periodsBack, 0)),
      bounds_(PeriodBounds(settings, periodsBack_)),
      days_(settings.rules, PeriodBounds(settings, periodsBack_ + kPastPeriodsShown).start,
            bounds_.end) {}

// Sessions must come in log order, because the overlap test looks at the one added just before.
void ReportBuilder::add(const LoggedSession& s) {
    // Sessions that end after now are dates from a wrong clock or a hand edit.
    if (s.end > now_) {
        ++futureSessions_;
        return;
    }
    // A session that overlaps the one before counts from that one's end: no
    // connected time is counted twice. (One dated wholly before it, an entry out
    // of order, overlaps nothing.)
    LocalTime start = s.start;
    // After a session from 10:00 to 11:00, one from 10:30 to 11:30 counts from 11:00, and 1800 s
    // are noted as overlap. One lying wholly inside the session before is trimmed to nothing by
    // the min.
    if (before_ && start < before_->end && s.end > before_->start) {
        const LocalTime from = std::min(before_->end, s.end);
        overlappingSeconds_ += from - start;
        start = from;
    }
    before_ = Span{s.start, s.end};
    // A session logged with no length still reaches the tally, but one that the trimming emptied
    // does not.
    if (start < s.end || s.start == s.end) {
        days_.add(start, s.end);
    }
}

// Call after the last add(). The running session has to enter days_ before the tally is finished
// and cut into periods.
Report ReportBuilder::finish(const LogCounts& counts) {
    Report r;
    r.now = now_;
    r.periodsBack = periodsBack_;
    r.skippedLines = counts.skippedLines;
    r.unmatchedLogOffs = counts.unmatchedLogOffs;
    r.unclosedLogOns = counts.unclosedLogOns;
    r.futureSessions = futureSessions_;
    r.overlappingSeconds = overlappingSeconds_;
    if (counts.openLogOn) {
        // An open LOGON is the running session only if it is the very one the settings name as the
        // meter's; otherwise it is counted as dated in the future or as unclosed.
        const LocalTime start = *counts.openLogOn;
        if (settings_.meterLogOn == start && start <= now_) {
            // Counted from the end of a session before it that overlaps it.
            const LocalTime from =
                before_ && before_->end > start ? std::min(before_->end, now_) : start;
            // `from` is never later than now_, as the clamp below requires of its bounds.
            r.overlappingSeconds += from - start;
            // The meter's saved counters hold the session up to their save; the
            // rest is counted here as the meter counts it.
            const LocalTime saved = std::clamp(settings_.countersSaved, from, now_);
            // With a LOGON at 10:00, counters saved at 10:40 and now at 11:00, `saved` is 10:40
            // and only the last 20 minutes are still to be added to the counters. An earlier
            // period does not use the counters, so nothing is split off for it.
            days_.add(from, now_, periodsBack_ == 0 ? saved : DayTally::kNever);
            // Measured from the LOGON itself, so it can exceed the time tallied when the start was
            // trimmed.
            r.running = RunningSession{start, now_ - start};
        } else if (start > now_) {
            ++r.futureSessions;
        } else {
            ++r.unclosedLogOns;  // its LOGOFF was lost: the meter that wrote it is gone
        }
    }
    const std::vector<DayUsage>& days = days_.finish();
    // Must be the same start that the constructor gave days_, or each index in daysOf would be
    // shifted.
    const LocalTime first = PeriodBounds(settings_, periodsBack_ + kPastPeriodsShown).start;

    r.days = daysOf(days, first, bounds_.start, bounds_.end);
    r.period = tally(r.days, bounds_.start, bounds_.end);
    r.periodDays = static_cast<int>((bounds_.end - bounds_.start) / kSecondsPerDay);
    r.startsInFuture = bounds_.start > now_;
    r.unlimited = settings_.unlimited;
    r.allowanceSeconds = std::int64_t{settings_.iHourPerMonth} * 3600;
    if (r.periodsBack == 0) {
        const std::int64_t sinceSaved = days_.chargedApart();
        // The counters already hold what was charged up to their save, so only the later part is
        // added: 36000 s saved and 1200 s since give 37200.
        r.usedSeconds = settings_.cumulativeSeconds + sinceSaved;
        // In debit mode the saved balance is the time used beyond the allowance, hence the change
        // of sign: 600 s over and 1200 s since the save give -1800.
        r.balanceSeconds =
            (settings_.debit ? -settings_.balanceSeconds : settings_.balanceSeconds) - sinceSaved;
        // The balance can pass zero after the save: 600 s left and 1200 s since give -600, which
        // is debit although the settings do not say so yet.
        r.debit = settings_.debit || r.balanceSeconds < 0;
        const std::int64_t today = StartOfDay(now_);
        // Today counts as a day left: on 30 March, a period ending at the midnight that starts 1
        // April has two. A period not yet begun has all its days left.
        r.daysLeft = static_cast<int>(std::clamp<std::int64_t>(
            (bounds_.end - std::max(today, bounds_.start)) / kSecondsPerDay, 0, r.periodDays));
    } else {
        // Charged time from the log is set against the allowance of the present settings.
        r.usedSeconds = r.period.charged;
        r.balanceSeconds = r.allowanceSeconds - r.usedSeconds;
        r.debit = r.balanceSeconds < 0;
    }
    // Leaves the share unset when there is nothing to divide or no day to divide it over; 36000 s
    // over 10 days is 3600 s a day.
    if (r.daysLeft > 0 && r.balanceSeconds > 0) {
        r.fairSharePerDay = r.balanceSeconds / r.daysLeft;
    }
    if (r.periodsBack == 0) {
        // Reads the period, used time, debit and allowance from r, so it has to follow the steps
        // that fill them.
        r.forecastRunOut = forecast(r, now_);
    }
    // Newest first; the last one begins at `first`, where the day table starts.
    for (int back = r.periodsBack + 1; back <= r.periodsBack + kPastPeriodsShown; ++back) {
        const PeriodUsage past = PeriodBounds(settings_, back);
        r.pastPeriods.push_back(
            tally(daysOf(days, first, past.start, past.end), past.start, past.end));
    }
    return r;
}

Report BuildReport(const ReportSettings& settings, const LogReading& log, LocalTime now,
                   int periodsBack) {
    ReportBuilder builder(settings, now, periodsBack);
    for (const LoggedSession& s : log.sessions) {
        builder.add(s);
    }
    // A LogReading is also a LogCounts, so the log itself supplies the counts of what was left
    // out.
    return builder.finish(log);
}

std::string FormatReportText(const Report& r) {
    std::string out;
    const auto line = [&out](const std::string& text) { out += text + "\n"; };
    line("Billing period " + IsoDate(r.period.start) + " to " + IsoDate(r.period.end - 1) + " (" +
         std::to_string(r.periodDays) + " days" +
         (r.periodsBack == 0 ? ", " + std::to_string(r.daysLeft) + " left)" : ")"));
    if (r.startsInFuture) {
        line("  (the period begins in the future: the settings' start date is ahead of the clock)");
    }
    line("  Allowance   " +
         (r.unlimited ? std::string("unlimited") : FormatDuration(r.allowanceSeconds)));
    line("  Used        " + FormatDuration(r.usedSeconds));
    // The balance is negative in debit and is printed without its sign, after the words.
    line(std::string("  Balance     ") + (r.debit
                                              ? "in debit by " + FormatDuration(-r.balanceSeconds)
                                              : FormatDuration(r.balanceSeconds)));
    if (r.periodsBack == 0) {
        if (r.fairSharePerDay) {
            line("  Fair share  " + FormatDuration(*r.fairSharePerDay) + " per remaining day");
        }
        // A missing forecast has several causes; unlimited is tested before debit, so an unlimited
        // account is not called used up.
        std::string runOut = r.forecastRunOut ? IsoDate(*r.forecastRunOut) + " at this pace"
                             : r.unlimited    ? "never (unlimited)"
                             : r.debit        ? "already used up"
                                              : "not at this pace";
        line("  Runs out    " + runOut);
    }
    if (r.running) {
        // Skips the eleven characters of "YYYY-MM-DDT" and leaves the time of day.
        line("  Running     " + FormatDuration(r.running->seconds) + " since " +
             IsoDate(r.running->start) + " " + IsoDateTime(r.running->start).substr(11));
    }
    // Each heading ends where its column's figures end.
    const auto row = [&line](const std::string& label, const std::string& connected,
                             const std::string& charged, const std::string& sessions) {
        char text[160];
        std::snprintf(text, sizeof text, "%-26s  %11s  %11s  %8s", label.c_str(), connected.c_str(),
                      charged.c_str(), sessions.c_str());
        line(text);
    };
    line("");
    row("Per day", "connected", "charged", "sessions");
    for (const DayUsage& d : r.days) {
        row("  " + IsoDate(d.day), FormatDuration(d.seconds), FormatDuration(d.charged),
            std::to_string(d.sessions));
    }
    line("");
    row("Earlier periods", "connected", "charged", "sessions");
    for (const PeriodUsage& p : r.pastPeriods) {
        row("  " + IsoDate(p.start) + " to " + IsoDate(p.end - 1), FormatDuration(p.seconds),
            FormatDuration(p.charged), std::to_string(p.sessions));
    }
    // Adds counts and seconds together only to learn whether there is anything to tell; the sum is
    // not printed.
    const std::size_t left = r.skippedLines + r.unmatchedLogOffs + r.unclosedLogOns +
                             r.futureSessions + static_cast<std::size_t>(r.overlappingSeconds);
    if (left > 0) {
        line("");
        std::string parts;
        // Zero counts are dropped and the rest joined by commas, as in "3 line(s) that are no
        // entries, 1 LOGON(s) without a LOGOFF".
        const auto part = [&parts](std::size_t n, const char* what) {
            if (n > 0) {
                parts += (parts.empty() ? "" : ", ") + std::to_string(n) + " " + what;
            }
        };
        part(r.skippedLines, "line(s) that are no entries");
        part(r.unmatchedLogOffs, "LOGOFF(s) without a LOGON");
        part(r.unclosedLogOns, "LOGON(s) without a LOGOFF");
        part(r.futureSessions, "session(s) dated in the future");
        part(static_cast<std::size_t>(r.overlappingSeconds),
             "second(s) of sessions that overlap the one before (counted once)");
        line("Left out of the log: " + parts);
    }
    return out;
}

std::string FormatReportCsv(const Report& r) {
    // The first twelve columns are those of the first version; what came later
    // follows them, so that scripts that read by position keep working.
    std::string out =
        "kind,start,end,seconds,charged_seconds,sessions,allowance_seconds,used_seconds,"
        "balance_seconds,debit,forecast_runout,skipped_lines,version,days,days_left,"
        "periods_back,unlimited,fair_share_seconds_per_day,unmatched_logoffs,unclosed_logons,"
        "future_sessions,running_start,running_seconds,overlapping_seconds\n";
    // Keeps the columns after `sessions` empty in day and past_period rows, so that each row has
    // as many fields as the header. A new column needs another comma here as well as a value in
    // the period row.
    constexpr const char* kNoPeriodFigures = ",,,,,,,,,,,,,,,,,";
    // No quoting is needed, as the fields are numbers, ISO dates and fixed words, none of which
    // holds a comma.
    const auto row = [&out](const std::string& kind, LocalTime start, LocalTime end,
                            std::int64_t seconds, std::int64_t charged, int sessions,
                            const std::string& rest) {
        out += kind + "," + IsoDate(start) + "," + IsoDate(end - 1) + "," +
               std::to_string(seconds) + "," + std::to_string(charged) + "," +
               std::to_string(sessions) + "," + rest + "\n";
    };
    const auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    // The values after `sessions` must stay in the header's order. Missing ones are left empty,
    // and without a running session a lone comma stands for its two empty fields.
    row("period", r.period.start, r.period.end, r.period.seconds, r.period.charged,
        r.period.sessions,
        std::to_string(r.allowanceSeconds) + "," + std::to_string(r.usedSeconds) + "," +
            std::to_string(r.balanceSeconds) + "," + flag(r.debit) + "," +
            (r.forecastRunOut ? IsoDate(*r.forecastRunOut) : "") + "," +
            std::to_string(r.skippedLines) + "," + std::to_string(kReportFormatVersion) + "," +
            std::to_string(r.periodDays) + "," + std::to_string(r.daysLeft) + "," +
            std::to_string(r.periodsBack) + "," + flag(r.unlimited) + "," +
            (r.fairSharePerDay ? std::to_string(*r.fairSharePerDay) : "") + "," +
            std::to_string(r.unmatchedLogOffs) + "," + std::to_string(r.unclosedLogOns) + "," +
            std::to_string(r.futureSessions) + "," +
            (r.running ? IsoDateTime(r.running->start) + "," + std::to_string(r.running->seconds)
                       : ",") +
            "," + std::to_string(r.overlappingSeconds));
    // The end passed is the next midnight, so the row shows the same date as start and end.
    for (const DayUsage& d : r.days) {
        row("day", d.day, d.day + kSecondsPerDay, d.seconds, d.charged, d.sessions,
            kNoPeriodFigures);
    }
    for (const PeriodUsage& p : r.pastPeriods) {
        row("past_period", p.start, p.end, p.seconds, p.charged, p.sessions, kNoPeriodFigures);
    }
    return out;
}

// Written by hand without escaping, which holds as long as the strings put in are only dates and
// times.
std::string FormatReportJson(const Report& r) {
    std::string out = "{\n";
    out += "  \"version\": " + std::to_string(kReportFormatVersion) + ",\n";
    out += "  \"period\": {\"start\": \"" + IsoDate(r.period.start) + "\", \"end\": \"" +
           IsoDate(r.period.end - 1) + "\", \"days\": " + std::to_string(r.periodDays) +
           ", \"days_left\": " + std::to_string(r.daysLeft) +
           ", \"periods_back\": " + std::to_string(r.periodsBack) + "},\n";
    out += "  \"allowance_seconds\": " + std::to_string(r.allowanceSeconds) + ",\n";
    out += "  \"unlimited\": " + std::string(r.unlimited ? "true" : "false") + ",\n";
    out += "  \"used_seconds\": " + std::to_string(r.usedSeconds) + ",\n";
    out += "  \"balance_seconds\": " + std::to_string(r.balanceSeconds) + ",\n";
    out += "  \"debit\": " + std::string(r.debit ? "true" : "false") + ",\n";
    out += "  \"fair_share_seconds_per_day\": " +
           (r.fairSharePerDay ? std::to_string(*r.fairSharePerDay) : "null") + ",\n";
    out += "  \"forecast_runout\": " + jsonDateOrNull(r.forecastRunOut) + ",\n";
    // Connected time from the log, free time included, so it can differ from used_seconds.
    out += "  \"connected_seconds\": " + std::to_string(r.period.seconds) + ",\n";
    out += "  \"running_session\": " +
           (r.running ? "{\"start\": \"" + IsoDateTime(r.running->start) +
                            "\", \"seconds\": " + std::to_string(r.running->seconds) + "}"
                      : std::string("null")) +
           ",\n";
    out += "  \"days\": [";
    for (std::size_t i = 0; i < r.days.size(); ++i) {
        const DayUsage& d = r.days[i];
        // The separator goes before each element but the first, so no comma trails the last one.
        out += std::string(i ? ",\n" : "\n") + "    {\"date\": \"" + IsoDate(d.day) +
               "\", \"seconds\": " + std::to_string(d.seconds) +
               ", \"charged_seconds\": " + std::to_string(d.charged) +
               ", \"sessions\": " + std::to_string(d.sessions) + "}";
    }
    // An empty list closes on its own line as "[]".
    out += r.days.empty() ? "],\n" : "\n  ],\n";
    out += "  \"past_periods\": [";
    for (std::size_t i = 0; i < r.pastPeriods.size(); ++i) {
        const PeriodUsage& p = r.pastPeriods[i];
        out += std::string(i ? ",\n" : "\n") + "    {\"start\": \"" + IsoDate(p.start) +
               "\", \"end\": \"" + IsoDate(p.end - 1) +
               "\", \"seconds\": " + std::to_string(p.seconds) +
               ", \"charged_seconds\": " + std::to_string(p.charged) +
               ", \"sessions\": " + std::to_string(p.sessions) + "}";
    }
    out += r.pastPeriods.empty() ? "],\n" : "\n  ],\n";
    out += "  \"skipped_lines\": " + std::to_string(r.skippedLines) + ",\n";
    out += "  \"unmatched_logoffs\": " + std::to_string(r.unmatchedLogOffs) + ",\n";
    out += "  \"unclosed_logons\": " + std::to_string(r.unclosedLogOns) + ",\n";
    out += "  \"future_sessions\": " + std::to_string(r.futureSessions) + ",\n";
    // The last member, hence no comma; a new one belongs above it or must bring the comma along.
    out += "  \"overlapping_seconds\": " + std::to_string(r.overlappingSeconds) + "\n";
    out += "}\n";
    return out;
}

}  // namespace history
