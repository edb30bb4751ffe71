#pragma once

#include "platform/clock.h"
#include "platform/dialog.h"

namespace meter {

class Meter;

// The start-up check for a session the last run left logged on: reads Backup,
// shows "DialogUpdate" when LastLogON/BackupTime holds a time, and then clears
// LastLogON/Time.
void CheckInterruptedSession(Meter& meter);

// "DialogUpdate": shows the interrupted session's LOGON time and the estimated
// end (the last backup plus half the backup interval); "&Ok" logs the session
// off at that estimate, closing the dialog otherwise writes nothing.
class RecoveryDialogProc final : public platform::DialogBehaviour {
public:
    explicit RecoveryDialogProc(Meter& meter) : meter_(meter) {}
    void onInit(platform::DialogWindow& dialog) override;
    void onCommand(platform::DialogWindow& dialog, int id, int notify) override;

    platform::CalendarTime estimatedEnd() const { return estimatedEnd_; }

private:
    Meter& meter_;
    platform::CalendarTime estimatedEnd_ = 0;
};

}  // namespace meter
