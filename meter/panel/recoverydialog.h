#pragma once

namespace meter {

class MeterModel;
struct InterruptedSession;

// "DialogUpdate", start-up's question about a session the last run left logged
// on: shows its LOGON time, the estimated end (the last backup plus half the
// backup interval) and the interval; "&Ok" logs the session off at that
// estimate, closing the dialog otherwise writes nothing. It ends unanswered when
// the session ends while it is shown. Returns whether it logged the session off.
bool RunRecoveryDialog(MeterModel& meter, const InterruptedSession& session);

}  // namespace meter
