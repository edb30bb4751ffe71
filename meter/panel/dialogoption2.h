#pragma once

namespace meter {

class Meter;

// The free-time options, "DialogOption2".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
int RunDialogOption2(Meter& meter);

}  // namespace meter
