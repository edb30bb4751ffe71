#pragma once

namespace platform {
class SystemInfo;
}  // namespace platform

namespace meter {

class Meter;

// The system information the meter was given, or the real system's.
platform::SystemInfo& SystemInfoOf(Meter& meter);

// The help window of the meter, opened at its contents; closed again. Both do
// nothing when the meter has no help window.
void ShowHelpContents(Meter& meter);
void CloseHelp(Meter& meter);

}  // namespace meter
