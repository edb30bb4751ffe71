#pragma once

#include <optional>
#include <string>

#include "platform/clock.h"

namespace meter {

// What the meter knows of its session's two records, the log and the LastLogON
// mark in the settings, beyond what the files hold: a session has one truth, and
// every LOGOFF in the log follows its own LOGON.
struct SessionRecord {
    // The time of this run's last LOGON, also of one whose entry could not be
    // written; a LOGOFF measures its session from it.
    std::optional<platform::CalendarTime> logOn;
    // That LOGON's entry while it is not in the log (nor its keys in the
    // settings); written before anything else of its session.
    std::string owedLogOn;
    // Entries the log still owes, in their order: a LOGOFF that could not be
    // written (with its session's LOGON when that was not written either). They
    // are written before anything else, at a later tick, at the close, or by the
    // next start (LastLogON/LogOffTime).
    std::string unwritten;
    // The last run's LOGOFF is still owed (LastLogON/LogOffTime): it is written,
    // after a look at the log, before anything else.
    bool lastRunLogOffOwed = false;
};

}  // namespace meter
