// The answers of an unattended run on windowless dialogs, and its message boxes.
#include "setup/unattended/unattendedfaces.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/messagebox.h"
#include "setup/resources/destdirdialog.h"
#include "setup/resources/destdirdialogids.h"
#include "setup/unattended/headlessdialog.h"

namespace {

using namespace setup::resources;

// A behaviour that records the commands it gets and does what the test says:
// ends on OK and Cancel by default, as the installer's prompts do.
class ScriptedBehaviour final : public platform::DialogBehaviour {
public:
    // Called from onInit, so a test can set limits or disable controls before the host answers the
    // dialog.
    std::function<void(platform::DialogWindow&)> init = [](platform::DialogWindow&) {};
    std::vector<int> commands;
    std::string okText;  // the edit's text when OK came
    // A count and not a flag, so that a second onDestroy would show as well as a missing one.
    int destroyed = 0;

    void onInit(platform::DialogWindow& dialog) override { init(dialog); }
    void onCommand(platform::DialogWindow& dialog, int id, int) override {
        commands.push_back(id);
        if (id == kDestDirOk) {
            okText = dialog.text(kDestDirEdit);
        }
        // Other ids, such as the edit's own notification, are recorded without ending the dialog.
        if (id == platform::IDOK || id == platform::IDCANCEL) {
            dialog.end(id);
        }
    }
    void onDestroy(platform::DialogWindow&) override { ++destroyed; }
};

// The host's one answer is used up by the first prompt; the same prompt again gets Cancel and
// marks the host as unanswered.
TEST(UnattendedDialogHost, TheDestinationIsGivenOnceAndAPromptThatComesBackIsCancelled) {
    setup::UnattendedDialogHost host("/opt/tick");
    ScriptedBehaviour first;
    // The edit's limit cuts what is typed, as it would cut the user's typing.
    first.init = [](platform::DialogWindow& d) { d.setTextLimit(kDestDirEdit, 6); };
    EXPECT_EQ(host.runModal(DestDirDialog(), first), platform::IDOK);
    // The edit's command comes before OK's, so the text was in place when OK was handled.
    EXPECT_EQ(first.commands, (std::vector<int>{kDestDirEdit, kDestDirOk}));
    // The limit of 6 set in init keeps the first six of the nine characters of "/opt/tick".
    EXPECT_EQ(first.okText, "/opt/t");
    EXPECT_EQ(first.destroyed, 1);
    EXPECT_FALSE(host.unanswered());

    ScriptedBehaviour again;
    EXPECT_EQ(host.runModal(DestDirDialog(), again), platform::IDCANCEL);
    EXPECT_EQ(again.commands, std::vector<int>{platform::IDCANCEL});
    EXPECT_TRUE(host.unanswered());
}

// The template keeps the destination prompt's controls and differs in its name alone, which is
// enough for the host to have no answer for it.
TEST(UnattendedDialogHost, ADialogWithoutAnswerEndsCancelledEvenWhenItsCancelIsDisabled) {
    setup::UnattendedDialogHost host("/opt/tick");
    platform::DialogTemplate other = DestDirDialog();
    other.name = "SomeOtherDialog";
    ScriptedBehaviour behaviour;
    behaviour.init = [](platform::DialogWindow& d) { d.setEnabled(kDestDirCancel, false); };
    // The behaviour got no command and so never called end(): this IDCANCEL is the host's own
    // doing, and onDestroy still comes once.
    EXPECT_EQ(host.runModal(other, behaviour), platform::IDCANCEL);
    EXPECT_TRUE(behaviour.commands.empty()) << "a disabled Cancel takes no Escape";
    EXPECT_EQ(behaviour.destroyed, 1);
    EXPECT_TRUE(host.unanswered());
}

// The caller owns the dialog: onDestroy comes with reset() and not before. As nobody waits for an
// answer, the host does not count it as unanswered.
TEST(UnattendedDialogHost, AModelessDialogLivesUntilItsObjectGoes) {
    setup::UnattendedDialogHost host("/opt/tick");
    ScriptedBehaviour behaviour;
    auto dialog = host.createModeless(DestDirDialog(), behaviour, true);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isShown());
    dialog->setText(kDestDirEdit, "progress");
    EXPECT_EQ(dialog->text(kDestDirEdit), "progress");
    EXPECT_EQ(behaviour.destroyed, 0);
    dialog.reset();
    EXPECT_EQ(behaviour.destroyed, 1);
    EXPECT_FALSE(host.unanswered());
}

// Drives the dialog directly; each action's return value tells whether it was taken. Refused ones
// send no command, while Escape reaches the behaviour as IDCANCEL and ends the dialog.
TEST(HeadlessDialog, UserActionsReachOnlyUsableControls) {
    ScriptedBehaviour behaviour;
    setup::HeadlessDialog dialog(DestDirDialog(), behaviour, false);
    dialog.setEnabled(kDestDirOk, false);
    EXPECT_FALSE(dialog.click(kDestDirOk));
    dialog.setVisible(kDestDirEdit, false);
    EXPECT_FALSE(dialog.type(kDestDirEdit, "x"));
    EXPECT_FALSE(dialog.click(999));
    EXPECT_TRUE(behaviour.commands.empty());
    EXPECT_TRUE(dialog.pressEscape());
    EXPECT_TRUE(dialog.ended());
    EXPECT_EQ(dialog.result(), platform::IDCANCEL);
    EXPECT_FALSE(dialog.click(kDestDirCancel)) << "an ended dialog takes nothing";
}

// A lone OK is answered with OK, otherwise the refusing button is taken: No is preferred to Cancel
// where both exist, and MB_DEFBUTTON2, which makes Retry the default, does not move the answer
// away from Abort.
TEST(UnattendedMessageBoxes, QuestionsGetTheSafeAnswer) {
    const struct {
        unsigned style;
        int answer;
    } cases[] = {
        {platform::MB_OK | platform::MB_ICONHAND, platform::IDOK_BOX},
        {platform::MB_OKCANCEL, platform::IDCANCEL_BOX},
        {platform::MB_RETRYCANCEL, platform::IDCANCEL_BOX},
        {platform::MB_YESNO | platform::MB_ICONQUESTION, platform::IDNO},
        {platform::MB_YESNOCANCEL, platform::IDNO},
        {platform::MB_ABORTRETRYIGNORE | platform::MB_DEFBUTTON2, platform::IDABORT},
    };
    setup::UnattendedMessageBoxes boxes;
    // Stderr is captured anew for each style, so every box must print its text exactly once.
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(boxes.show(false, "Cancel the installation?", "Setup", c.style), c.answer)
            << c.style;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "setup: Cancel the installation?\n");
    }
    EXPECT_EQ(boxes.lastText(), "Cancel the installation?");
}

}  // namespace
