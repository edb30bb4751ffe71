#include "meter/panel/readonlydialog.h"

#include "meter/panel/panelservices.h"
#include "meter/resources/aboutdialogids.h"
#include "meter/resources/dialogstatusids.h"

namespace meter {

namespace {
// Both boxes give their Help button the same command.
constexpr int kHelpCommand = resources::statusids::kHelp;
static_assert(kHelpCommand == resources::aboutids::kHelp);
}  // namespace

void ReadOnlyDialogBehaviour::onCommand(platform::DialogWindow& dialog, int id, int) {
    if (id == platform::IDOK) {
        onClose(dialog);
    } else if (id == kHelpCommand) {
        ShowHelpContents(meter_);
    }
}

void ReadOnlyDialogBehaviour::onClose(platform::DialogWindow& dialog) {
    Finish();
    dialog.end(0);
}

void ReadOnlyDialogBehaviour::onDestroy(platform::DialogWindow&) {
    Finish();
}

void ReadOnlyDialogBehaviour::SuspendStayOnTop(platform::DialogWindow& dialog) {
    suspension_.Begin(meter_);
    dialog.setFocus(platform::IDOK);
}

// Closes the help whether or not it was opened, then gives Stay On Top back.
void ReadOnlyDialogBehaviour::Finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    CloseHelp(meter_);
    suspension_.End(meter_);
}

}  // namespace meter
