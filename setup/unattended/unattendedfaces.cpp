/*
 * Stands in for the user: dialogs are answered by template name and message boxes by their button
 * set, so the install never waits for input. runModal drives a HeadlessDialog from onInit through
 * an answer to onDestroy before it returns; createModeless hands the dialog to its caller. What
 * could not be answered is recorded in unanswered_ and reported.
 */
#include "setup/unattended/unattendedfaces.h"

#include <cstdio>

#include "platform/diagnostics.h"
#include "setup/resources/destdirdialogids.h"
#include "setup/resources/diskpromptdialogids.h"
#include "setup/resources/versionconflictdialogids.h"
#include "setup/unattended/headlessdialog.h"

namespace setup {

using namespace resources;

int UnattendedDialogHost::runModal(const platform::DialogTemplate& dialogTemplate,
                                   platform::DialogBehaviour& behaviour) {
    HeadlessDialog dialog(dialogTemplate, behaviour, false);
    behaviour.onInit(dialog);
    const std::string name = dialogTemplate.name;
    // The behaviour may already have ended the dialog in onInit; then no answer is given and its
    // result stands.
    if (!dialog.ended()) {
        // The counter moves only when the name matches. A second destination prompt falls through
        // to the last branch, which marks the run unanswered and lets Escape cancel it.
        if (name == "DestDirDialog" && destinationPrompts_++ == 0) {
            // The text must be in place before OK is clicked, since the click runs the behaviour's
            // handler at once.
            dialog.type(kDestDirEdit, destination_);
            dialog.click(kDestDirOk);
        } else if (name == "VersionConflictDialog") {
            platform::ReportFailure("a newer or different file is installed: kept it");
            dialog.click(kKeepExistingButton);
        } else if (name == "DiskPromptDialog") {
            unanswered_ = true;
            platform::ReportFailure("the disk \"" + dialog.text(kDiskPromptLabel) +
                                    "\" is asked for (reading from " +
                                    dialog.text(kDiskPromptPath) +
                                    "): no one is there to insert it, so the install stops");
        } else {
            unanswered_ = true;
            platform::ReportFailure("the dialog " + name + " has no answer in an unattended run");
        }
    }
    if (!dialog.ended()) {
        dialog.pressEscape();
    }
    if (!dialog.ended()) {
        // Escape may send no command, or the behaviour may not end the dialog on it; this makes
        // sure the modal call finishes with a result.
        dialog.end(platform::IDCANCEL);
    }
    behaviour.onDestroy(dialog);
    return dialog.result();
}

std::unique_ptr<platform::DialogWindow> UnattendedDialogHost::createModeless(
    const platform::DialogTemplate& dialogTemplate, platform::DialogBehaviour& behaviour,
    bool visible) {
    // The modeless flag makes the dialog run onDestroy from its destructor, so it is not called
    // here, and `behaviour` must outlive the returned window.
    auto dialog = std::make_unique<HeadlessDialog>(dialogTemplate, behaviour, true);
    behaviour.onInit(*dialog);
    if (visible) {
        dialog->show();
    }
    return dialog;
}

int UnattendedMessageBoxes::show(bool, std::string_view text, std::string_view, unsigned style) {
    last_ = std::string(text);
    // The view need not end in a null character, so its length is passed along with it.
    std::fprintf(stderr, "setup: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    // The low four bits select the button set; icon and other flags above them are masked out.
    switch (style & 0x0f) {
        case platform::MB_YESNO:
        case platform::MB_YESNOCANCEL:
            return platform::IDNO;
        case platform::MB_ABORTRETRYIGNORE:
            return platform::IDABORT;
        case platform::MB_OKCANCEL:
        case platform::MB_RETRYCANCEL:
            return platform::IDCANCEL_BOX;
        default:
            return platform::IDOK_BOX;
    }
}

int UnattendedMessageBoxes::showOwnedBy(platform::DialogWindow&, std::string_view text,
                                        std::string_view caption, unsigned style) {
    return show(true, text, caption, style);
}

}  // namespace setup
