#pragma once

#include "meter/panel/stayontopsuspension.h"
#include "platform/dialog.h"

namespace meter {

class MeterModel;

// What the Status and About boxes share: OK and Close end them, Help opens the
// help at its contents, any other command does nothing; Stay On Top is
// suspended while they are open, and the help closes with them.
class ReadOnlyDialogBehaviour : public platform::DialogBehaviour {
public:
    explicit ReadOnlyDialogBehaviour(MeterModel& meter) : meter_(meter) {}

    void onCommand(platform::DialogWindow& dialog, int id, int notify) override;
    void onClose(platform::DialogWindow& dialog) override;
    // Also when the run ended from outside (the meter closing meanwhile).
    void onDestroy(platform::DialogWindow& dialog) override;

protected:
    // Takes the main window off the top and gives this dialog the focus.
    void SuspendStayOnTop(platform::DialogWindow& dialog);
    MeterModel& meter() { return meter_; }

private:
    void Finish();

    MeterModel& meter_;
    StayOnTopSuspension suspension_;
    bool finished_ = false;
};

}  // namespace meter
