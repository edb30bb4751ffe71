#include "meter/history/report.h"

#include <algorithm>
#include <cstdio>

namespace history {

namespace {

constexpr int kPastPeriodsShown = 12;

LocalTime monthDay(std::int64_t year, std::int64_t monthIndex, int day) {
    const std::int64_t months = year * 12 + monthIndex;
    const std::int64_t y = months >= 0 ? months / 12 : (months - 11) / 12;
    const int m = static_cast<int>(months - y * 12);
    return DaysFromCivil(y, m + 1, day) * kSecondsPerDay;
}

// The days of [start, end) out of `days`, which begin at `first`.
std::vector<DayUsage> daysOf(const std::vector<DayUsage>& days, LocalTime first, LocalTime start,
                             LocalTime end) {
    const auto index = [&](LocalTime t) {
        return static_cast<std::ptrdiff_t>(std::clamp<std::int64_t>(
            (t - first) / kSecondsPerDay, 0, static_cast<std::int64_t>(days.size())));
    };
    return std::vector<DayUsage>(days.begin() + index(start), days.begin() + index(end));
}

PeriodUsage tally(const std::vector<DayUsage>& days, LocalTime start, LocalTime end) {
    PeriodUsage usage{start, end, 0, 0, 0};
    for (const DayUsage& d : days) {
        usage.seconds += d.seconds;
        usage.charged += d.charged;
        usage.sessions += d.sessions;
    }
    return usage;
}

}  // namespace

std::optional<LocalTime> ForecastRunOut(const PeriodUsage& period, std::int64_t allowanceSeconds,
                                        std::int64_t usedSeconds, bool unlimited, bool debit,
                                        LocalTime now) {
    if (unlimited || debit || usedSeconds <= 0 || period.start > now) {
        return std::nullopt;
    }
    const std::int64_t length = period.end - period.start;
    const std::int64_t elapsed = std::clamp<std::int64_t>(now - period.start, kSecondsPerDay,
                                                          std::max(length, kSecondsPerDay));
    // At used/elapsed seconds per second, the allowance is gone after this long.
    const double runOut = static_cast<double>(allowanceSeconds) * static_cast<double>(elapsed) /
                          static_cast<double>(usedSeconds);
    if (runOut >= static_cast<double>(length)) {
        return std::nullopt;
    }
    return StartOfDay(period.start + static_cast<std::int64_t>(runOut));
}

std::string IsoDate(LocalTime t) {
    const CivilDate d = CivilFromDays(StartOfDay(t) / kSecondsPerDay);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(d.year), d.month,
                  d.day);
    return text;
}

std::string IsoDateTime(LocalTime t) {
    const std::int64_t second = t - StartOfDay(t);
    char text[32];
    std::snprintf(text, sizeof text, "T%02lld:%02lld:%02lld", static_cast<long long>(second / 3600),
                  static_cast<long long>(second / 60 % 60), static_cast<long long>(second % 60));
    return IsoDate(t) + text;
}

std::string FormatDuration(std::int64_t seconds) {
    const bool negative = seconds < 0;
    const std::int64_t s = negative ? -seconds : seconds;
    char text[48];
    std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld", negative ? "-" : "",
                  static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60),
                  static_cast<long long>(s % 60));
    return text;
}

PeriodUsage PeriodBounds(const ReportSettings& settings, int periodsBack) {
    const int day = std::clamp(settings.iDayOfMonth, 1, 31);
    const LocalTime start = monthDay(settings.iYear, settings.iMonthIndex - periodsBack, day);
    const LocalTime end =
        periodsBack == 0
            ? start + std::int64_t{std::clamp(settings.iDaysInMonth, 1, 366)} * kSecondsPerDay
            : monthDay(settings.iYear, settings.iMonthIndex - periodsBack + 1, day);
    return PeriodUsage{start, end, 0, 0, 0};
}

ReportBuilder::ReportBuilder(const ReportSettings& settings, LocalTime now, int periodsBack)
    : settings_(settings),
      now_(now),
      periodsBack_(std::max(periodsBack, 0)),
      bounds_(PeriodBounds(settings, periodsBack_)),
      days_(settings.rules, PeriodBounds(settings, periodsBack_ + kPastPeriodsShown).start,
            bounds_.end) {}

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
    if (before_ && start < before_->end && s.end > before_->start) {
        const LocalTime from = std::min(before_->end, s.end);
        overlappingSeconds_ += from - start;
        start = from;
    }
    before_ = Span{s.start, s.end};
    if (start < s.end || s.start == s.end) {
        days_.add(start, s.end);
    }
}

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
        const LocalTime start = *counts.openLogOn;
        if (settings_.meterLogOn == start && start <= now_) {
            // Counted from the end of a session before it that overlaps it.
            const LocalTime from =
                before_ && before_->end > start ? std::min(before_->end, now_) : start;
            r.overlappingSeconds += from - start;
            // The meter's saved counters hold the session up to their save; the
            // rest is counted here as the meter counts it.
            const LocalTime saved = std::clamp(settings_.countersSaved, from, now_);
            days_.add(from, now_, periodsBack_ == 0 ? saved : DayTally::kNever);
            r.running = RunningSession{start, now_ - start};
        } else if (start > now_) {
            ++r.futureSessions;
        } else {
            ++r.unclosedLogOns;  // its LOGOFF was lost: the meter that wrote it is gone
        }
    }
    const std::vector<DayUsage>& days = days_.finish();
    const LocalTime first = PeriodBounds(settings_, periodsBack_ + kPastPeriodsShown).start;

    r.days = daysOf(days, first, bounds_.start, bounds_.end);
    r.period = tally(r.days, bounds_.start, bounds_.end);
    r.periodDays = static_cast<int>((bounds_.end - bounds_.start) / kSecondsPerDay);
    r.startsInFuture = bounds_.start > now_;
    r.unlimited = settings_.unlimited;
    r.allowanceSeconds = std::int64_t{settings_.iHourPerMonth} * 3600;
    if (r.periodsBack == 0) {
        const std::int64_t sinceSaved = days_.chargedApart();
        r.usedSeconds = settings_.cumulativeSeconds + sinceSaved;
        r.balanceSeconds =
            (settings_.debit ? -settings_.balanceSeconds : settings_.balanceSeconds) - sinceSaved;
        r.debit = settings_.debit || r.balanceSeconds < 0;
        const std::int64_t today = StartOfDay(now_);
        r.daysLeft = static_cast<int>(std::clamp<std::int64_t>(
            (bounds_.end - std::max(today, bounds_.start)) / kSecondsPerDay, 0, r.periodDays));
    } else {
        r.usedSeconds = r.period.charged;
        r.balanceSeconds = r.allowanceSeconds - r.usedSeconds;
        r.debit = r.balanceSeconds < 0;
    }
    if (r.daysLeft > 0 && r.balanceSeconds > 0) {
        r.fairSharePerDay = r.balanceSeconds / r.daysLeft;
    }
    if (r.periodsBack == 0) {
        r.forecastRunOut =
            ForecastRunOut(r.period, r.allowanceSeconds, r.usedSeconds, r.unlimited, r.debit, now_);
    }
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
    return builder.finish(log);
}

}  // namespace history
