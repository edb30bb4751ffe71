#pragma once

#include <cstdint>

namespace meter {

class Meter;
struct MeterSettings;

// The free-time options, "DialogOption2".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
// It changes these settings in place: the flags NoTimeLimit, FreeTime, FromTo and
// Daily; the times FromHour, FromMinute, ToHour, ToMinute, DailyHour, DailyMinute;
// and the derived freeFromMinute, freeToMinute, dailyFreeMinutes.
int RunDialogOption2(Meter& meter);

// The four flags the dialog switches, so that its opener can put every one back.
struct FreeTimeModes {
    std::int16_t NoTimeLimit = 0;
    std::int16_t FreeTime = 0;
    std::int16_t FromTo = 0;
    std::int16_t Daily = 0;

    static FreeTimeModes Of(const MeterSettings& settings);
    void RestoreInto(MeterSettings& settings) const;
};

// Steps a time of day by a quarter hour: up past :45 gives the next hour's :00,
// down below :00 the previous hour's :45; hours wrap between 0 and 23. A minute
// off the quarter keeps stepping by 15 until it passes either end.
void StepQuarterHour(std::int16_t& hour, std::int16_t& minute, bool up);

}  // namespace meter
