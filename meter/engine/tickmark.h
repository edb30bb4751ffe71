#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace meter {

// The moment up to which a session's connected time has been counted, held both
// as calendar time (what the log and the free-time test see) and as an instant
// of the monotonic clock (what the elapsed time is measured from, so a setting
// of the wall clock is never counted). Assigning a calendar time, as the LOGON
// does with the clock's now, marks the monotonic instant of that moment too;
// reading it as a calendar time gives the calendar part.
class TickMark {
public:
    explicit TickMark(const platform::Clock& clock) : clock_(&clock) {}
    TickMark(const TickMark&) = delete;

    TickMark& operator=(platform::CalendarTime calendar) {
        calendar_ = calendar;
        monotonicMs_ = clock_->monotonicMs();
        return *this;
    }
    operator platform::CalendarTime() const { return calendar_; }

    // Whole seconds of the monotonic clock since the mark.
    std::int64_t elapsedSeconds() const { return (clock_->monotonicMs() - monotonicMs_) / 1000; }
    // The same to the nearest second: a session's last part, which the log
    // measures in whole seconds of the wall clock.
    std::int64_t elapsedSecondsRounded() const {
        return (clock_->monotonicMs() - monotonicMs_ + 500) / 1000;
    }
    // Moves the mark on by `seconds` counted, to the calendar time `calendar`;
    // the part of a second not yet counted stays for the next tick.
    void advance(std::int64_t seconds, platform::CalendarTime calendar) {
        monotonicMs_ += seconds * 1000;
        calendar_ = calendar;
    }

private:
    const platform::Clock* clock_;
    platform::CalendarTime calendar_ = 0;
    std::int64_t monotonicMs_ = 0;
};

}  // namespace meter
