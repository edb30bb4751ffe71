#include "meter/engine/sessionclock.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "meter/engine/alerts.h"
#include "meter/engine/metermodel.h"
#include "meter/engine/sessionlog.h"
#include "meter/engine/sessionrecorder.h"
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

SessionClock::SessionClock(MeterModel& model, SessionRecorder& recorder)
    : model_(model), recorder_(recorder), lastTick_(model.services().clock) {}

void SessionClock::Reset() {
    lastTick_ = 0;
    freeNow_ = 0;
    greyingChanged_ = 1;
}

platform::CalendarTime SessionClock::MarkTickNow() {
    lastTick_ = model_.services().clock.now();
    model_.countedUpTo(lastTick_);
    return lastTick_;
}

void SessionClock::CountDayOf(platform::CalendarTime now) {
    countingDay_ = LocalDayOf(now);
}

void SessionClock::CheckAlerts(platform::CalendarTime now) {
    meter::CheckAlerts(model_, alerts_, now);
}

bool SessionClock::IsFreeTick(platform::CalendarTime now) const {
    // The whole tick is judged at its end, with the daily counter as it includes it.
    const FreeTimeRules rules = FreeTimeRulesOf(model_.settings());
    std::tm local{};
    platform::toLocalTime(now, local);
    const std::int64_t secondOfDay = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    // The daily counter's seconds do not count: the quota is judged by the minute.
    const auto& daily = model_.counters().dailySession;
    const std::int64_t dailySeconds = (std::int64_t{daily.hours} * 60 + daily.minutes) * 60;
    return InFreeWindow(rules, secondOfDay) || DailyQuotaLeft(rules, dailySeconds) > 0;
}

void SessionClock::UpdateGreying() {
    if (!greyingChanged_) {
        return;
    }
    greyingChanged_ = 0;
    model_.announceCharging(!freeNow_);
}

// Says once a run that a counter has stopped at its largest value, so that the
// user knows it no longer counts.
void SessionClock::CheckCounterLimits() {
    if (counterLimitReported_) {
        return;
    }
    const auto& c = model_.counters();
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
    model_.turnTheDay(static_cast<std::int16_t>(local.tm_mday));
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
    const auto& s = model_.settings();
    // The backup test looks at the minute count before the hour carry, so a
    // present session reaching 60 minutes counts as a multiple of the interval.
    const PresentMinutes present = model_.countConnectedTime(elapsed, dailyElapsed);
    if (present.carried > 0 && s.Backup != 0 && present.reached % s.Backup == 0) {
        WritePeriodicBackup(model_.counters(), now, model_.sessionRecord().owedLogOn.empty());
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
    model_.chargeTime(elapsed);
    CheckCounterLimits();
}

void SessionClock::RefreshReadouts() {
    const auto& c = model_.counters();
    model_.announceCounters();
    if (model_.titleDisplay()) {
        const HmsTime& shown =
            model_.settings().ShowPresent == 1 ? c.presentSession : c.dailySession;
        char title[128];
        std::snprintf(title, sizeof title,
                      c.DebitMode == 1 ? "%.2d:%.2d / - %.2d:%.2d <Internet Active>"
                                       : "%.2d:%.2d / %.2d:%.2d <Internet Active>",
                      shown.hours, shown.minutes, c.monthlyBalance.hours, c.monthlyBalance.minutes);
        model_.SetTitle(title);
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
    model_.countedUpTo(lastTick_);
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
    const platform::CalendarTime now = model_.services().clock.now();
    const bool newDay = TurnTheDayIfNew(now);
    // An entry the log could not take when it was due is tried again.
    recorder_.WriteOwedEntries(now);
    if (model_.connected()) {
        CountSinceLastTick(now, newDay);
    }
    model_.announceClockTick(model_.services().clock.now());
}

platform::CalendarTime SessionClock::CountLastTick() {
    const platform::CalendarTime now = model_.services().clock.now();
    CountSinceLastTick(now, TurnTheDayIfNew(now), true);
    lastTick_ = now;
    model_.countedUpTo(lastTick_);
    return now;
}

}  // namespace meter
