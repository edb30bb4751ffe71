#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "meter/history/report.h"

namespace meter {

// One way `kronodex report` gives its figures. A format is one row of
// ReportFormats(): its option, whether the option names a file, how that name is
// checked before anything is read, and how the report is written.
struct ReportFormat {
    const char* option;  // "--json"; "" for the text written without an option
    bool takesFile;      // the option is followed by a file name (--chart FILE)
    // Why `file` cannot be written in this format ("" when it can); called while
    // the command line is read, before any file is opened.
    std::string (*checkFile)(const std::string& file);
    // Writes `report` (to `file` or `out`); returns the exit status.
    int (*write)(const history::Report& report, const std::string& file, std::FILE* out,
                 std::FILE* errors);
    // The exit status when no report can be made (no settings file, an unusable log).
    int noReportStatus;
};

// The formats, one of each. Each is defined in a file of its own.
extern const ReportFormat kTextReport;
extern const ReportFormat kCsvReport;
extern const ReportFormat kJsonReport;
extern const ReportFormat kAlertReport;
extern const ReportFormat kChartReport;

// Every format, the text first.
const std::vector<const ReportFormat*>& ReportFormats();

// Writes `text` to `out`: 0, or 1 when it could not be written whole.
int WriteReportText(const std::string& text, std::FILE* out);

}  // namespace meter
