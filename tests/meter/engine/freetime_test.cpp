// One free-time rule: the time the meter charges for a session, tick by tick,
// is the time the report charges for it from the log.
#include "meter/engine/freetime.h"

#include <gtest/gtest.h>

#include <ctime>

#include "meter/history/localclock.h"
#include "meter/history/usage.h"
#include "tests/meter/engine/meterfixture.h"
#include "tests/support/modeledit.h"

namespace {

history::LocalTime LocalClock(platform::CalendarTime t) {
    std::tm local{};
    platform::toLocalTime(t, local);
    return history::DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) *
               history::kSecondsPerDay +
           local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

class FreeTimeAgreement : public metertest::MeterTest {};

// Sessions whose ticks do not straddle a bound of the window or the end of the
// quota: a tick is judged whole at its end by the meter, where the report cuts
// the time at the bound, so only those can agree to the second.
TEST_F(FreeTimeAgreement, TheMeterChargesWhatTheReportCharges) {
    struct Case {
        const char* name;
        int freeTime, fromTo, daily;
        int fromHour, toHour, dailyMinutes;
        int startHour, startMinute;
        int seconds;             // the session, in 15-second ticks
        int dailyBeforeMinutes;  // connected earlier that day (from 00:00 on)
    };
    const Case cases[] = {
        {"normal mode", 0, 0, 0, 0, 0, 0, 10, 0, 600, 0},
        {"window set but free time off", 0, 1, 0, 9, 11, 0, 10, 0, 600, 0},
        {"inside the window", 1, 1, 0, 9, 11, 0, 10, 0, 600, 0},
        {"from the window's start", 1, 1, 0, 9, 11, 0, 9, 0, 600, 0},
        {"from the window's end", 1, 1, 0, 9, 11, 0, 11, 0, 600, 0},
        {"before the window", 1, 1, 0, 9, 11, 0, 7, 0, 900, 0},
        {"across midnight, inside", 1, 1, 0, 23, 7, 0, 2, 0, 900, 0},
        {"across midnight, outside", 1, 1, 0, 23, 7, 0, 12, 0, 900, 0},
        {"equal bounds", 1, 1, 0, 10, 10, 0, 10, 0, 600, 0},
        {"within the quota", 1, 0, 1, 0, 0, 60, 10, 0, 1800, 0},
        {"quota used up before", 1, 0, 1, 0, 0, 60, 10, 0, 600, 60},
        {"window after the quota", 1, 1, 1, 9, 11, 30, 10, 0, 600, 45},
    };
    for (const Case& c : cases) {
        meter.reset();
        start();
        {
            auto edit = metertest::Edit(*meter);
            auto& s = edit.settings();
            s.FreeTime = static_cast<std::int16_t>(c.freeTime);
            s.FromTo = static_cast<std::int16_t>(c.fromTo);
            s.Daily = static_cast<std::int16_t>(c.daily);
            s.FromHour = static_cast<std::int16_t>(c.fromHour);
            s.FromMinute = 0;
            s.ToHour = static_cast<std::int16_t>(c.toHour);
            s.ToMinute = 0;
            s.DailyHour = 0;
            s.DailyMinute = static_cast<std::int16_t>(c.dailyMinutes);
            s.ComputeFreeMinutes();
            s.Backup = 0;
            edit.counters().dailySession = meter::FromSeconds(c.dailyBeforeMinutes * 60);
            edit.counters().cumulativeTime = {};
            edit.counters().monthlyBalance = {50, 0, 0};
        }
        const platform::CalendarTime begin =
            metertest::Local(2026, 3, 10, c.startHour, c.startMinute);
        for (int t = 15; t <= c.seconds; t += 15) {
            meter->sessionClock().AdvanceCounters(15, begin + t);
        }
        const int meterCharged = meter::TotalSeconds(meter->model().counters().cumulativeTime);

        const history::LocalTime start = LocalClock(begin);
        const history::LocalTime midnight = history::StartOfDay(start);
        history::DayTally tally(meter::FreeTimeRulesOf(meter->model().settings()), midnight,
                                midnight + history::kSecondsPerDay);
        if (c.dailyBeforeMinutes > 0) {
            tally.add(midnight, midnight + c.dailyBeforeMinutes * 60);
        }
        tally.add(start, start + c.seconds, start);
        tally.finish();
        EXPECT_EQ(meterCharged, tally.chargedApart()) << c.name;
    }
}

}  // namespace
