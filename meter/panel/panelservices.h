#pragma once

namespace meter {

class MeterModel;

// The help window of the meter, opened at its contents; closed again. Both do
// nothing when the meter has no help window.
void ShowHelpContents(MeterModel& meter);
void CloseHelp(MeterModel& meter);

}  // namespace meter
