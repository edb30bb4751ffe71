#include "platform/clock.h"

#include <time.h>

namespace platform {

CalendarTime SystemClock::now() const {
    return static_cast<CalendarTime>(::time(nullptr));
}

std::uint32_t SystemClock::tickCount() const {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

bool toLocalTime(CalendarTime t, std::tm& out) {
    const time_t value = static_cast<time_t>(t);
    return ::localtime_r(&value, &out) != nullptr;
}

CalendarTime fromLocalTime(std::tm local) {
    local.tm_isdst = -1;
    return static_cast<CalendarTime>(::mktime(&local));
}

}  // namespace platform
