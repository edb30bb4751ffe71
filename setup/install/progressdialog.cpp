/*
 * Runs the progress window, whose Cancel button doubles as the cancel flag: enabled means go on,
 * disabled means the user said yes. Showing the window resets the flag, a confirmed command sets
 * it, and PumpAndCheckCancel lets the running work learn of it.
 */
#include "setup/install/progressdialog.h"

#include "setup/resources/progressdialog.h"
#include "setup/resources/progressdialogids.h"
#include "setup/resources/stringtable.h"
#include "setup/session/metermessages.h"

namespace setup {

using namespace resources;

const platform::DialogTemplate& ProgressDialogTemplate() {
    return ProgressDialog();
}

void ProgressDialogBehaviour::onInit(platform::DialogWindow& dialog) {
    CenterDialog(session_, dialog, false);
}

void ProgressDialogBehaviour::onShow(platform::DialogWindow& dialog) {
    // Enabling the button also clears a cancellation left from an earlier showing.
    dialog.setEnabled(kProgressCancel, true);
    dialog.setText(kProgressPhase, "");
    dialog.setText(kProgressItem, "");
    SendMeterMessage(dialog, kProgressMeter, MeterSetCompleted, 0);
    SendMeterMessage(dialog, kProgressMeter, MeterSetTotal, 0);
}

void ProgressDialogBehaviour::onCommand(platform::DialogWindow& dialog, int id, int) {
    // Once the button is greyed a further command is dropped, so the question is not asked again.
    if ((id != kProgressCancel && id != kProgressOkCommand) || !dialog.isEnabled(kProgressCancel)) {
        return;
    }
    const int answer = ShowSetupMessage(session_, &dialog, kConfirmCancel,
                                        platform::MB_YESNO | platform::MB_ICONQUESTION);
    if (answer == platform::IDYES) {
        dialog.setEnabled(kProgressCancel, false);
    }
}

bool CancelConfirmed(const platform::DialogWindow& progress) {
    return !progress.isEnabled(kProgressCancel);
}

bool PumpAndCheckCancel(SetupSession& session, const platform::DialogWindow& progress) {
    // A waiting click reaches onCommand during this call, so reading the flag first would miss it.
    session.services.dialogs.pumpMessages();
    return CancelConfirmed(progress);
}

}  // namespace setup
