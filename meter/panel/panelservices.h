#pragma once

namespace meter {

class Meter;

// The help window of the meter, opened at its contents; closed again. Both do
// nothing when the meter has no help window.
void ShowHelpContents(Meter& meter);
void CloseHelp(Meter& meter);

}  // namespace meter
