#pragma once

#include <cstdint>

namespace meter {

class MeterModel;

// The backup options, "DialogBackup".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
// It changes only the Backup setting, in place.
int RunDialogBackup(MeterModel& meter);

// One arrow step of the interval: the upper arrow lowers it (0 or less gives 60),
// the lower arrow raises it (60 or more gives 0).
std::int16_t StepBackupMinutes(std::int16_t minutes, bool raise);

}  // namespace meter
