#pragma once

namespace meter {

class Meter;

// The usage statistics, "StatsDialog".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
int RunStatsDialog(Meter& meter);

}  // namespace meter
