#pragma once

namespace meter {

class Meter;

// The parameter setup, "DialogParam".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
int RunDialogParam(Meter& meter);

}  // namespace meter
