#pragma once

namespace meter {

class Meter;

// The backup options, "DialogBackup".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
int RunDialogBackup(Meter& meter);

}  // namespace meter
