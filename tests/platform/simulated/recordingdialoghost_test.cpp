/*
 * Checks the dialog host that runs dialogs without a screen. runModal calls the behaviour's init,
 * notes the controls in `atInit`, runs the script queued under the dialog's name, and notes them
 * again in `atEnd`. A dialog still open after that is asked to close, and is ended by force if it
 * refuses. Scripts play the user through RecordingDialog, while ProbeBehaviour logs the commands
 * that reach the program. Scripts therefore have to be queued before runModal, which returns only
 * when the dialog is over.
 */
#include "platform/simulated/recordingdialoghost.h"

#include <gtest/gtest.h>

#include "tests/support/probebehaviour.h"

using namespace platform;
using testsupport::ProbeBehaviour;

namespace {

using Commands = std::vector<std::pair<int, int>>;

// Sample dialog with one control for each case the tests need. StyleGroup on 103 starts the radio
// group that 109 belongs to, and StyleGroup on 119 ends it. Control 112 upper-cases its text, 130
// starts disabled, and 304 is a label that cannot be clicked.
DialogTemplate panel(const std::string& name = "DialogMain") {
    DialogTemplate t;
    t.name = name;
    t.caption = "Internet Tickwise";
    t.width = 213;
    t.height = 161;
    t.controls = {
        {103, ControlKind::Radio, "Present Session:", 0, 0, 60, 10, StyleGroup},
        {105, ControlKind::Edit, "00:00:00", 0, 0, 40, 12, StyleNone},
        {109, ControlKind::Radio, "Daily Session:", 0, 0, 60, 10, StyleNone},
        {119, ControlKind::CheckBox, "Seek IP Address", 0, 0, 60, 10, StyleGroup},
        {112, ControlKind::Edit, "", 0, 0, 60, 12, StyleUpperCase},
        {137, ControlKind::DropDownList, "", 0, 0, 60, 40, StyleNone},
        {115, ControlKind::ArrowPair, "", 0, 0, 20, 10, StyleNone},
        {170, ControlKind::Gauge, "", 0, 0, 100, 10, StyleNone},
        {130, ControlKind::PushButton, "&Test Modem", 0, 0, 40, 14, StyleDisabled},
        {304, ControlKind::Static, "Cumulative Time:", 0, 0, 40, 8, StyleNone},
        {1, ControlKind::DefPushButton, "M&inimize", 0, 0, 40, 14, StyleNone},
    };
    return t;
}

TEST(RecordingDialogHost, WithoutAScriptTheDialogIsClosedRightAfterInit) {
    RecordingDialogHost host;
    ProbeBehaviour behaviour;
    behaviour.init = [](DialogWindow& d) {
        d.setChecked(103, true);
        d.setText(105, "01:02:03");
        // Writing to an id that is not in the template is ignored and creates nothing, so
        // find(510) stays null.
        d.setText(510, "Not Active");  // no such control
        d.centerOnDesktop();
    };
    EXPECT_EQ(host.runModal(panel(), behaviour), 0);
    ASSERT_EQ(host.runs().size(), 1u);
    const auto& run = host.runs()[0];
    EXPECT_EQ(run.name, "DialogMain");
    EXPECT_TRUE(run.closedByHost);
    EXPECT_FALSE(run.refusedClose);
    EXPECT_TRUE(run.atInit.centred);
    EXPECT_EQ(run.atInit.text(105), "01:02:03");
    EXPECT_EQ(run.atInit.find(510), nullptr);
    EXPECT_TRUE(run.atInit.find(103)->checked);
    // The host goes through the behaviour's close handling, once, before the dialog is destroyed.
    EXPECT_EQ(behaviour.closeRequests, 1);
    EXPECT_EQ(behaviour.destroyed, 1);
}

TEST(RecordingDialogHost, ScriptsActLikeAUserAndTheBehaviourEndsTheRun) {
    RecordingDialogHost host;
    ProbeBehaviour behaviour;
    behaviour.init = [](DialogWindow& d) {
        d.setChecked(103, true);
        d.addItem(137, "Trumpet Winsock");
        d.addItem(137, "<None>");
        d.setSelection(137, 0);
    };
    behaviour.command = [](DialogWindow& d, int id, int) {
        if (id == IDOK) {
            d.end(7);
        }
    };
    // The script runs inside runModal, after init, so it starts with radio 103 checked and item 0
    // selected.
    host.queueScript("DialogMain", [](RecordingDialog& d) {
        EXPECT_TRUE(d.click(109));
        EXPECT_FALSE(d.isChecked(103)) << "radios of one group exclude each other";
        EXPECT_TRUE(d.click(119));
        EXPECT_TRUE(d.type(112, "c:\\kx"));
        EXPECT_EQ(d.text(112), "C:\\KX");
        // Items count from 0, so index 1 is "<None>", the second one added.
        EXPECT_TRUE(d.choose(137, 1));
        EXPECT_EQ(d.text(137), "<None>");
        EXPECT_TRUE(d.lineUp(115));
        EXPECT_TRUE(d.lineDown(115));
        // Refused actions return false and send no command, which is why 130, 999 and 304 are
        // absent from the list of commands below.
        EXPECT_FALSE(d.click(130)) << "disabled";
        EXPECT_FALSE(d.click(999)) << "missing";
        EXPECT_FALSE(d.click(304)) << "not a button";
        // Enter acts as a click on the default push button, control 1. The command handler takes
        // that as IDOK and ends the dialog with 7.
        EXPECT_TRUE(d.pressEnter());
        EXPECT_TRUE(d.ended());
        EXPECT_FALSE(d.click(109)) << "ended";
    });
    EXPECT_EQ(host.runModal(panel(), behaviour), 7);
    // Only the script's actions appear here. The setChecked and setSelection calls made in init
    // change the controls without sending a command.
    EXPECT_EQ(behaviour.commands, (Commands{{109, NotifyClicked},
                                            {119, NotifyClicked},
                                            {112, NotifyEditChange},
                                            {137, NotifySelChange},
                                            {115, NotifyLineUp},
                                            {115, NotifyLineDown},
                                            {1, NotifyClicked}}));
    const auto& run = host.runs().back();
    EXPECT_FALSE(run.closedByHost);
    EXPECT_EQ(run.result, 7);
    EXPECT_TRUE(run.atEnd.find(109)->checked);
    EXPECT_TRUE(run.atEnd.find(119)->checked);
    // `atInit` is a copy of its own: the check box ticked by the script shows in `atEnd` only.
    EXPECT_FALSE(run.atInit.find(119)->checked);
    // Running a script uses it up, so a second run of the same dialog would need another one
    // queued.
    EXPECT_EQ(host.pendingScripts("DialogMain"), 0u);
}

TEST(RecordingDialogHost, TheEngineWritesThroughItsHandleWhileTheScriptRuns) {
    RecordingDialogHost host;
    ProbeBehaviour behaviour;
    // Stands for a handle that a program keeps to its open dialog. init sets it and the destroy
    // hook clears it, so the clock below must test it before each write.
    DialogWindow* mainDialog = nullptr;
    behaviour.init = [&](DialogWindow& d) { mainDialog = &d; };
    behaviour.onDestroyHook = [&] { mainDialog = nullptr; };
    int seconds = 0;
    const auto advanceClock = [&](int by) {
        for (int i = 0; i < by; ++i) {
            ++seconds;
            if (mainDialog) {
                // The text is right only up to nine seconds, as one digit is appended to
                // "00:00:0"; the test stops at 4.
                mainDialog->setText(105, "00:00:0" + std::to_string(seconds));
                mainDialog->setProperty(170, "Value", seconds);
            }
        }
    };
    host.queueScript("DialogMain", [&](RecordingDialog& d) {
        advanceClock(3);
        EXPECT_EQ(d.text(105), "00:00:03");
    });
    host.runModal(panel(), behaviour);
    // `seconds` rises to 4, but the handle is null by now, so `atEnd` keeps "00:00:03".
    advanceClock(1);  // closed: the handle is gone
    const auto& run = host.runs().back();
    EXPECT_EQ(run.atInit.text(105), "00:00:00");
    EXPECT_EQ(run.atEnd.text(105), "00:00:03");
    // The property was set as "Value" and is found as "value", so names are stored in lower case.
    // The gauge has its "max" of 100 without anyone setting it.
    EXPECT_EQ(run.atEnd.find(170)->properties.at("value"), 3);
    EXPECT_EQ(run.atInit.find(170)->properties.at("max"), 100);
}

TEST(RecordingDialogHost, DialogsOpenedFromDialogsTakeTheirOwnScripts) {
    RecordingDialogHost host;
    ProbeBehaviour child;
    ProbeBehaviour parent;
    // The child dialog runs to its end inside the parent's command handler, so the parent's click
    // does not return until StatsDialog is closed.
    parent.command = [&](DialogWindow&, int id, int) {
        if (id == 1) {
            host.runModal(panel("StatsDialog"), child);
        }
    };
    host.queueScript("DialogMain", [](RecordingDialog& d) { d.click(1); });
    host.queueScript("StatsDialog", [&](RecordingDialog& d) {
        EXPECT_NE(host.openDialog("DialogMain"), nullptr) << "the parent is still open";
        d.end(4);
    });
    host.runModal(panel(), parent);
    // Runs are listed in the order the dialogs opened, the parent first, although the child
    // finished before it.
    EXPECT_EQ(host.names(), (std::vector<std::string>{"DialogMain", "StatsDialog"}));
    EXPECT_EQ(host.lastRun("StatsDialog")->result, 4);
    // openDialog finds a dialog only while it is running; after runModal has returned it gives
    // null.
    EXPECT_EQ(host.openDialog("DialogMain"), nullptr);
}

// With `endOnClose` false the behaviour ignores the close request. The host asks once, notes
// `refusedClose` and ends the dialog with 0; otherwise runModal would not return.
TEST(RecordingDialogHost, ADialogThatRefusesToCloseIsEndedSoTheTestGoesOn) {
    RecordingDialogHost host;
    ProbeBehaviour stubborn;
    stubborn.endOnClose = false;
    EXPECT_EQ(host.runModal(panel(), stubborn), 0);
    EXPECT_TRUE(host.runs().back().refusedClose);
    EXPECT_EQ(stubborn.closeRequests, 1);
}

}  // namespace
