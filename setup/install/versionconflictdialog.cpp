/*
 * Shows two versions of a file side by side and hands back the user's choice as the id of the
 * button that ended the dialog, which InstallOneFile compares. Opening fills both lists;
 * afterwards list notifications keep them aligned and button commands end the dialog.
 */
#include "setup/install/versionconflictdialog.h"

#include "setup/install/installonefile.h"
#include "setup/install/versionlist.h"
#include "setup/resources/stringtable.h"
#include "setup/resources/versionconflictdialog.h"
#include "setup/resources/versionconflictdialogids.h"

namespace setup {

using namespace resources;

const platform::DialogTemplate& VersionConflictDialogTemplate() {
    return VersionConflictDialog();
}

void VersionConflictDialogBehaviour::onInit(platform::DialogWindow& dialog) {
    CenterDialog(session_, dialog, true);
    dialog.setText(kConflictReason, SetupString(ConflictReasonMessage(conflict_.InstallResult)));
    // Without a version library the lists stay empty, but the question can still be answered.
    if (session_.versionLibrary) {
        FillVersionList(*session_.versionLibrary, conflict_.ExistingPath, dialog, kExistingList);
        FillVersionList(*session_.versionLibrary, conflict_.NewCopyPath, dialog, kNewList);
    }
}

void VersionConflictDialogBehaviour::onCommand(platform::DialogWindow& dialog, int id, int notify) {
    if (id == kExistingList || id == kNewList) {
        if (notify == platform::NotifySelChange || notify == platform::NotifyScroll) {
            bringIntoStep(dialog, id);
        }
        return;
    }
    if (id == kInstallNewButton || id == kKeepExistingButton) {
        dialog.end(id);
    } else if (id == kAbortSetupButton) {
        const int answer = ShowSetupMessage(session_, &dialog, kConfirmCancel,
                                            platform::MB_YESNO | platform::MB_ICONQUESTION);
        // Only a clear No keeps the dialog open; if the box returns anything else, setup is
        // aborted.
        if (answer != platform::IDNO) {
            dialog.end(kAbortSetupButton);
        }
    }
}

// Both lists hold the same rows in the same order, so the other list shows the
// line this one shows.
void VersionConflictDialogBehaviour::bringIntoStep(platform::DialogWindow& dialog, int from) {
    const int other = from == kExistingList ? kNewList : kExistingList;
    const int selected = dialog.selection(from);
    // Only a difference is written: should the change raise a notification from the other list,
    // the call it causes finds both equal and goes no further.
    if (dialog.selection(other) != selected) {
        dialog.setSelection(other, selected);
    }
    const int top = dialog.topIndex(from);
    if (dialog.topIndex(other) != top) {
        dialog.setTopIndex(other, top);
    }
}

}  // namespace setup
