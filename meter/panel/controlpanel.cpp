/*
 * Puts the panel's dialogs into the engine's four hooks; the lambdas discard the int result that
 * the main display, About and Status functions return.
 */
#include "meter/panel/controlpanel.h"

#include "meter/engine/meter.h"
#include "meter/panel/aboutdialog.h"
#include "meter/panel/dialogmain.h"
#include "meter/panel/dialogstatus.h"
#include "meter/panel/recoverydialog.h"

namespace meter {

void InstallControlPanel(Meter& meter) {
    meter.runMainDisplay = [](Meter& m) { RunDialogMain(m); };
    meter.runAbout = [](Meter& m) { RunAboutDialog(m); };
    meter.runStatus = [](Meter& m) { RunDialogStatus(m); };
    meter.runRecovery = RunRecoveryDialog;
}

}  // namespace meter
