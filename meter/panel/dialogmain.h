#pragma once

namespace meter {

class Meter;

// The main display, "DialogMain".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
int RunDialogMain(Meter& meter);

}  // namespace meter
