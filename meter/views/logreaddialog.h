#pragma once

namespace meter {

class Meter;

// The log viewer, "LogReadDialog".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
int RunLogReadDialog(Meter& meter);

}  // namespace meter
