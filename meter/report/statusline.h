#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace meter {

// The figures a status bar shows: those of the running meter, which it rewrites
// into its status file as they change, or, with no meter running, the ones it
// saved last in the settings file.
struct StatusFigures {
    bool live = false;       // from a running meter; false: the saved figures
    bool connected = false;  // a session is logged on and counted
    std::int64_t sessionSeconds = 0;
    std::int64_t dailySeconds = 0;
    std::int64_t usedSeconds = 0;     // charged in the billing period
    std::int64_t balanceSeconds = 0;  // left of the allowance; below 0: the debit
    bool debit = false;
    std::int64_t allowanceSeconds = 0;
    int lowBalanceMinutes = 0;  // [Alerts] LowBalanceMinutes; 0: no threshold
};

// What a bar may style by: "debit", "low" (below the threshold), "active" (a
// session runs) or "idle".
std::string StatusClass(const StatusFigures& f);
// The share of the allowance used, 0 to 100.
int StatusPercentage(const StatusFigures& f);

// One line: "Session 00:12:34, balance 41:02:10", "Not Active, debit 00:05:00";
// the saved figures say so after it.
std::string FormatStatusLine(const StatusFigures& f);
// One JSON object on one line, as waybar's custom modules read it: text (the
// line, "(saved)" after the saved figures), alt (the class), tooltip, class and
// percentage.
std::string FormatStatusJson(const StatusFigures& f);

// The status file the running meter writes: "key=value" lines, with the process
// id of the meter that wrote it. Parsing takes what it knows and ignores the
// rest; nullopt for a text with no process id.
std::string StatusFileText(const StatusFigures& f, long pid);
struct StatusFile {
    long pid = 0;
    StatusFigures figures;
};
std::optional<StatusFile> ParseStatusFile(std::string_view text);

}  // namespace meter
