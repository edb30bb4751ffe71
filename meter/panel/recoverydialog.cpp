/*
 * Asks modally about an interrupted session and logs it off only when the user presses Ok. The
 * dialog listens to the meter from onInit to onDestroy, so that sessionEnding can end it
 * unanswered. The answer travels in loggedOff_, not in the modal result.
 */
#include "meter/panel/recoverydialog.h"

#include <string>

#include "meter/engine/metermodel.h"
#include "meter/engine/recovery.h"
#include "meter/engine/sessionlog.h"
#include "meter/resources/dialogupdate.h"
#include "meter/resources/dialogupdateids.h"
#include "platform/dialog.h"

namespace meter {

using namespace resources::dialogupdate;

namespace {

class RecoveryDialogProc final : public platform::DialogBehaviour, public MeterListener {
public:
    RecoveryDialogProc(MeterModel& meter, const InterruptedSession& session)
        : meter_(meter), session_(session) {}

    void onInit(platform::DialogWindow& dialog) override {
        dialog_ = &dialog;
        meter_.addListener(*this);
        dialog.setText(kLogOnControl, session_.logOn ? FormatDateText(*session_.logOn) + "\n"
                                                     : std::string("Invalid Log ON!"));
        // With an estimate of 0 the control's text is left as it is.
        if (session_.estimatedEnd != 0) {
            dialog.setText(kEstimatedEndControl, FormatDateText(session_.estimatedEnd) + "\n");
        }
        dialog.setText(kBackupIntervalControl,
                       std::to_string(session_.backupMinutes) + " minute(s)");
        dialog.centerOnDesktop();
    }

    void onCommand(platform::DialogWindow& dialog, int id, int) override {
        if (id != kOk) {
            return;  // Escape and the rest do nothing: only "&Ok" or Close end it
        }
        LogSessionEvent(meter_, session_.estimatedEnd, false);
        loggedOff_ = true;
        dialog.close();
    }

    void onDestroy(platform::DialogWindow&) override {
        // The behaviour lives on the stack of RunRecoveryDialog, so the meter must drop its
        // reference before that function returns.
        meter_.removeListener(*this);
        dialog_ = nullptr;
    }

    // Ends the dialog without logging, so loggedOff_ stays false. dialog_ is set here because the
    // listener is registered only while the dialog is open.
    void sessionEnding() override { dialog_->end(0); }

    bool loggedOff() const { return loggedOff_; }

private:
    MeterModel& meter_;
    // Held by reference, so the caller's session must outlive the modal run.
    const InterruptedSession& session_;
    platform::DialogWindow* dialog_ = nullptr;  // while open
    bool loggedOff_ = false;
};

}  // namespace

bool RunRecoveryDialog(MeterModel& meter, const InterruptedSession& session) {
    RecoveryDialogProc behaviour(meter, session);
    meter.services().dialogs.runModal(resources::DialogUpdate(), behaviour);
    return behaviour.loggedOff();
}

}  // namespace meter
