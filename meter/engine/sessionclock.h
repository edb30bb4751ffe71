#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace meter {

class Meter;

// Timer 1: while a session is logged on, adds the time since the last counted
// tick to the counters and refreshes every readout; also updates the clock line
// of the open setup and log dialogs.
void OnClockTick(Meter& meter);

// Adds `elapsed` seconds of connected time ending at `now`: the daily and present
// counters always, the charged time and the balance unless the tick is free.
// Backs the counters up when the present session's minute count reaches a
// multiple of Backup.
void AdvanceCounters(Meter& meter, std::int16_t elapsed, platform::CalendarTime now);

// Writes the four counters into the main display, and into the title in
// task-bar mode.
void RefreshReadouts(Meter& meter);

}  // namespace meter
