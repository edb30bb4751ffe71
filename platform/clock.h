#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

// Whole seconds since 1 January 1970 00:00:00 UTC. 64-bit, so it outlives 2038.
using CalendarTime = std::int64_t;

class Clock {
public:
    virtual ~Clock() = default;
    // Current calendar time.
    virtual CalendarTime now() const = 0;
    // Milliseconds since an arbitrary start; wraps at 2^32.
    virtual std::uint32_t tickCount() const = 0;
};

// The machine's clock: time() and CLOCK_MONOTONIC.
class SystemClock final : public Clock {
public:
    CalendarTime now() const override;
    std::uint32_t tickCount() const override;
};

// Local broken-down time of `t` through the C library (honours TZ).
// Returns false when the C library cannot represent it.
bool toLocalTime(CalendarTime t, std::tm& out);

// Calendar time of a local broken-down time, normalising out-of-range fields as
// mktime does (day 31 of a 30-day month is the 1st of the next). DST is decided
// by the C library. Returns -1 when the time cannot be represented.
CalendarTime fromLocalTime(std::tm local);

}  // namespace platform
