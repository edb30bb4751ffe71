#pragma once

#include <string>
#include <utility>
#include <vector>

namespace meter {

class Meter;

// The status summary, "DialogStatus".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
// Stay On Top is suspended while it is open.
int RunDialogStatus(Meter& meter);

// The summary's fields (control id, text) in the order they are filled.
std::vector<std::pair<int, std::string>> StatusTexts(const Meter& meter);

}  // namespace meter
