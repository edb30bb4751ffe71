#pragma once

#include <cstdint>

namespace history {

// A moment as the log writes it: seconds since 1 January 1970 00:00:00 of the
// local clock, with no time zone applied. Days, free windows and billing periods
// are all local-clock notions, so the history works in this scale throughout and
// needs no zone rules (across a daylight-saving change a session is placed by the
// clock on the wall, as the log shows it).
using LocalTime = std::int64_t;

inline constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date; month 1..12. Out-of-range
// days carry into the following months (day 31 of April is 1 May).
std::int64_t DaysFromCivil(std::int64_t year, int month, std::int64_t day);

struct CivilDate {
    std::int64_t year;
    int month;  // 1..12
    int day;    // 1..31
};
CivilDate CivilFromDays(std::int64_t days);

// The midnight that starts the day of `t`.
inline LocalTime StartOfDay(LocalTime t) {
    const std::int64_t days =
        t >= 0 ? t / kSecondsPerDay : (t - kSecondsPerDay + 1) / kSecondsPerDay;
    return days * kSecondsPerDay;
}

}  // namespace history
