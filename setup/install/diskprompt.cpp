/*
 * Lets the user correct the source path while a copy waits: onInit fills the field from
 * SourceRoot, events from the field switch OK on or off, and OK replaces SourceRoot only after the
 * path has passed both checks. The copy loop then tries the same file again, and later files are
 * read from the new root too. Cancel and close share one confirmation.
 */
#include "setup/install/diskprompt.h"

#include "setup/resources/diskpromptdialog.h"
#include "setup/resources/diskpromptdialogids.h"
#include "setup/resources/stringtable.h"
#include "setup/session/setuppaths.h"

namespace setup {

using namespace resources;

const platform::DialogTemplate& DiskPromptDialogTemplate() {
    return DiskPromptDialog();
}

void DiskPromptBehaviour::onInit(platform::DialogWindow& dialog) {
    CenterDialog(session_, dialog, true);
    dialog.setText(kDiskPromptLabel, description_);
    dialog.setTextLimit(kDiskPromptPath, kPathFieldLimit);
    dialog.setText(kDiskPromptPath, session_.SourceRoot);
    dialog.setEnabled(kDiskPromptOk, !dialog.text(kDiskPromptPath).empty());
}

void DiskPromptBehaviour::onCommand(platform::DialogWindow& dialog, int id, int) {
    if (id == kDiskPromptPath) {
        dialog.setEnabled(kDiskPromptOk, !dialog.text(kDiskPromptPath).empty());
    } else if (id == kDiskPromptOk) {
        const std::string typed = dialog.text(kDiskPromptPath);
        const auto path = QualifyUserPath(typed, session_.homeDirectory);
        if (!path) {
            // Without a usable path the prompt stays open and SourceRoot keeps its old value.
            return;
        }
        if (path->size() >= kMaxPathLength - 100) {
            ShowSetupMessage(session_, &dialog, kPathTooLong,
                             platform::MB_OK | platform::MB_ICONASTERISK, {typed});
            return;
        }
        session_.SourceRoot = JoinPath(*path, "");
        dialog.end(platform::IDOK);
    } else if (id == kDiskPromptCancel) {
        askToCancel(dialog);
    }
}

void DiskPromptBehaviour::onClose(platform::DialogWindow& dialog) {
    askToCancel(dialog);
}

void DiskPromptBehaviour::askToCancel(platform::DialogWindow& dialog) {
    const int answer = ShowSetupMessage(session_, &dialog, kConfirmCancel,
                                        platform::MB_YESNO | platform::MB_ICONQUESTION);
    // Any answer but No ends the prompt, not just Yes; the copy loop takes IDCANCEL as a failed
    // file and stops.
    if (answer != platform::IDNO) {
        dialog.end(platform::IDCANCEL);
    }
}

}  // namespace setup
