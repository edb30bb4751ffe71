#include "platform/clock.h"

#include <time.h>

namespace platform {

CalendarTime SystemClock::now() const {
    return static_cast<CalendarTime>(::time(nullptr));
}

std::uint32_t SystemClock::tickCount() const {
    return static_cast<std::uint32_t>(monotonicMs());
}

std::int64_t SystemClock::monotonicMs() const {
    // CLOCK_MONOTONIC rather than CLOCK_BOOTTIME: a suspended machine holds no
    // line open, so the time it spends asleep is no connected time.
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool toLocalTime(CalendarTime t, std::tm& out) {
    const time_t value = static_cast<time_t>(t);
    return ::localtime_r(&value, &out) != nullptr;
}

CalendarTime fromLocalTime(std::tm local) {
    return static_cast<CalendarTime>(::mktime(&local));
}

}  // namespace platform
