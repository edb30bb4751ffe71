#pragma once

#include "platform/dialog.h"
#include "setup/session/setupsession.h"

namespace setup {

const platform::DialogTemplate& ProgressDialogTemplate();

// The modeless progress dialog: two lines, the meter, and Cancel. Cancel asks
// first; after Yes the button is greyed, which is the cancel flag both phases read.
class ProgressDialogBehaviour final : public platform::DialogBehaviour {
public:
    explicit ProgressDialogBehaviour(SetupSession& session) : session_(session) {}

    void onInit(platform::DialogWindow& dialog) override;
    void onShow(platform::DialogWindow& dialog) override;
    void onCommand(platform::DialogWindow& dialog, int id, int notify) override;
    void onClose(platform::DialogWindow&) override {}

private:
    SetupSession& session_;
};

// Whether the user has confirmed cancelling in the progress dialog.
bool CancelConfirmed(const platform::DialogWindow& progress);

// Removes and delivers every waiting message, then reads the cancel flag.
bool PumpAndCheckCancel(SetupSession& session, const platform::DialogWindow& progress);

}  // namespace setup
