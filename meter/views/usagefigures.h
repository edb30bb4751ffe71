#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace meter {

class MeterModel;

// What the usage statistics are computed from.
struct UsageInputs {
    platform::CalendarTime now = 0;
    int startMonth = 0;  // billing start: month 0..11, day of month, full year
    int startDay = 1;
    int startYear = 1995;
    int periodDays = 31;      // iDaysInMonth
    int allowanceHours = 50;  // iHourPerMonth
    int remainingHours = 0;   // whole hours of monthlyBalance
    bool debit = false;       // DebitMode: monthlyBalance counts the excess
};

// The figures the statistics show. Percentages of a zero divisor are 0.
struct UsageFigures {
    std::int64_t daysRemaining = 0;
    std::int64_t daysPercent = 0;
    std::int64_t hoursShown = 0;  // negative in debit mode
    std::int64_t hoursPercent = 0;
    std::uint32_t barColour = 0;  // a Windows colour value: red in the low byte
};

// Windows colour values of the bar.
inline constexpr std::uint32_t kBarBlue = 0xFF0000;  // RGB (0, 0, 255)
inline constexpr std::uint32_t kBarRed = 0x0000FF;   // RGB (255, 0, 0)

// Whole days since the billing start (its date at today's local time of day),
// truncated toward zero, and the figures from them. No side effects.
UsageFigures ComputeUsageFigures(const UsageInputs& inputs);

// The inputs now: the billing start read afresh from the settings file, the
// rest from the engine's memory.
UsageInputs CurrentUsageInputs(const MeterModel& meter);

// "%d/%d   (%d%%)": what remains, the total and the percentage.
std::string FormatUsageText(std::int64_t remaining, std::int64_t total, std::int64_t percent);

}  // namespace meter
