#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

// Whole seconds since 1 January 1970 00:00:00 UTC. 64-bit, so it outlives 2038.
using CalendarTime = std::int64_t;

class Clock {
public:
    virtual ~Clock() = default;
    // Current calendar time: the wall clock, which the user or a time service may
    // set forward or back at any moment. For dates, log entries and the billing
    // period, never for measuring how long something took.
    virtual CalendarTime now() const = 0;
    // Milliseconds since an arbitrary start; wraps at 2^32.
    virtual std::uint32_t tickCount() const = 0;
    // Milliseconds since an arbitrary start, never set back or forward and never
    // wrapping: what durations are measured with. It does not advance while the
    // machine is suspended.
    virtual std::int64_t monotonicMs() const = 0;
};

// The machine's clock: time() and CLOCK_MONOTONIC.
class SystemClock final : public Clock {
public:
    CalendarTime now() const override;
    std::uint32_t tickCount() const override;
    std::int64_t monotonicMs() const override;
};

// Local broken-down time of `t` through the C library (honours TZ).
// Returns false when the C library cannot represent it.
bool toLocalTime(CalendarTime t, std::tm& out);

// Calendar time of a local broken-down time, normalising out-of-range fields as
// mktime does (day 31 of a 30-day month is the 1st of the next). The tm_isdst
// given is kept: a time copied from another local time and changed keeps that
// time's daylight-saving state, so whole days between the two stay whole across
// a change of the clocks; -1 lets the C library decide. Returns -1 when the
// time cannot be represented.
CalendarTime fromLocalTime(std::tm local);

}  // namespace platform
