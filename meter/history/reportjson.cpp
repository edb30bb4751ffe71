// The report as one JSON object for scripts.
#include "meter/history/report.h"

namespace history {

namespace {

std::string jsonDateOrNull(const std::optional<LocalTime>& t) {
    return t ? "\"" + IsoDate(*t) + "\"" : "null";
}

}  // namespace

std::string FormatReportJson(const Report& r) {
    std::string out = "{\n";
    out += "  \"version\": " + std::to_string(kReportFormatVersion) + ",\n";
    out += "  \"period\": {\"start\": \"" + IsoDate(r.period.start) + "\", \"end\": \"" +
           IsoDate(r.period.end - 1) + "\", \"days\": " + std::to_string(r.periodDays) +
           ", \"days_left\": " + std::to_string(r.daysLeft) +
           ", \"periods_back\": " + std::to_string(r.periodsBack) + "},\n";
    out += "  \"allowance_seconds\": " + std::to_string(r.allowanceSeconds) + ",\n";
    out += "  \"unlimited\": " + std::string(r.unlimited ? "true" : "false") + ",\n";
    out += "  \"used_seconds\": " + std::to_string(r.usedSeconds) + ",\n";
    out += "  \"balance_seconds\": " + std::to_string(r.balanceSeconds) + ",\n";
    out += "  \"debit\": " + std::string(r.debit ? "true" : "false") + ",\n";
    out += "  \"fair_share_seconds_per_day\": " +
           (r.fairSharePerDay ? std::to_string(*r.fairSharePerDay) : "null") + ",\n";
    out += "  \"forecast_runout\": " + jsonDateOrNull(r.forecastRunOut) + ",\n";
    out += "  \"connected_seconds\": " + std::to_string(r.period.seconds) + ",\n";
    out += "  \"running_session\": " +
           (r.running ? "{\"start\": \"" + IsoDateTime(r.running->start) +
                            "\", \"seconds\": " + std::to_string(r.running->seconds) + "}"
                      : std::string("null")) +
           ",\n";
    out += "  \"days\": [";
    for (std::size_t i = 0; i < r.days.size(); ++i) {
        const DayUsage& d = r.days[i];
        out += std::string(i ? ",\n" : "\n") + "    {\"date\": \"" + IsoDate(d.day) +
               "\", \"seconds\": " + std::to_string(d.seconds) +
               ", \"charged_seconds\": " + std::to_string(d.charged) +
               ", \"sessions\": " + std::to_string(d.sessions) + "}";
    }
    out += r.days.empty() ? "],\n" : "\n  ],\n";
    out += "  \"past_periods\": [";
    for (std::size_t i = 0; i < r.pastPeriods.size(); ++i) {
        const PeriodUsage& p = r.pastPeriods[i];
        out += std::string(i ? ",\n" : "\n") + "    {\"start\": \"" + IsoDate(p.start) +
               "\", \"end\": \"" + IsoDate(p.end - 1) +
               "\", \"seconds\": " + std::to_string(p.seconds) +
               ", \"charged_seconds\": " + std::to_string(p.charged) +
               ", \"sessions\": " + std::to_string(p.sessions) + "}";
    }
    out += r.pastPeriods.empty() ? "],\n" : "\n  ],\n";
    out += "  \"skipped_lines\": " + std::to_string(r.skippedLines) + ",\n";
    out += "  \"unmatched_logoffs\": " + std::to_string(r.unmatchedLogOffs) + ",\n";
    out += "  \"unclosed_logons\": " + std::to_string(r.unclosedLogOns) + ",\n";
    out += "  \"future_sessions\": " + std::to_string(r.futureSessions) + ",\n";
    out += "  \"overlapping_seconds\": " + std::to_string(r.overlappingSeconds) + "\n";
    out += "}\n";
    return out;
}

}  // namespace history
