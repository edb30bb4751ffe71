#pragma once

#include <string>

#include "meter/history/report.h"

namespace meter {

// The session log the meter writes (platform::sessionLogPath), or, while that does
// not exist, a Kronodex.DAT in the working directory.
std::string DefaultLogPath();

// The report of the period `periodsBack` before the one Kronodex.ini records, from
// that file and the log at `logPath` (absent: no sessions), at the present local
// time. `note` receives what went wrong reading the log ("" when nothing did).
// Reads only; nothing blocks (the log is opened as a regular file only).
history::Report LoadReport(const std::string& logPath, int periodsBack, std::string& note);

}  // namespace meter
