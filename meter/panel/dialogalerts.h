#pragma once

namespace meter {

class MeterModel;

// The desktop alerts, "DialogAlerts": the low-balance threshold, debit, free
// time ending and the pace alert. Each change is written to [Alerts] at once, so
// the running meter's next check and `kronodex report --alert` both go by it.
// Runs modally on top of the dialog that opens it; returns the dialog's result.
int RunDialogAlerts(MeterModel& meter);

// One arrow step of a threshold in minutes, `step` at a time within
// [step, most]: the left arrow lowers it, the right one raises it.
int StepAlertMinutes(int minutes, bool raise, int step, int most);

}  // namespace meter
