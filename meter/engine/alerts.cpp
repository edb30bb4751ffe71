/*
 * Compares the model's counters with the [Alerts] settings and sends a notice when a limit is
 * crossed. CheckAlerts goes through pace, low balance, debit and the end of free time in turn.
 * What has already been said is kept in the caller's AlertState, so the same state must come back
 * at each check: a fresh one takes the present situation as its starting point. The day of the
 * pace alert is also kept in the settings file.
 */
#include "meter/engine/alerts.h"

#include <ctime>

#include "meter/engine/freetime.h"
#include "meter/engine/hmstime.h"
#include "meter/engine/metermodel.h"
#include "meter/engine/settingkeys.h"
#include "meter/engine/settingsfile.h"
#include "meter/history/report.h"
#include "platform/notifications.h"
#include "platform/profile.h"

namespace meter {

namespace {

// Gives the minutes left in the free window, or -1 outside it, which the caller must tell apart
// from 0.
std::int64_t minutesUntilWindowEnds(const MeterSettings& s, const std::tm& local) {
    const int minute = local.tm_hour * 60 + local.tm_min;
    if (!InFreeWindow(FreeTimeRulesOf(s), std::int64_t{minute} * 60)) {
        return -1;
    }
    // Adding a day before taking the remainder handles a window that runs over midnight: at 23:00
    // (1380) with the end at 06:00 (360), 360 - 1380 + 1440 gives 420 minutes.
    const int untilEnd = (s.freeToMinute - minute + 24 * 60) % (24 * 60);
    return untilEnd;
}

void send(const MeterModel& model, const std::string& summary, const std::string& body,
          platform::Urgency urgency = platform::Urgency::Normal) {
    if (model.services().alerts != nullptr) {
        model.services().alerts->notify(summary, body, urgency);
    }
}

// The report's forecast from the meter's own counters and billing period.
std::optional<history::LocalTime> paceRunOut(const MeterModel& model, history::LocalTime now) {
    const MeterSettings& s = model.settings();
    history::ReportSettings period;
    period.iDayOfMonth = s.iDayOfMonth;
    period.iMonthIndex = s.iMonthIndex;
    period.iYear = s.iYear;
    period.iDaysInMonth = s.iDaysInMonth;
    return history::ForecastRunOut(history::PeriodBounds(period, 0),
                                   std::int64_t{s.iHourPerMonth} * 3600,
                                   TotalSeconds(model.counters().cumulativeTime),
                                   s.NoTimeLimit == 1, model.counters().DebitMode == 1, now);
}

// At most once a local day, also across restarts (the day is kept in [Alerts]).
void checkPace(const MeterModel& model, AlertState& state, platform::CalendarTime now) {
    std::tm local{};
    if (!platform::toLocalTime(now, local)) {
        return;
    }
    // The zone's offset is added so that dates made from this value are local ones: at two hours
    // ahead of UTC, 23:30 UTC counts as 01:30 of the next day.
    const history::LocalTime localNow = static_cast<history::LocalTime>(now) + local.tm_gmtoff;
    const std::string today = history::IsoDate(localNow);
    // The day in memory is compared first, so the settings are asked only while this run has not
    // yet noted today. A match found there is copied to memory.
    if (state.paceWarnedDay == today || ReadProfileText(settingkeys::PaceAlertDay) == today) {
        state.paceWarnedDay = today;
        return;
    }
    const auto runOut = paceRunOut(model, localNow);
    // Without a forecast the day is not marked, so a later check on the same day can still warn.
    if (!runOut) {
        return;
    }
    state.paceWarnedDay = today;
    platform::WritePrivateProfileString(settingkeys::PaceAlertDay.section,
                                        settingkeys::PaceAlertDay.key, today.c_str(),
                                        kSettingsFile);
    send(model, "Kronodex\xC2\xA9: allowance runs out early",
         "At this pace the allowance runs out on " + history::IsoDate(*runOut) + ".");
}

}  // namespace

AlertSettings ReadAlertSettings() {
    AlertSettings a;
    a.enabled = ReadProfileInt16(settingkeys::AlertsEnabled) != 0;
    a.lowBalanceMinutes = ReadProfileInt16(settingkeys::LowBalanceMinutes);
    a.debit = ReadProfileInt16(settingkeys::AlertsDebit) != 0;
    a.freeTimeEndingMinutes = ReadProfileInt16(settingkeys::FreeTimeEndingMinutes);
    a.pace = ReadProfileInt16(settingkeys::PaceAlert) != 0;
    return a;
}

void CheckAlerts(const MeterModel& model, AlertState& state, platform::CalendarTime now) {
    const auto& c = model.counters();
    // Debit makes the balance negative, so ten minutes beyond the allowance is -600 and lies below
    // a threshold of 0 or more.
    const std::int64_t balance =
        c.DebitMode == 1 ? -TotalSeconds(c.monthlyBalance) : TotalSeconds(c.monthlyBalance);
    // Read at every check: the alerts dialog, or an edit by hand, changes them
    // while the meter runs, and `report --alert` reads the same keys.
    state.settings = ReadAlertSettings();
    const std::int64_t threshold = std::int64_t{state.settings.lowBalanceMinutes} * 60;
    // The first check only notes on which side of each limit the meter stands. With a threshold of
    // 60 minutes, a start at 45 minutes leaves the low-balance alert disarmed until the balance is
    // 3600 seconds or more again.
    if (!state.loaded) {
        state.loaded = true;
        state.lowBalanceArmed = balance >= threshold;
        state.debitArmed = c.DebitMode != 1;
    }
    // This comes after the first-check block, so the arming is set up even with alerts off. While
    // they are off the flags stand still, and a limit crossed meanwhile is announced at the first
    // check after they are turned on.
    if (!state.settings.enabled) {
        return;
    }
    if (state.settings.pace) {
        checkPace(model, state, now);
    }

    if (state.settings.lowBalanceMinutes > 0) {
        // Exactly the threshold still counts as enough: at 60 minutes, 3600 seconds arms the alert
        // and 3599 sets it off once.
        if (balance >= threshold) {
            state.lowBalanceArmed = true;
        } else if (state.lowBalanceArmed && c.DebitMode != 1) {
            // In debit, also at a balance run out to exactly 00:00:00, the debit
            // alert speaks instead: "Only 00:00:00 left" beside it would say it twice.
            state.lowBalanceArmed = false;
            send(model, "Kronodex\xC2\xA9: balance low",
                 "Only " + FormatHms(c.monthlyBalance) + " of your allowance is left.");
        }
    }
    if (state.settings.debit) {
        if (c.DebitMode != 1) {
            state.debitArmed = true;
        } else if (state.debitArmed) {
            state.debitArmed = false;
            // Debit uses up the low-balance alert too. Otherwise it would follow if debit were
            // cleared with the balance still under the threshold.
            state.lowBalanceArmed = false;
            send(model, "Kronodex\xC2\xA9: allowance used up",
                 "Your allowance is used up: the meter now counts the time beyond it.",
                 platform::Urgency::Critical);
        }
    }
    const auto& s = model.settings();
    if (state.settings.freeTimeEndingMinutes > 0 && s.FreeTime == 1 && s.FromTo == 1 &&
        s.freeFromMinute != s.freeToMinute) {
        std::tm local{};
        if (platform::toLocalTime(now, local)) {
            const std::int64_t left = minutesUntilWindowEnds(s, local);
            // The end as a minute count of the local calendar, to warn once per window.
            const std::int64_t endKey = (now / 60) + left;
            // A key just one minute above the one warned of counts as the same end: after 1005,
            // 1006 stays silent and 1007 warns again.
            if (left >= 0 && left <= state.settings.freeTimeEndingMinutes &&
                state.freeEndWarned < endKey - 1) {
                state.freeEndWarned = endKey;
                send(model, "Kronodex\xC2\xA9: free time ends soon",
                     "Free time ends in " + std::to_string(left) +
                         " minute(s); from then on the time is charged.");
            }
        }
    }
}

}  // namespace meter
