#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {
class SystemInfo;
}  // namespace platform

namespace meter {

class MeterModel;

// The about box, "AboutDialog".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
// Stay On Top is suspended while it is open.
int RunAboutDialog(MeterModel& meter);

// The system's fields of the About box (control id, text): free memory, the
// stand-in for free system resources, and the system line.
std::vector<std::pair<int, std::string>> AboutSystemTexts(const platform::SystemInfo& system);

}  // namespace meter
