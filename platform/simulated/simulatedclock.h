#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace platform {

// A clock the test sets and advances. Calendar time and tick count move together.
class SimulatedClock final : public Clock {
public:
    explicit SimulatedClock(CalendarTime start = 0) : nowMs_(start * 1000) {}

    CalendarTime now() const override { return nowMs_ / 1000; }
    std::uint32_t tickCount() const override { return static_cast<std::uint32_t>(tickMs_); }
    std::int64_t monotonicMs() const override { return tickMs_; }

    std::int64_t nowMs() const { return nowMs_; }
    // Moves both clocks forward.
    void advanceMs(std::int64_t ms) {
        nowMs_ += ms;
        tickMs_ += ms;
    }
    // Sets the calendar time only (the user changing the system clock); the
    // tick count keeps running forward.
    void setCalendar(CalendarTime t) { nowMs_ = t * 1000; }

private:
    std::int64_t nowMs_;
    std::int64_t tickMs_ = 0;
};

}  // namespace platform
