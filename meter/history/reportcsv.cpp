// The report as one CSV table for scripts.
#include "meter/history/report.h"

namespace history {

std::string FormatReportCsv(const Report& r) {
    // The first twelve columns are those of the first version; what came later
    // follows them, so that scripts that read by position keep working.
    std::string out =
        "kind,start,end,seconds,charged_seconds,sessions,allowance_seconds,used_seconds,"
        "balance_seconds,debit,forecast_runout,skipped_lines,version,days,days_left,"
        "periods_back,unlimited,fair_share_seconds_per_day,unmatched_logoffs,unclosed_logons,"
        "future_sessions,running_start,running_seconds,overlapping_seconds\n";
    constexpr const char* kNoPeriodFigures = ",,,,,,,,,,,,,,,,,";
    const auto row = [&out](const std::string& kind, LocalTime start, LocalTime end,
                            std::int64_t seconds, std::int64_t charged, int sessions,
                            const std::string& rest) {
        out += kind + "," + IsoDate(start) + "," + IsoDate(end - 1) + "," +
               std::to_string(seconds) + "," + std::to_string(charged) + "," +
               std::to_string(sessions) + "," + rest + "\n";
    };
    const auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    row("period", r.period.start, r.period.end, r.period.seconds, r.period.charged,
        r.period.sessions,
        std::to_string(r.allowanceSeconds) + "," + std::to_string(r.usedSeconds) + "," +
            std::to_string(r.balanceSeconds) + "," + flag(r.debit) + "," +
            (r.forecastRunOut ? IsoDate(*r.forecastRunOut) : "") + "," +
            std::to_string(r.skippedLines) + "," + std::to_string(kReportFormatVersion) + "," +
            std::to_string(r.periodDays) + "," + std::to_string(r.daysLeft) + "," +
            std::to_string(r.periodsBack) + "," + flag(r.unlimited) + "," +
            (r.fairSharePerDay ? std::to_string(*r.fairSharePerDay) : "") + "," +
            std::to_string(r.unmatchedLogOffs) + "," + std::to_string(r.unclosedLogOns) + "," +
            std::to_string(r.futureSessions) + "," +
            (r.running ? IsoDateTime(r.running->start) + "," + std::to_string(r.running->seconds)
                       : ",") +
            "," + std::to_string(r.overlappingSeconds));
    for (const DayUsage& d : r.days) {
        row("day", d.day, d.day + kSecondsPerDay, d.seconds, d.charged, d.sessions,
            kNoPeriodFigures);
    }
    for (const PeriodUsage& p : r.pastPeriods) {
        row("past_period", p.start, p.end, p.seconds, p.charged, p.sessions, kNoPeriodFigures);
    }
    return out;
}

}  // namespace history
