/*
 * Drives the start-up dialogs through the platform's callbacks, each behaviour working on the
 * shared session. The destination dialog is filled once in onInit; afterwards onCommand re-tests
 * the field on edits and, on OK, qualifies and measures the path before DestDir is written.
 */
#include "setup/driver/startdialogs.h"

#include "setup/resources/destdirdialogids.h"
#include "setup/resources/stringtable.h"
#include "setup/session/setuppaths.h"

namespace setup {

using namespace resources;

void InitializingDialogBehaviour::onInit(platform::DialogWindow& dialog) {
    CenterDialog(session_, dialog, false);
}

void DestDirDialogBehaviour::onInit(platform::DialogWindow& dialog) {
    CenterDialog(session_, dialog, false);
    dialog.setTextLimit(kDestDirEdit, kPathFieldLimit);
    dialog.setText(kDestDirEdit, session_.inf.GetDefDir());
    dialog.setEnabled(kDestDirOk, !dialog.text(kDestDirEdit).empty());
}

void DestDirDialogBehaviour::onCommand(platform::DialogWindow& dialog, int id, int) {
    if (id == kDestDirEdit) {
        dialog.setEnabled(kDestDirOk, !dialog.text(kDestDirEdit).empty());
    } else if (id == kDestDirOk) {
        const std::string typed = dialog.text(kDestDirEdit);
        const auto path = QualifyUserPath(typed, session_.homeDirectory);
        if (!path) {
            session_.services.boxes.beep();
            return;
        }
        // The qualified path is measured, since that is what DestDir stores, while the message
        // quotes the text as typed. A refusal leaves the dialog open and DestDir unchanged.
        if (path->size() > kMaxDestDirLength) {
            ShowSetupMessage(session_, &dialog, kPathTooLong,
                             platform::MB_OK | platform::MB_ICONASTERISK, {typed});
            return;
        }
        session_.DestDir = *path;
        dialog.end(platform::IDOK);
    } else if (id == kDestDirCancel) {
        dialog.end(platform::IDCANCEL);
    }
}

}  // namespace setup
