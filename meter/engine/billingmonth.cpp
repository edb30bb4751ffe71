/*
 * Decides at start-up whether the stored billing period still runs, by counting the days since its
 * first day. CheckBillingPeriod then either loads the saved counters through LoadRunningPeriod or
 * starts a new period through ResetPeriod, which shows the notice and stores everything in one
 * batch. Both helpers rely on values CheckBillingPeriod reads first: the day last seen, the
 * allowance and the year of the month table.
 */
#include "meter/engine/billingmonth.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "meter/engine/metersettings.h"
#include "meter/engine/monthtable.h"
#include "meter/engine/settingkeys.h"
#include "meter/engine/settingsfile.h"
#include "meter/engine/usagecounters.h"
#include "platform/clock.h"
#include "platform/profile.h"

namespace meter {

namespace {

// Counts whole days only, cutting toward zero: 36 hours give 1, and a start less than a day ahead
// gives 0. The limits are applied before the cast, because converting an out-of-range double to a
// 16-bit integer is undefined.
std::int16_t DaysBetween(platform::CalendarTime now, platform::CalendarTime start) {
    const double days = std::trunc(static_cast<double>(now - start) / 86400.0);
    // Garbage dates must not overflow the 16-bit day count.
    return static_cast<std::int16_t>(std::fmax(-32768.0, std::fmin(32767.0, days)));
}

void LoadRunningPeriod(MeterSettings& s, UsageCounters& c, int today) {
    s.iMonthIndex = ReadProfileInt16(settingkeys::iMonthIndex);
    s.iDayOfMonth = ReadProfileInt16(settingkeys::iDayOfMonth);
    s.iYear = ReadProfileInt16(settingkeys::iYear);
    // The daily counter carries on only when the day stored by the last run is today's day of the
    // month; otherwise it starts at zero.
    c.dailySession = s.nRecentDay == today ? ReadProfileTime(settingkeys::dailySession) : HmsTime{};
    c.cumulativeTime = ReadProfileTime(settingkeys::cumulativeTime);
    c.monthlyBalance = ReadProfileTime(settingkeys::monthlyBalance);
}

void ResetPeriod(MeterSettings& s, UsageCounters& c, const MonthTable& months,
                 platform::CalendarTime now, int today, bool dayDefaulted,
                 const NoticeShower& notice) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Your INTERNET monthly hour log has been reset to a full allowance of %d "
                  "hours.\n\n(Use SETUP to modify if necessary...)",
                  s.iHourPerMonth);
    // The notice goes out first, and the new period is set and stored only once this call returns.
    notice("Message from Kronodex\xC2\xA9", text);

    std::tm local{};
    platform::toLocalTime(now, local);
    s.iMonthIndex = static_cast<std::int16_t>(local.tm_mon);
    s.iYear = static_cast<std::int16_t>(local.tm_year + 1900);
    // A billing day the user has set is kept: with day 15, a reset on 20 May makes the new period
    // start on 15 May. Without one, the period starts today.
    if (dayDefaulted) {
        s.iDayOfMonth = static_cast<std::int16_t>(today);
    }
    c.presentSession = {};
    c.dailySession = {};
    c.cumulativeTime = {};
    c.monthlyBalance = {s.iHourPerMonth, 0, 0};

    // One rewrite: a crash leaves the old period or the whole new one, with its
    // renewed counters (else a crash before the first save carries the old
    // period's used time and balance into the new one).
    platform::ProfileBatch batch(kSettingsFile);
    WriteProfileInt16(batch, settingkeys::iDayOfMonth, s.iDayOfMonth);
    WriteProfileInt16(batch, settingkeys::iMonthIndex, s.iMonthIndex);
    // The length is that of the month the period starts in, from the table CheckBillingPeriod has
    // already set to the current year.
    s.iDaysInMonth = months[s.iMonthIndex].days;
    WriteProfileInt16(batch, settingkeys::iDaysInMonth, s.iDaysInMonth);
    WriteProfileInt16(batch, settingkeys::iYear, s.iYear);
    c.DebitMode = 0;
    // This zero has to be stored, not just set in c: CheckBillingPeriod reads DebitMode back from
    // the settings as its last step.
    WriteProfileInt16(batch, settingkeys::DebitMode, 0);
    WriteCounters(batch, c);
    batch.commit();
}

}  // namespace

void CheckBillingPeriod(MeterSettings& s, UsageCounters& c, MonthTable& months,
                        platform::CalendarTime now, const NoticeShower& notice) {
    std::tm local{};
    platform::toLocalTime(now, local);
    const int today = local.tm_mday;

    s.nRecentDay = ReadProfileInt16(settingkeys::nRecentDay);

    // The copy keeps today's time of day, so the period's start differs from now only in the date
    // fields set below.
    std::tm start = local;
    s.iDayOfMonth = ReadProfileInt16(settingkeys::iDayOfMonthOrUnset);
    s.iMonthIndex = ReadProfileInt16(settingkeys::iMonthIndex);
    start.tm_mday = s.iDayOfMonth;
    start.tm_mon = s.iMonthIndex;
    months.SetYear(local.tm_year + 1900);
    const bool dayDefaulted = s.iDayOfMonth == 0;
    // An unset day counts as the 1st for this calculation alone. s.iDayOfMonth itself stays 0
    // until one of the two branches below fills it.
    if (dayDefaulted) {
        start.tm_mday = 1;
    }
    s.iYear = ReadProfileInt16(settingkeys::iYear);
    start.tm_year = s.iYear - 1900;
    const platform::CalendarTime periodStart = platform::fromLocalTime(start);
    const std::int16_t daysElapsed = DaysBetween(now, periodStart);

    s.iDaysInMonth = ReadProfileInt16(settingkeys::iDaysInMonth);
    s.iHourPerMonth = ReadProfileInt16(settingkeys::iHourPerMonth);

    // The period runs while at least one of its days is left. With 30 days from 15 April, 14 May
    // is 29 days on and leaves 1, so the counters are loaded; 15 May leaves 0 and renews the
    // allowance.
    if (s.iDaysInMonth - daysElapsed > 0) {
        LoadRunningPeriod(s, c, today);
    } else {
        ResetPeriod(s, c, months, now, today, dayDefaulted, notice);
    }
    // This must follow the branches, since LoadRunningPeriod compares the stored day with today;
    // set earlier, it would make the daily counter carry on every time.
    s.nRecentDay = static_cast<std::int16_t>(today);
    c.DebitMode = ReadProfileInt16(settingkeys::DebitMode);
}

}  // namespace meter
