#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace meter {

class Meter;

// Timer 1: while a session is logged on, adds the time since the last counted
// tick to the counters and refreshes every readout; then tells the listeners
// that the clock ticked. At its first tick on a new local day,
// connected or not, the daily counter starts again from zero.
void OnClockTick(Meter& meter);

// Adds `elapsed` seconds of connected time ending at `now`: the daily and present
// counters always, the charged time and the balance unless the tick is free.
// Backs the counters up when the present session's minute count reaches a
// multiple of Backup.
void AdvanceCounters(Meter& meter, std::int16_t elapsed, platform::CalendarTime now);
// The same when only the last `dailyElapsed` seconds of the tick fall on the
// current day (a tick across midnight): the daily counter gets only those.
void AdvanceCounters(Meter& meter, std::int16_t elapsed, platform::CalendarTime now,
                     std::int16_t dailyElapsed);

// The local day of `t` as one number (the year and the day of the year), which
// grows by one at each local midnight; -1 when `t` has no local time.
int LocalDayOf(platform::CalendarTime t);

// Tells the listeners of the counters, and writes them into the title in
// task-bar mode.
void RefreshReadouts(Meter& meter);

}  // namespace meter
