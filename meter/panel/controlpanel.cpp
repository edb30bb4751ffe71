/*
 * Stores the panel's dialogs in the meter's callback members. Three are wrapped in lambdas that
 * drop the dialog's int result; the recovery dialog is assigned directly.
 */
#include "meter/panel/controlpanel.h"

#include "meter/engine/meter.h"
#include "meter/panel/aboutdialog.h"
#include "meter/panel/dialogmain.h"
#include "meter/panel/dialogstatus.h"
#include "meter/panel/recoverydialog.h"

namespace meter {

void InstallControlPanel(Meter& meter) {
    meter.runMainDisplay = [](MeterModel& m) { RunDialogMain(m); };
    meter.runAbout = [](MeterModel& m) { RunAboutDialog(m); };
    meter.runStatus = [](MeterModel& m) { RunDialogStatus(m); };
    meter.runRecovery = RunRecoveryDialog;
}

}  // namespace meter
