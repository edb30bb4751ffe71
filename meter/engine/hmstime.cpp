/*
 * Formats durations and converts them to and from seconds, with counting and splitting both held
 * at kLargestHms so that the 16-bit hours do not wrap.
 */
#include "meter/engine/hmstime.h"

#include <cstdio>

namespace meter {

std::string FormatHms(const HmsTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", t.hours, t.minutes, t.seconds);
    return text;
}

std::string FormatHm(int hours, int minutes) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2d:%.2d", hours, minutes);
    return text;
}

// Adding 15 to 00:59:50 makes 65 seconds: one minute is carried, `minutesReached` gets 60, the
// time becomes 01:00:05 and the result is 1.
int UpCount(HmsTime& t, int elapsed, int* minutesReached) {
    int seconds = t.seconds + elapsed;
    int minutes = t.minutes;
    int carried = 0;
    while (seconds >= 60) {
        seconds -= 60;
        ++minutes;
        ++carried;
    }
    if (minutesReached) {
        *minutesReached = minutes;
    }
    int hours = t.hours;
    while (minutes >= 60) {
        minutes -= 60;
        ++hours;
    }
    if (hours > kLargestHms.hours) {
        t = kLargestHms;
        return carried;
    }
    t.seconds = static_cast<std::int16_t>(seconds);
    t.minutes = static_cast<std::int16_t>(minutes);
    t.hours = static_cast<std::int16_t>(hours);
    return carried;
}

// Even kLargestHms comes to 117964799 seconds, which fits the 32-bit result; the cast keeps the
// product in that width.
std::int32_t TotalSeconds(const HmsTime& t) {
    return static_cast<std::int32_t>(t.hours) * 3600 + t.minutes * 60 + t.seconds;
}

HmsTime FromSeconds(std::int32_t seconds) {
    if (seconds / 3600 > kLargestHms.hours) {
        return kLargestHms;
    }
    HmsTime t;
    t.hours = static_cast<std::int16_t>(seconds / 3600);
    t.minutes = static_cast<std::int16_t>((seconds / 60) % 60);
    t.seconds = static_cast<std::int16_t>(seconds % 60);
    return t;
}

}  // namespace meter
