#pragma once

#include <cstdint>
#include <optional>

#include "meter/engine/alerts.h"
#include "meter/engine/tickmark.h"
#include "platform/clock.h"

namespace meter {

class MeterModel;
class SessionRecorder;

// The session clock. Timer 1: while a session is logged on, adds the time since
// the last counted tick to the counters and refreshes every readout; then tells
// the listeners that the clock ticked. At its first tick on a new local day,
// connected or not, the daily counter starts again from zero. What it has
// counted up to, the day it counts, whether the time is free and the desktop
// alerts' state are its own; the counters it moves are the model's, through its
// commands.
class SessionClock {
public:
    SessionClock(MeterModel& model, SessionRecorder& recorder);

    void OnClockTick();

    // Adds `elapsed` seconds of connected time ending at `now`: the daily and
    // present counters always, the charged time and the balance unless the tick
    // is free. Backs the counters up when the present session's minute count
    // reaches a multiple of Backup.
    void AdvanceCounters(std::int16_t elapsed, platform::CalendarTime now);
    // The same when only the last `dailyElapsed` seconds of the tick fall on the
    // current day (a tick across midnight): the daily counter gets only those.
    void AdvanceCounters(std::int16_t elapsed, platform::CalendarTime now,
                         std::int16_t dailyElapsed);

    // Start-up: nothing counted yet, the time charged, the charging state to be told.
    void Reset();
    // A session begins now: counting runs from this moment. Returns it.
    platform::CalendarTime MarkTickNow();
    // A session ends now: the time since the last tick is counted as a last
    // tick (free or charged by the rules at this moment), so the counters hold
    // what the LOGOFF records. Returns the moment.
    platform::CalendarTime CountLastTick();
    // The moment up to which connected time has been counted.
    platform::CalendarTime lastTick() const { return lastTick_; }
    // The daily counter counts the local day of `now`; the clock turns it over
    // from there.
    void CountDayOf(platform::CalendarTime now);
    // The charging state is told again at the next counted tick (a display opens).
    void TellChargingAgain() { greyingChanged_ = 1; }
    bool chargingToBeTold() const { return greyingChanged_ != 0; }
    // The last counted tick was free time.
    bool freeNow() const { return freeNow_ != 0; }
    // Checks the desktop alerts after the counters moved at `now`.
    void CheckAlerts(platform::CalendarTime now);

private:
    bool IsFreeTick(platform::CalendarTime now) const;
    void UpdateGreying();
    void CheckCounterLimits();
    void TurnTheDay(platform::CalendarTime now, int today);
    // At the first tick of a new local day the daily counter starts again;
    // true when it did.
    bool TurnTheDayIfNew(platform::CalendarTime now);
    // Counts the connected time since the last counted tick, ending at `now`.
    void CountSinceLastTick(platform::CalendarTime now, bool newDay, bool lastOfSession = false);
    // Tells the listeners of the counters, and writes them into the title in
    // task-bar mode.
    void RefreshReadouts();

    MeterModel& model_;
    SessionRecorder& recorder_;
    TickMark lastTick_;
    // The local day (year and day of the year) the daily counter counts.
    int countingDay_ = -1;
    std::int16_t freeNow_ = 0;
    std::int16_t greyingChanged_ = 1;
    // A counter has reached its largest value and stopped there; said once a run.
    bool counterLimitReported_ = false;
    AlertState alerts_;
};

// The local day of `t` as one number (the year and the day of the year), which
// grows by one at each local midnight; -1 when `t` has no local time.
int LocalDayOf(platform::CalendarTime t);

}  // namespace meter
