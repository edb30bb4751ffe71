#pragma once

#include "platform/dialog.h"
#include "setup/install/installoutcomes.h"
#include "setup/session/setupsession.h"

namespace setup {

// The version conflict dialog's template.
const platform::DialogTemplate& VersionConflictDialogTemplate();

// The version conflict dialog: the reason, both files' version information in
// two lists kept on the same line (selection and top line, also while scrolling),
// and the three ways out: install the new file (6), keep the existing one (7),
// abort (3, after the question). Escape and Close do nothing.
class VersionConflictDialogBehaviour final : public platform::DialogBehaviour {
public:
    VersionConflictDialogBehaviour(SetupSession& session, const VersionConflict& conflict)
        : session_(session), conflict_(conflict) {}

    void onInit(platform::DialogWindow& dialog) override;
    void onCommand(platform::DialogWindow& dialog, int id, int notify) override;
    void onClose(platform::DialogWindow&) override {}

private:
    void bringIntoStep(platform::DialogWindow& dialog, int from);

    SetupSession& session_;
    const VersionConflict& conflict_;
};

}  // namespace setup
