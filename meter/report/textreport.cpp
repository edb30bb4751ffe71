// The report as text for people: what `kronodex report` prints without an option.
#include "meter/report/reportformat.h"

namespace meter {

const ReportFormat kTextReport{
    "", false, nullptr,
    [](const history::Report& report, const std::string&, std::FILE* out, std::FILE*) {
        return WriteReportText(history::FormatReportText(report), out);
    },
    1};

}  // namespace meter
