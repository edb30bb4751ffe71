// Session-log bytes into the log reader and the report: read whole and in pieces
// (sized by the first byte) they must give the same sessions and counts, and the
// report built from them must stay within its days.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "meter/history/report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const history::LogReading whole = history::ReadSessionLog(bytes);

    const std::size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
    std::vector<history::LoggedSession> sessions;
    history::LogParser parser(
        [&sessions](const history::LoggedSession& s) { sessions.push_back(s); });
    for (std::size_t at = 0; at < size; at += piece) {
        parser.feed(bytes.substr(at, piece));
    }
    const history::LogCounts counts = parser.finish();
    if (sessions.size() != whole.sessions.size() || counts.skippedLines != whole.skippedLines ||
        counts.unmatchedLogOffs != whole.unmatchedLogOffs ||
        counts.unclosedLogOns != whole.unclosedLogOns || counts.openLogOn != whole.openLogOn) {
        std::abort();
    }
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (sessions[i].start != whole.sessions[i].start ||
            sessions[i].end != whole.sessions[i].end) {
            std::abort();
        }
    }

    // A period around the log's first session, with every free-time rule in force.
    history::ReportSettings settings;
    history::LocalTime now = 0;
    if (!whole.sessions.empty()) {
        const history::CivilDate d =
            history::CivilFromDays(whole.sessions.front().start / history::kSecondsPerDay);
        settings.iYear = static_cast<int>(d.year);
        settings.iMonthIndex = d.month - 1;
        now = whole.sessions.front().end + 40 * history::kSecondsPerDay;
    }
    settings.rules = {true, true, 23 * 60, 7 * 60, true, 30};
    settings.meterLogOn = whole.openLogOn;
    settings.countersSaved = whole.openLogOn.value_or(0) + 600;
    const history::Report report = history::BuildReport(settings, whole, now, 0);
    for (const history::DayUsage& day : report.days) {
        if (day.charged < 0 || day.charged > day.seconds) {
            std::abort();
        }
    }
    history::FormatReportJson(report);
    history::FormatReportCsv(report);
    history::FormatReportText(report);
    return 0;
}
