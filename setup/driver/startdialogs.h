#pragma once

#include "platform/dialog.h"
#include "setup/session/setupsession.h"

namespace setup {

// Dialog 1: placed when it is initialised; it handles nothing else.
class InitializingDialogBehaviour final : public platform::DialogBehaviour {
public:
    explicit InitializingDialogBehaviour(SetupSession& session) : session_(session) {}
    void onInit(platform::DialogWindow& dialog) override;
    void onCommand(platform::DialogWindow&, int, int) override {}
    void onClose(platform::DialogWindow&) override {}

private:
    SetupSession& session_;
};

// Dialog 2: the destination prompt. It shows DefDir; OK (greyed while the field
// is empty) turns the text into a full path, keeping its case, and stores it in
// DestDir; Cancel ends it with 2.
class DestDirDialogBehaviour final : public platform::DialogBehaviour {
public:
    explicit DestDirDialogBehaviour(SetupSession& session) : session_(session) {}
    void onInit(platform::DialogWindow& dialog) override;
    void onCommand(platform::DialogWindow& dialog, int id, int notify) override;
    void onClose(platform::DialogWindow& dialog) override { dialog.end(platform::IDCANCEL); }

private:
    SetupSession& session_;
};

}  // namespace setup
