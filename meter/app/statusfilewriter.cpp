/*
 * Turns the model's counters into the text of the status file and replaces the file only when that
 * text differs from the last one written. Each listener event ends in write(), which reads the
 * model afresh and takes nothing from the event itself.
 */
#include "meter/app/statusfilewriter.h"

#include <cstring>
#include <system_error>

#include "meter/engine/alerts.h"
#include "meter/engine/hmstime.h"
#include "meter/engine/metermodel.h"
#include "meter/report/statusline.h"
#include "platform/atomicfile.h"
#include "platform/diagnostics.h"

namespace meter {

StatusFileWriter::~StatusFileWriter() {
    // An empty written_ means that no write by this object succeeded, so a file it did not put
    // there stays.
    if (!written_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

void StatusFileWriter::write() {
    const UsageCounters& c = model_.counters();
    StatusFigures f;
    f.live = true;
    f.connected = model_.connected();
    f.sessionSeconds = f.connected ? TotalSeconds(c.presentSession) : 0;
    f.dailySeconds = TotalSeconds(c.dailySession);
    f.usedSeconds = TotalSeconds(c.cumulativeTime);
    f.debit = c.DebitMode == 1;
    // Time beyond the allowance goes out as a negative balance: 1:30:00 in debit becomes -5400.
    f.balanceSeconds = f.debit ? -TotalSeconds(c.monthlyBalance) : TotalSeconds(c.monthlyBalance);
    f.allowanceSeconds = std::int64_t{model_.settings().iHourPerMonth} * 3600;
    f.lowBalanceMinutes = ReadAlertSettings().lowBalanceMinutes;
    const std::string text = StatusFileText(f, pid_);
    if (text == written_) {
        return;
    }
    int error = 0;
    if (platform::ReplaceFileAtomically(path_, text, 0600, &error)) {
        // written_ moves on only after a successful replacement, so a failed write is tried again
        // at the next event. A lasting failure is reported once, and again only if a write
        // succeeded in between.
        written_ = text;
        failureSaid_ = false;
    } else if (!failureSaid_) {
        failureSaid_ = true;
        platform::ReportFailure("cannot write the status file " + path_.string() + ": " +
                                std::strerror(error));
    }
}

}  // namespace meter
