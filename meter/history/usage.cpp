#include "meter/history/usage.h"

#include <algorithm>
#include <array>

namespace history {

namespace {

bool inWindow(const FreeTimeRules& rules, std::int64_t secondOfDay) {
    if (!rules.window) {
        return false;
    }
    const std::int64_t from = std::int64_t{rules.fromMinute} * 60;
    const std::int64_t to = std::int64_t{rules.toMinute} * 60;
    if (from > to) {
        return secondOfDay >= from || secondOfDay < to;
    }
    return from <= secondOfDay && secondOfDay < to;
}

// One day's account: the connected time so far feeds the daily quota.
struct DayAccount {
    DayUsage& usage;
    const FreeTimeRules& rules;

    // Adds [a, b), both inside the day.
    void add(LocalTime a, LocalTime b) {
        if (!rules.freeTime) {
            usage.seconds += b - a;
            usage.charged += b - a;
            return;
        }
        // The window state changes only at its two bounds: cut the piece there.
        std::array<std::int64_t, 4> cuts = {0, std::int64_t{rules.fromMinute} * 60,
                                            std::int64_t{rules.toMinute} * 60, kSecondsPerDay};
        std::sort(cuts.begin(), cuts.end());
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            const LocalTime from = std::max(a, usage.day + cuts[i]);
            const LocalTime to = std::min(b, usage.day + cuts[i + 1]);
            if (from < to) {
                addUniform(from, to, inWindow(rules, from - usage.day));
            }
        }
    }

    void addUniform(LocalTime a, LocalTime b, bool window) {
        const std::int64_t length = b - a;
        if (!window) {
            const std::int64_t quota = rules.daily ? std::int64_t{rules.dailyMinutes} * 60 : 0;
            const std::int64_t freeByQuota =
                std::clamp<std::int64_t>(quota - usage.seconds, 0, length);
            usage.charged += length - freeByQuota;
        }
        usage.seconds += length;
    }
};

}  // namespace

std::vector<DayUsage> UsagePerDay(const std::vector<LoggedSession>& sessions,
                                  const FreeTimeRules& rules, LocalTime from, LocalTime to) {
    std::vector<DayUsage> days;
    const LocalTime first = StartOfDay(from);
    if (to <= from) {
        return days;
    }
    for (LocalTime day = first; day < to; day += kSecondsPerDay) {
        days.push_back(DayUsage{day, 0, 0, 0});
    }
    std::vector<const LoggedSession*> inSpan;
    for (const LoggedSession& s : sessions) {
        if (s.end > from && s.start < to) {
            inSpan.push_back(&s);
        }
    }
    // The quota is used up in the order the sessions ran, whatever the file's order.
    std::stable_sort(inSpan.begin(), inSpan.end(),
                     [](const auto* x, const auto* y) { return x->start < y->start; });
    for (const LoggedSession* s : inSpan) {
        const LocalTime a = std::max(s->start, from);
        const LocalTime b = std::min(s->end, to);
        if (s->start >= from) {
            ++days[static_cast<std::size_t>((StartOfDay(s->start) - first) / kSecondsPerDay)]
                  .sessions;
        }
        for (LocalTime t = a; t < b;) {
            const LocalTime midnight = StartOfDay(t);
            const LocalTime pieceEnd = std::min(b, midnight + kSecondsPerDay);
            DayUsage& usage = days[static_cast<std::size_t>((midnight - first) / kSecondsPerDay)];
            DayAccount{usage, rules}.add(t, pieceEnd);
            t = pieceEnd;
        }
    }
    return days;
}

}  // namespace history
