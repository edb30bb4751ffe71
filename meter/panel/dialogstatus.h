#pragma once

#include <string>
#include <utility>
#include <vector>

namespace meter {

class MeterModel;

// The status summary, "DialogStatus".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
// Stay On Top is suspended while it is open.
int RunDialogStatus(MeterModel& meter);

// The summary's fields (control id, text) in the order they are filled.
std::vector<std::pair<int, std::string>> StatusTexts(const MeterModel& meter);

}  // namespace meter
