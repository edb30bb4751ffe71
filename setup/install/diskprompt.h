#pragma once

#include <string>

#include "platform/dialog.h"
#include "setup/session/setupsession.h"

namespace setup {

const platform::DialogTemplate& DiskPromptDialogTemplate();

// The disk prompt: names the disk and takes the path to read from, which becomes
// SourceRoot on OK. Cancel (or Escape) asks first; No keeps the prompt open.
class DiskPromptBehaviour final : public platform::DialogBehaviour {
public:
    DiskPromptBehaviour(SetupSession& session, std::string diskDescription)
        : session_(session), description_(std::move(diskDescription)) {}

    void onInit(platform::DialogWindow& dialog) override;
    void onCommand(platform::DialogWindow& dialog, int id, int notify) override;
    void onClose(platform::DialogWindow& dialog) override;

private:
    void askToCancel(platform::DialogWindow& dialog);

    SetupSession& session_;
    std::string description_;
};

}  // namespace setup
