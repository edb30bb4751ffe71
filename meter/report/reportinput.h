#pragma once

#include <string>
#include <vector>

#include "meter/history/report.h"

namespace meter {

// The session log the meter writes (platform::sessionLogPath), or, while that does
// not exist, a Kronodex.DAT in the working directory.
std::string DefaultLogPath();

// A report and what was said while it was made.
struct LoadedReport {
    history::Report report;
    // Why no report could be made ("" when one was): no settings file, or a log
    // that is no regular file or cannot be read.
    std::string failure;
    // What the reader should know, a line each (a default log not there yet, a
    // log read only from its end).
    std::vector<std::string> notes;
};

// The report of the period `periodsBack` before the one Kronodex.ini records, from
// that file and the log at `logPath`, at the present local time. An absent log is
// a failure when the user named it (`logNamed`), and otherwise a log not written
// yet: no sessions, and a note. While a meter holds its lock, the session it runs is counted
// up to now. Reads only, creates nothing, and nothing blocks: the files are opened
// as regular files only and the log is read as a stream, in bounded memory.
LoadedReport LoadReport(const std::string& logPath, int periodsBack, bool logNamed = false);

}  // namespace meter
