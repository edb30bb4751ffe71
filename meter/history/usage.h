#pragma once

#include <cstdint>
#include <vector>

#include "meter/history/localclock.h"
#include "meter/history/logreader.h"

namespace history {

// The free-time settings in force, as the meter applies them: with FreeTime on,
// time inside the From/To window of the day (a window across midnight when From
// is later than To; equal bounds give none) is free, and so is time while the
// day's connected total is below the daily quota. All other time is charged.
struct FreeTimeRules {
    bool freeTime = false;
    bool window = false;  // FromTo
    int fromMinute = 0;
    int toMinute = 0;
    bool daily = false;  // Daily
    int dailyMinutes = 0;
};

struct DayUsage {
    LocalTime day = 0;         // the day's midnight
    std::int64_t seconds = 0;  // connected
    std::int64_t charged = 0;  // of those, charged against the allowance
    int sessions = 0;          // sessions that began on this day
};

// The usage per day of [from, to): every day of the span, in order, with the
// parts of sessions that fall in it (a session across midnight counts on both
// days). The daily quota is consumed by the day's connected time in the order the
// sessions ran, as the meter's daily counter is.
std::vector<DayUsage> UsagePerDay(const std::vector<LoggedSession>& sessions,
                                  const FreeTimeRules& rules, LocalTime from, LocalTime to);

}  // namespace history
