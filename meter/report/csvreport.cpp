// `--csv`: the report as one table for scripts.
#include "meter/report/reportformat.h"

namespace meter {

const ReportFormat kCsvReport{
    "--csv", false, nullptr,
    [](const history::Report& report, const std::string&, std::FILE* out, std::FILE*) {
        return WriteReportText(history::FormatReportCsv(report), out);
    },
    1};

}  // namespace meter
