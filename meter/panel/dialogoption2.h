#pragma once

#include <cstdint>

#include "meter/engine/freetime.h"

namespace meter {

class MeterModel;

// The free-time options, "DialogOption2".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
// Each change takes effect at once (setFreeTimeOptions): the flags NoTimeLimit,
// FreeTime, FromTo and Daily; the times FromHour, FromMinute, ToHour, ToMinute,
// DailyHour, DailyMinute; and with them the derived free minutes.
int RunDialogOption2(MeterModel& meter);

// Steps a time of day by a quarter hour: up past :45 gives the next hour's :00,
// down below :00 the previous hour's :45; hours wrap between 0 and 23. A minute
// off the quarter keeps stepping by 15 until it passes either end.
void StepQuarterHour(std::int16_t& hour, std::int16_t& minute, bool up);

}  // namespace meter
