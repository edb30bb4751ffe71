#pragma once

namespace meter {

class MeterModel;

// The log viewer, "LogReadDialog": the session log in an editable text area with
// an Edit menu; closing a changed text offers to save it over the log.
// Runs modally on top of the dialog that opens it; returns the dialog's result.
int RunLogReadDialog(MeterModel& meter);

}  // namespace meter
