#pragma once

#include <algorithm>
#include <cstdint>

namespace meter {

struct MeterSettings;

// The four flags of the free-time mode: Normal (all 0), Unlimited
// (NoTimeLimit), Free Time (FreeTime, with FromTo and Daily saying which
// kinds of free time apply).
struct FreeTimeModes {
    std::int16_t NoTimeLimit = 0;
    std::int16_t FreeTime = 0;
    std::int16_t FromTo = 0;
    std::int16_t Daily = 0;

    static FreeTimeModes Of(const MeterSettings& settings);
    void RestoreInto(MeterSettings& settings) const;
    bool operator==(const FreeTimeModes&) const = default;
};

// The free-time rule, as the meter charges a tick and the report charges the
// log: with FreeTime on, time inside the From/To window of the day (a window
// across midnight when From is later than To; equal bounds give none) is free,
// and so is time while the day's connected total is below the daily quota. All
// other time is charged. The meter and the report both judge by these functions.
struct FreeTimeRules {
    bool freeTime = false;
    bool window = false;  // FromTo
    int fromMinute = 0;
    int toMinute = 0;
    bool daily = false;  // Daily
    int dailyMinutes = 0;
};

// Whether the second `secondOfDay` of the local day lies in the From/To window.
inline bool InFreeWindow(const FreeTimeRules& rules, std::int64_t secondOfDay) {
    if (!rules.freeTime || !rules.window) {
        return false;
    }
    const std::int64_t from = std::int64_t{rules.fromMinute} * 60;
    const std::int64_t to = std::int64_t{rules.toMinute} * 60;
    if (from > to) {
        return secondOfDay >= from || secondOfDay < to;
    }
    return from <= secondOfDay && secondOfDay < to;
}

// Seconds of the daily quota left once the day has `dailySeconds` connected.
inline std::int64_t DailyQuotaLeft(const FreeTimeRules& rules, std::int64_t dailySeconds) {
    if (!rules.freeTime || !rules.daily) {
        return 0;
    }
    return std::max<std::int64_t>(0, std::int64_t{rules.dailyMinutes} * 60 - dailySeconds);
}

// The rules the settings put in force.
FreeTimeRules FreeTimeRulesOf(const MeterSettings& settings);

}  // namespace meter
