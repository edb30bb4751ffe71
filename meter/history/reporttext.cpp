// The report as text for people.
#include "meter/history/report.h"

#include <cstdio>

namespace history {

std::string FormatReportText(const Report& r) {
    std::string out;
    const auto line = [&out](const std::string& text) { out += text + "\n"; };
    line("Billing period " + IsoDate(r.period.start) + " to " + IsoDate(r.period.end - 1) + " (" +
         std::to_string(r.periodDays) + " days" +
         (r.periodsBack == 0 ? ", " + std::to_string(r.daysLeft) + " left)" : ")"));
    if (r.startsInFuture) {
        line("  (the period begins in the future: the settings' start date is ahead of the clock)");
    }
    line("  Allowance   " +
         (r.unlimited ? std::string("unlimited") : FormatDuration(r.allowanceSeconds)));
    line("  Used        " + FormatDuration(r.usedSeconds));
    line(std::string("  Balance     ") + (r.debit
                                              ? "in debit by " + FormatDuration(-r.balanceSeconds)
                                              : FormatDuration(r.balanceSeconds)));
    if (r.periodsBack == 0) {
        if (r.fairSharePerDay) {
            line("  Fair share  " + FormatDuration(*r.fairSharePerDay) + " per remaining day");
        }
        std::string runOut = r.forecastRunOut ? IsoDate(*r.forecastRunOut) + " at this pace"
                             : r.unlimited    ? "never (unlimited)"
                             : r.debit        ? "already used up"
                                              : "not at this pace";
        line("  Runs out    " + runOut);
    }
    if (r.running) {
        line("  Running     " + FormatDuration(r.running->seconds) + " since " +
             IsoDate(r.running->start) + " " + IsoDateTime(r.running->start).substr(11));
    }
    // Each heading ends where its column's figures end.
    const auto row = [&line](const std::string& label, const std::string& connected,
                             const std::string& charged, const std::string& sessions) {
        char text[160];
        std::snprintf(text, sizeof text, "%-26s  %11s  %11s  %8s", label.c_str(), connected.c_str(),
                      charged.c_str(), sessions.c_str());
        line(text);
    };
    line("");
    row("Per day", "connected", "charged", "sessions");
    for (const DayUsage& d : r.days) {
        row("  " + IsoDate(d.day), FormatDuration(d.seconds), FormatDuration(d.charged),
            std::to_string(d.sessions));
    }
    line("");
    row("Earlier periods", "connected", "charged", "sessions");
    for (const PeriodUsage& p : r.pastPeriods) {
        row("  " + IsoDate(p.start) + " to " + IsoDate(p.end - 1), FormatDuration(p.seconds),
            FormatDuration(p.charged), std::to_string(p.sessions));
    }
    const std::size_t left = r.skippedLines + r.unmatchedLogOffs + r.unclosedLogOns +
                             r.futureSessions + static_cast<std::size_t>(r.overlappingSeconds);
    if (left > 0) {
        line("");
        std::string parts;
        const auto part = [&parts](std::size_t n, const char* what) {
            if (n > 0) {
                parts += (parts.empty() ? "" : ", ") + std::to_string(n) + " " + what;
            }
        };
        part(r.skippedLines, "line(s) that are no entries");
        part(r.unmatchedLogOffs, "LOGOFF(s) without a LOGON");
        part(r.unclosedLogOns, "LOGON(s) without a LOGOFF");
        part(r.futureSessions, "session(s) dated in the future");
        part(static_cast<std::size_t>(r.overlappingSeconds),
             "second(s) of sessions that overlap the one before (counted once)");
        line("Left out of the log: " + parts);
    }
    return out;
}

}  // namespace history
