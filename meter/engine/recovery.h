#pragma once

#include "platform/clock.h"
#include "platform/dialog.h"

namespace meter {

class Meter;

// The start-up check for a session the last run left logged on: reads Backup,
// shows "DialogUpdate" when LastLogON/BackupTime holds a time, and then clears
// LastLogON/Time. When the log already closes that session (the last run was
// killed between its LOGOFF and the clearing of BackupTime), it only clears
// both keys: recovery never writes a second LOGOFF. With a close requested (the end of the session)
// the session is logged off at the estimate without the dialog, as "&Ok" would.
void CheckInterruptedSession(Meter& meter);

// Whether the log's end already closes the session whose LOGON was at `logOn`:
// it holds that LOGON's entry with another entry after it.
bool SessionClosedInLog(platform::CalendarTime logOn);

// The estimated end of the interrupted session: the last backup plus half the
// backup interval; 0 when no backup time is stored.
platform::CalendarTime EstimatedEnd(const Meter& meter);

// "DialogUpdate": shows the interrupted session's LOGON time and the estimated
// end (the last backup plus half the backup interval); "&Ok" logs the session
// off at that estimate, closing the dialog otherwise writes nothing.
class RecoveryDialogProc final : public platform::DialogBehaviour {
public:
    explicit RecoveryDialogProc(Meter& meter) : meter_(meter) {}
    void onInit(platform::DialogWindow& dialog) override;
    void onCommand(platform::DialogWindow& dialog, int id, int notify) override;
    void onDestroy(platform::DialogWindow& dialog) override;

    platform::CalendarTime estimatedEnd() const { return estimatedEnd_; }
    bool loggedOff() const { return loggedOff_; }

private:
    Meter& meter_;
    platform::CalendarTime estimatedEnd_ = 0;
    bool loggedOff_ = false;
};

}  // namespace meter
