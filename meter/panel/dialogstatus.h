#pragma once

namespace meter {

class Meter;

// The status summary, "DialogStatus".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
int RunDialogStatus(Meter& meter);

}  // namespace meter
