#include "meter/views/usagefigures.h"

#include <ctime>

#include "meter/engine/metermodel.h"
#include "meter/engine/settingkeys.h"
#include "meter/engine/settingsfile.h"

namespace meter {

namespace {

std::int64_t percentOf(std::int64_t part, std::int64_t whole) {
    return whole == 0 ? 0 : part * 100 / whole;
}

// The billing start moment: today's local time of day on the start date, the
// date normalised as mktime does (day 31 of a 30-day month is the 1st of the
// next). When the C library cannot represent it, now.
platform::CalendarTime billingStart(const UsageInputs& in) {
    std::tm local{};
    if (!platform::toLocalTime(in.now, local)) {
        return in.now;
    }
    local.tm_mon = in.startMonth;
    local.tm_mday = in.startDay;
    local.tm_year = in.startYear - 1900;
    const platform::CalendarTime start = platform::fromLocalTime(local);
    return start == -1 ? in.now : start;
}

}  // namespace

UsageFigures ComputeUsageFigures(const UsageInputs& in) {
    UsageFigures figures;
    const std::int64_t elapsedDays = (in.now - billingStart(in)) / 86400;
    figures.daysRemaining = in.periodDays - elapsedDays;
    figures.daysPercent = percentOf(figures.daysRemaining, in.periodDays);
    figures.hoursShown = in.debit ? -std::int64_t{in.remainingHours} : in.remainingHours;
    figures.hoursPercent = percentOf(figures.hoursShown, in.allowanceHours);
    figures.barColour = in.debit ? kBarRed : kBarBlue;
    return figures;
}

UsageInputs CurrentUsageInputs(const MeterModel& meter) {
    UsageInputs in;
    in.now = meter.services().clock.now();
    in.startMonth = ReadProfileInt16(settingkeys::iMonthIndex);
    in.startDay = ReadProfileInt16(settingkeys::iDayOfMonth);
    in.startYear = ReadProfileInt16(settingkeys::iYear);
    in.periodDays = meter.settings().iDaysInMonth;
    in.allowanceHours = meter.settings().iHourPerMonth;
    in.remainingHours = meter.counters().monthlyBalance.hours;
    in.debit = meter.counters().DebitMode != 0;
    return in;
}

std::string FormatUsageText(std::int64_t remaining, std::int64_t total, std::int64_t percent) {
    return std::to_string(remaining) + "/" + std::to_string(total) + "   (" +
           std::to_string(percent) + "%)";
}

}  // namespace meter
