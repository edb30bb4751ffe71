#pragma once

namespace platform {
class DialogWindow;
}

namespace meter {

class MeterModel;

// The main display, "DialogMain".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
int RunDialogMain(MeterModel& meter);

// Fills the main display from the engine's state, as when it opens: the radio
// choice, the counters, the connection texts; and centres it on the screen.
void FillMainDisplay(MeterModel& meter, platform::DialogWindow& dialog);

// Repeats that filling on the open main display, if one is open (and has every
// other open window that listens to the engine show its state again).
void RefreshMainDisplay(MeterModel& meter);

}  // namespace meter
