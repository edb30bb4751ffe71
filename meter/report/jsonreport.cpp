// `--json`: the report as one object for scripts.
#include "meter/report/reportformat.h"

namespace meter {

const ReportFormat kJsonReport{
    "--json", false, nullptr,
    [](const history::Report& report, const std::string&, std::FILE* out, std::FILE*) {
        return WriteReportText(history::FormatReportJson(report), out);
    },
    1};

}  // namespace meter
