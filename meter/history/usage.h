#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "meter/engine/freetime.h"
#include "meter/history/localclock.h"
#include "meter/history/logreader.h"

namespace history {

// The free-time settings in force, as the meter applies them (one rule for both).
using FreeTimeRules = meter::FreeTimeRules;

struct DayUsage {
    LocalTime day = 0;         // the day's midnight
    std::int64_t seconds = 0;  // connected
    std::int64_t charged = 0;  // of those, charged against the allowance
    int sessions = 0;          // sessions that began on this day
};

// The usage per day of the whole days of [from, to), gathered one session at a
// time: every day of the span, in order, with the parts of sessions that fall in
// it (a session across midnight counts on both days). The daily quota is consumed
// by the day's connected time in the order the sessions ran, whatever the order of
// the file, as the meter's daily counter is: with a quota in force the parts of
// the span's sessions are kept (a few bytes each) until finish(); otherwise only
// the per-day figures are.
class DayTally {
public:
    DayTally(const FreeTimeRules& rules, LocalTime from, LocalTime to);

    // Adds the session [start, end). The charged time of its part from `apartFrom`
    // on is also summed apart (see chargedApart()).
    void add(LocalTime start, LocalTime end, LocalTime apartFrom = kNever);
    // The days, once every session is added.
    const std::vector<DayUsage>& finish();
    // The charged time of the parts added apart; complete after finish().
    std::int64_t chargedApart() const { return chargedApart_; }

    static constexpr LocalTime kNever = INT64_MAX;

private:
    // A part of a session within one day, packed so that the numbers order the
    // parts by day, then start, then end: the day's index (bits 35 on), the
    // seconds of the day it runs from and to (17 bits each) and the apart flag.
    using Piece = std::uint64_t;
    void addPiece(std::size_t day, LocalTime a, LocalTime b, bool apart);

    FreeTimeRules rules_;
    bool ordered_;  // the quota makes the order of the parts matter
    LocalTime first_;
    LocalTime to_;
    std::vector<DayUsage> days_;
    std::deque<Piece> pieces_;  // grows without copying, as a log may hold millions
    std::int64_t chargedApart_ = 0;
};

}  // namespace history
