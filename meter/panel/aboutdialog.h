#pragma once

namespace meter {

class Meter;

// The about box, "AboutDialog".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
int RunAboutDialog(Meter& meter);

}  // namespace meter
