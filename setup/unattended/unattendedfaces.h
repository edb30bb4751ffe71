#pragma once

#include <memory>
#include <string>

#include "platform/dialog.h"
#include "platform/messagebox.h"

namespace setup {

// The dialogs of an unattended run, without windows: the destination prompt
// takes the destination given on the command line the first time and is
// cancelled when it comes back (after a message that refused it); a disk
// prompt is cancelled; a version conflict keeps the existing file. Every other
// dialog is closed as the user would close it.
class UnattendedDialogHost final : public platform::DialogHost {
public:
    explicit UnattendedDialogHost(std::string destination) : destination_(std::move(destination)) {}

    int runModal(const platform::DialogTemplate& dialogTemplate,
                 platform::DialogBehaviour& behaviour) override;
    std::unique_ptr<platform::DialogWindow> createModeless(
        const platform::DialogTemplate& dialogTemplate, platform::DialogBehaviour& behaviour,
        bool visible) override;

    // A question had no answer the command line gave (the run then failed).
    bool unanswered() const { return unanswered_; }

private:
    std::string destination_;
    int destinationPrompts_ = 0;
    bool unanswered_ = false;
};

// Message boxes of an unattended run: each text goes to standard error as
// "setup: <text>"; a question is answered as the safe choice (No to cancelling,
// Abort to a failure), and whether the run ended well is read from the boxes.
class UnattendedMessageBoxes final : public platform::MessageBoxes {
public:
    int show(bool owned, std::string_view text, std::string_view caption, unsigned style) override;
    int showOwnedBy(platform::DialogWindow& owner, std::string_view text, std::string_view caption,
                    unsigned style) override;
    void beep() override {}

    const std::string& lastText() const { return last_; }

private:
    std::string last_;
};

}  // namespace setup
