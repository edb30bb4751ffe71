// What the windowless dialog does beyond the dialog faces' shared suite, which
// drives it with a clipboard and as a modal dialog: a dialog without clipboard,
// and the end of a modeless one.
#include "platform/windowlessdialog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/dialogtemplates.h"
#include "tests/support/probebehaviour.h"

using namespace platform;
using testsupport::ButtonsOnly;
using testsupport::kEdit;
using testsupport::kOk;
using testsupport::ProbeBehaviour;

namespace {

TEST(WindowlessDialog, WithoutAClipboardOnlyClearEditsTheText) {
    ProbeBehaviour behaviour;
    WindowlessDialog dialog(ButtonsOnly({kEdit, kOk}), behaviour, nullptr);
    dialog.setText(kEdit.id, "C:\\TICK");
    dialog.setEditSelection(kEdit.id, 0, 3);
    for (EditCommand command : {EditCommand::Copy, EditCommand::Cut, EditCommand::Paste}) {
        dialog.editCommand(kEdit.id, command);
        EXPECT_EQ(dialog.text(kEdit.id), "C:\\TICK") << static_cast<int>(command);
    }
    EXPECT_FALSE(dialog.clipboardHasText());
    EXPECT_FALSE(dialog.editModified(kEdit.id));
    EXPECT_TRUE(behaviour.commands.empty());

    dialog.editCommand(kEdit.id, EditCommand::Clear);
    EXPECT_EQ(dialog.text(kEdit.id), "TICK");
    EXPECT_TRUE(dialog.editModified(kEdit.id));
    EXPECT_EQ(behaviour.commands, (std::vector<std::pair<int, int>>{{kEdit.id, NotifyEditChange}}));
}

// A face with a member the behaviour may reach ends the modeless dialog from its
// own destructor, as the recording dialog does for its clipboard.
class FaceWithMember final : public WindowlessDialog {
public:
    FaceWithMember(const DialogTemplate& t, DialogBehaviour& b, std::vector<std::string>& events)
        : WindowlessDialog(t, b, nullptr), events_(events) {}
    ~FaceWithMember() override {
        destroyModeless();
        events_.push_back("face gone");
    }

private:
    std::vector<std::string>& events_;
};

TEST(WindowlessDialog, AModelessDialogRunsOnDestroyAndThenGoneOnceWhenItGoes) {
    std::vector<std::string> events;
    ProbeBehaviour behaviour;
    behaviour.onDestroyHook = [&] { events.push_back("onDestroy"); };
    {
        WindowlessDialog dialog(ButtonsOnly({kOk}), behaviour, nullptr);
        dialog.makeModeless([&] { events.push_back("gone"); });
        EXPECT_FALSE(dialog.pressEscape()) << "a modeless dialog has no dialog keys";
    }
    EXPECT_EQ(events, (std::vector<std::string>{"onDestroy", "gone"}));

    events.clear();
    {
        FaceWithMember dialog(ButtonsOnly({kOk}), behaviour, events);
        dialog.makeModeless([&] { events.push_back("gone"); });
    }
    EXPECT_EQ(events, (std::vector<std::string>{"onDestroy", "gone", "face gone"}));

    events.clear();
    { WindowlessDialog modal(ButtonsOnly({kOk}), behaviour, nullptr); }
    EXPECT_TRUE(events.empty()) << "a modal dialog's host runs onDestroy";
}

}  // namespace
