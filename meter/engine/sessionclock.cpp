#include "meter/engine/sessionclock.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "meter/engine/alerts.h"
#include "meter/engine/meter.h"
#include "meter/engine/sessionlog.h"
#include "meter/engine/settingsfile.h"
#include "platform/diagnostics.h"

namespace meter {

namespace {

// Seconds of the local day of `now` up to `now`, for a tick that began at
// `previous` on an earlier day: found by bisection, as the first second of the
// day need not be 00:00:00 (a zone whose clocks change at midnight). The time of
// day when the wall clock went back past `previous`.
std::int64_t SecondsIntoDay(platform::CalendarTime previous, platform::CalendarTime now,
                            int today) {
    if (previous < now && LocalDayOf(previous) < today) {
        platform::CalendarTime before = previous;  // on an earlier day
        platform::CalendarTime first = now;        // on today
        while (first - before > 1) {
            const platform::CalendarTime middle = before + (first - before) / 2;
            (LocalDayOf(middle) < today ? before : first) = middle;
        }
        return now - first;
    }
    std::tm local{};
    platform::toLocalTime(now, local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

}  // namespace

SessionClock::SessionClock(Meter& meter) : meter_(meter), lastTick_(meter.sys.clock) {}

void SessionClock::Reset() {
    lastTick_ = 0;
    freeNow_ = 0;
    greyingChanged_ = 1;
}

platform::CalendarTime SessionClock::MarkTickNow() {
    lastTick_ = meter_.sys.clock.now();
    return lastTick_;
}

void SessionClock::CountDayOf(platform::CalendarTime now) {
    countingDay_ = LocalDayOf(now);
}

void SessionClock::CheckAlerts(platform::CalendarTime now) {
    meter::CheckAlerts(meter_, alerts_, now);
}

bool SessionClock::IsFreeTick(platform::CalendarTime now) const {
    const auto& s = meter_.settings;
    std::tm local{};
    platform::toLocalTime(now, local);
    const int minuteOfDay = local.tm_hour * 60 + local.tm_min;
    if (s.FromTo == 1) {
        const bool inWindow =
            s.freeFromMinute > s.freeToMinute
                ? (minuteOfDay >= s.freeFromMinute || minuteOfDay < s.freeToMinute)
                : (s.freeFromMinute <= minuteOfDay && minuteOfDay < s.freeToMinute);
        if (inWindow) {
            return true;
        }
    }
    const auto& daily = meter_.counters.dailySession;
    return s.Daily == 1 && daily.hours * 60 + daily.minutes < s.dailyFreeMinutes;
}

void SessionClock::CountBalanceDown(std::int16_t elapsed) {
    auto& balance = meter_.counters.monthlyBalance;
    const std::int32_t left = TotalSeconds(balance);
    if (left <= elapsed) {
        balance = FromSeconds(elapsed - left);
        meter_.counters.DebitMode = 1;
        return;
    }
    int seconds = balance.seconds - elapsed;
    int minutes = balance.minutes;
    int hours = balance.hours;
    while (seconds < 0) {
        seconds += 60;
        --minutes;
    }
    while (minutes < 0) {
        minutes += 60;
        --hours;
    }
    balance = {static_cast<std::int16_t>(hours), static_cast<std::int16_t>(minutes),
               static_cast<std::int16_t>(seconds)};
}

void SessionClock::UpdateGreying() {
    if (!greyingChanged_) {
        return;
    }
    greyingChanged_ = 0;
    meter_.announceCharging(!freeNow_);
}

// Says once a run that a counter has stopped at its largest value, so that the
// user knows it no longer counts.
void SessionClock::CheckCounterLimits() {
    if (counterLimitReported_) {
        return;
    }
    const auto& c = meter_.counters;
    const std::pair<const HmsTime*, const char*> counters[] = {
        {&c.presentSession, "present session"},
        {&c.dailySession, "daily"},
        {&c.cumulativeTime, "cumulative"},
        {&c.monthlyBalance, "monthly balance"},
    };
    for (const auto& [counter, name] : counters) {
        if (*counter == kLargestHms) {
            platform::ReportFailure(std::string("the ") + name + " counter has reached " +
                                    FormatHms(kLargestHms) + " and counts no further");
            counterLimitReported_ = true;
            return;
        }
    }
}

// A new local day: the daily counter, and the day it belongs to, start again.
void SessionClock::TurnTheDay(platform::CalendarTime now, int today) {
    std::tm local{};
    platform::toLocalTime(now, local);
    countingDay_ = today;
    meter_.settings.nRecentDay = static_cast<std::int16_t>(local.tm_mday);
    meter_.counters.dailySession = {};
    meter_.announceCounters();
}

int LocalDayOf(platform::CalendarTime t) {
    std::tm local{};
    if (!platform::toLocalTime(t, local)) {
        return -1;
    }
    return (local.tm_year + 1900) * 400 + local.tm_yday;
}

void SessionClock::AdvanceCounters(std::int16_t elapsed, platform::CalendarTime now) {
    AdvanceCounters(elapsed, now, elapsed);
}

void SessionClock::AdvanceCounters(std::int16_t elapsed, platform::CalendarTime now,
                                   std::int16_t dailyElapsed) {
    auto& c = meter_.counters;
    auto& s = meter_.settings;
    UpCount(c.dailySession, dailyElapsed);

    // The backup test looks at the minute count before the hour carry, so a
    // present session reaching 60 minutes counts as a multiple of the interval.
    int minutesReached = 0;
    const int carried = UpCount(c.presentSession, elapsed, &minutesReached);
    if (carried > 0 && s.Backup != 0 && minutesReached % s.Backup == 0) {
        WritePeriodicBackup(c, now, meter_.sessionRecord.owedLogOn.empty());
    }

    if (s.FreeTime == 1 && IsFreeTick(now)) {
        if (!freeNow_) {
            greyingChanged_ = 1;
        }
        freeNow_ = 1;
        CheckCounterLimits();
        return;
    }
    if (freeNow_) {
        freeNow_ = 0;
        greyingChanged_ = 1;
    }
    UpCount(c.cumulativeTime, elapsed);
    if (c.DebitMode == 1) {
        UpCount(c.monthlyBalance, elapsed);
    } else {
        CountBalanceDown(elapsed);
    }
    CheckCounterLimits();
}

void SessionClock::RefreshReadouts() {
    const auto& c = meter_.counters;
    meter_.announceCounters();
    if (meter_.titleDisplay()) {
        const HmsTime& shown = meter_.settings.ShowPresent == 1 ? c.presentSession : c.dailySession;
        char title[128];
        std::snprintf(title, sizeof title,
                      c.DebitMode == 1 ? "%.2d:%.2d / - %.2d:%.2d <Internet Active>"
                                       : "%.2d:%.2d / %.2d:%.2d <Internet Active>",
                      shown.hours, shown.minutes, c.monthlyBalance.hours, c.monthlyBalance.minutes);
        meter_.SetTitle(title);
    }
}

bool SessionClock::TurnTheDayIfNew(platform::CalendarTime now) {
    const int today = LocalDayOf(now);
    if (today < 0 || today == countingDay_) {
        return false;
    }
    const bool newDay = countingDay_ >= 0;  // no day counted yet: nothing to turn over
    if (newDay) {
        TurnTheDay(now, today);
    } else {
        countingDay_ = today;
    }
    return newDay;
}

void SessionClock::CountSinceLastTick(platform::CalendarTime now, bool newDay, bool lastOfSession) {
    // Measured on the monotonic clock: a setting of the wall clock, forward or
    // back, is no connected time and is never counted. A session's last part is
    // counted to the nearest second, as the LOGOFF's duration comes out on average.
    std::int64_t elapsed =
        lastOfSession ? lastTick_.elapsedSecondsRounded() : lastTick_.elapsedSeconds();
    if (elapsed < 1) {
        return;
    }
    const platform::CalendarTime previous = lastTick_;
    lastTick_.advance(elapsed, now);
    // Of a tick across midnight only the part after it is the new day's.
    std::int64_t beforeToday =
        newDay ? elapsed - std::min(elapsed, SecondsIntoDay(previous, now, LocalDayOf(now))) : 0;
    // A tick held up for more than 16-bit seconds is counted in parts rather
    // than wrapped and lost.
    while (elapsed > 0) {
        const auto part = static_cast<std::int16_t>(std::min<std::int64_t>(elapsed, 30000));
        const std::int64_t skipped = std::min<std::int64_t>(beforeToday, part);
        beforeToday -= skipped;
        AdvanceCounters(part, now, static_cast<std::int16_t>(part - skipped));
        elapsed -= part;
    }
    UpdateGreying();
    RefreshReadouts();
    CheckAlerts(now);
}

void SessionClock::OnClockTick() {
    const platform::CalendarTime now = meter_.sys.clock.now();
    const bool newDay = TurnTheDayIfNew(now);
    // An entry the log could not take when it was due is tried again.
    WriteOwedEntries(meter_, now);
    if (meter_.connected()) {
        CountSinceLastTick(now, newDay);
    }
    if (meter_.listenerCount() > 0) {
        meter_.announceClockTick(meter_.sys.clock.now());
    }
}

platform::CalendarTime SessionClock::CountLastTick() {
    const platform::CalendarTime now = meter_.sys.clock.now();
    CountSinceLastTick(now, TurnTheDayIfNew(now), true);
    lastTick_ = now;
    return now;
}

}  // namespace meter
