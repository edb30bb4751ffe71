#include "meter/history/usage.h"

#include <algorithm>
#include <array>

namespace history {

namespace {

// One day's account: the connected time so far feeds the daily quota.
struct DayAccount {
    DayUsage& usage;
    const FreeTimeRules& rules;

    // Adds [a, b), both inside the day; returns the charged part.
    std::int64_t add(LocalTime a, LocalTime b) {
        const std::int64_t chargedBefore = usage.charged;
        if (!rules.freeTime) {
            usage.seconds += b - a;
            usage.charged += b - a;
            return b - a;
        }
        // The window state changes only at its two bounds: cut the piece there.
        std::array<std::int64_t, 4> cuts = {0, std::int64_t{rules.fromMinute} * 60,
                                            std::int64_t{rules.toMinute} * 60, kSecondsPerDay};
        std::sort(cuts.begin(), cuts.end());
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            const LocalTime from = std::max(a, usage.day + cuts[i]);
            const LocalTime to = std::min(b, usage.day + cuts[i + 1]);
            if (from < to) {
                addUniform(from, to, meter::InFreeWindow(rules, from - usage.day));
            }
        }
        return usage.charged - chargedBefore;
    }

    void addUniform(LocalTime a, LocalTime b, bool window) {
        const std::int64_t length = b - a;
        if (!window) {
            const std::int64_t freeByQuota =
                std::min(meter::DailyQuotaLeft(rules, usage.seconds), length);
            usage.charged += length - freeByQuota;
        }
        usage.seconds += length;
    }
};

}  // namespace

DayTally::DayTally(const FreeTimeRules& rules, LocalTime from, LocalTime to)
    : rules_(rules),
      ordered_(rules.freeTime && rules.daily && rules.dailyMinutes > 0),
      first_(StartOfDay(from)),
      to_(to) {
    for (LocalTime day = first_; day < to; day += kSecondsPerDay) {
        days_.push_back(DayUsage{day, 0, 0, 0});
    }
}

void DayTally::add(LocalTime start, LocalTime end, LocalTime apartFrom) {
    const LocalTime a = std::max(start, first_);
    const LocalTime b = std::min(end, to_);
    // A session that began before the span adds its time but no count.
    if (start >= first_ && start < to_) {
        ++days_[static_cast<std::size_t>((StartOfDay(start) - first_) / kSecondsPerDay)].sessions;
    }
    for (LocalTime t = a; t < b;) {
        const LocalTime midnight = StartOfDay(t);
        const LocalTime dayEnd = std::min(b, midnight + kSecondsPerDay);
        const auto day = static_cast<std::size_t>((midnight - first_) / kSecondsPerDay);
        // A cut outside the part leaves one of the two pieces empty, and addPiece drops it.
        const LocalTime cut = std::clamp(apartFrom, t, dayEnd);
        addPiece(day, t, cut, false);
        addPiece(day, cut, dayEnd, true);
        t = dayEnd;
    }
}

void DayTally::addPiece(std::size_t day, LocalTime a, LocalTime b, bool apart) {
    if (a >= b) {
        return;
    }
    if (ordered_) {
        const LocalTime midnight = days_[day].day;
        // A part may end at 86400, the next midnight, which still fits 17 bits.
        pieces_.push_back(Piece{day} << 35 | static_cast<Piece>(a - midnight) << 18 |
                          static_cast<Piece>(b - midnight) << 1 | Piece{apart});
        return;
    }
    const std::int64_t charged = DayAccount{days_[day], rules_}.add(a, b);
    chargedApart_ += apart ? charged : 0;
}

const std::vector<DayUsage>& DayTally::finish() {
    // The quota is used up in the order the sessions ran, whatever the file's order.
    std::sort(pieces_.begin(), pieces_.end());
    for (const Piece p : pieces_) {
        DayUsage& usage = days_[static_cast<std::size_t>(p >> 35)];
        const auto from = static_cast<LocalTime>(p >> 18 & 0x1FFFF);
        const auto to = static_cast<LocalTime>(p >> 1 & 0x1FFFF);
        const std::int64_t charged =
            DayAccount{usage, rules_}.add(usage.day + from, usage.day + to);
        chargedApart_ += (p & 1) != 0 ? charged : 0;
    }
    // Emptied so that a second call charges nothing twice.
    pieces_.clear();
    pieces_.shrink_to_fit();
    return days_;
}

}  // namespace history
