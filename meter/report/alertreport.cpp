// `--alert`: one line for a script, and a status that says whether the balance
// has fallen below the [Alerts] threshold or into debit.
#include "meter/engine/alerts.h"
#include "meter/report/reportcommand.h"
#include "meter/report/reportformat.h"

namespace meter {

namespace {

int writeAlert(const history::Report& r, const std::string&, std::FILE* out, std::FILE*) {
    const int minutes = ReadAlertSettings().lowBalanceMinutes;
    const std::string balance = history::FormatDuration(r.balanceSeconds);
    std::string text;
    int status = kAlertFine;
    if (r.unlimited) {
        text = "the allowance is unlimited";
    } else if (r.debit) {
        text = "in debit by " + history::FormatDuration(-r.balanceSeconds);
        status = kAlertRaised;
    } else if (minutes > 0 && r.balanceSeconds < std::int64_t{minutes} * 60) {
        text = "balance " + balance + ", below the threshold of " + std::to_string(minutes) +
               " minutes";
        status = kAlertRaised;
    } else {
        text = "balance " + balance +
               (minutes > 0 ? ", not below the threshold of " + std::to_string(minutes) + " minutes"
                            : std::string(", no low-balance threshold set"));
    }
    // An answer a script could not read is no answer: not "fine", not "low".
    return WriteReportText(text + "\n", out) == 0 ? status : kAlertUnanswered;
}

}  // namespace

const ReportFormat kAlertReport{"--alert", false, nullptr, writeAlert, kAlertUnanswered};

}  // namespace meter
