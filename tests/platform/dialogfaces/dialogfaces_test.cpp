// One suite over every dialog face: what a behaviour and a user see of a dialog
// must be the same on the recording dialog the engine's tests use and on the
// real Qt dialog, so a test that passes on the one holds on the other.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/dialogfaces/recordingface.h"
#include "tests/support/dialogtemplates.h"
#include "tests/support/probebehaviour.h"
#ifdef KX_QT_DIALOG_FACE
#include "tests/platform/dialogfaces/qtface.h"
#endif

using namespace platform;
using testsupport::ButtonsOnly;
using testsupport::DialogUser;
using testsupport::kApply;
using testsupport::kEdit;
using testsupport::kOk;
using testsupport::ProbeBehaviour;
using testsupport::WhileOpen;

namespace {

using Commands = std::vector<std::pair<int, int>>;

// The commands with repeats in a row folded into one: the Qt face reports each
// typed key and each line the keyboard walks past, the recording dialog the change.
Commands folded(const Commands& commands) {
    Commands result;
    for (const auto& command : commands) {
        // Only neighbours are compared, so a command that returns after a different one is kept
        // and the order stays testable: A A B A becomes A B A.
        if (result.empty() || result.back() != command) {
            result.push_back(command);
        }
    }
    return result;
}

// The shared template, arranged so that special cases occur together. Check box 132 stands between
// radios 130 and 131, which still form one group because a group runs until the next StyleGroup.
// Two controls share id 125, button 122 starts disabled, and there is neither a default button nor
// an IDOK. Tests rely on these ids, styles and their order, so a change here reaches many of them.
DialogTemplate everyKind() {
    DialogTemplate t;
    t.name = "EveryKind";
    t.caption = "Every Kind";
    t.width = 240;
    t.height = 200;
    t.controls = {
        {100, ControlKind::Static, "&Name:", 4, 4, 40, 8, StyleNone},
        {110, ControlKind::Edit, "start", 48, 4, 80, 12, StyleNone},
        {111, ControlKind::Edit, "", 4, 40, 100, 30, StyleMultiLine | StyleVScroll},
        {112, ControlKind::Edit, "", 110, 40, 60, 12, StyleUpperCase},
        {113, ControlKind::Edit, "00:00:00", 110, 56, 60, 12, StyleReadOnly | StyleRight},
        {-1, ControlKind::GroupBox, " Frame ", 2, 74, 120, 40, StyleGroup},
        {130, ControlKind::Radio, "Present", 6, 82, 50, 10, StyleGroup},
        {132, ControlKind::CheckBox, "Seek", 60, 82, 50, 10, StyleNone},
        {131, ControlKind::Radio, "Daily", 6, 94, 50, 10, StyleNone},
        {133, ControlKind::Radio, "Com1", 60, 94, 30, 10, StyleGroup},
        {134, ControlKind::Radio, "Com2", 90, 94, 30, 10, StyleNone},
        {120, ControlKind::PushButton, "&Read Log", 130, 74, 50, 14, StyleGroup},
        {122, ControlKind::PushButton, "&Test", 184, 74, 40, 14, StyleDisabled},
        {140, ControlKind::ListBox, "", 130, 100, 60, 40, StyleVScroll},
        {141, ControlKind::DropDownList, "", 130, 144, 60, 50, StyleNone},
        {150, ControlKind::ArrowPair, "", 4, 120, 20, 10, StyleNone},
        {151, ControlKind::ArrowPair, "", 30, 120, 10, 20, StyleVertical},
        {170, ControlKind::Gauge, "GAUGE.VBX;BIGAUGE;BiGauge170", 4, 150, 100, 12, StyleNone},
        {171, ControlKind::ProgressMeter, "", 4, 166, 100, 12, StyleNone},
        {125, ControlKind::Static, "-", 200, 100, 8, 8, StyleNone},
        {125, ControlKind::PictureButton, "1125", 200, 120, 30, 30, StyleNone},
        {2, ControlKind::PushButton, "&Cancel", 190, 180, 40, 14, StyleNone},
    };
    return t;
}

// Fills the list box and the drop-down list alike, so an index names the same line in both: 1 is
// "<None>" and 2 is "Connected To Varnex".
void addThreeLines(DialogWindow& d) {
    for (const char* item : {"Trumpet Winsock", "<None>", "Connected To Varnex"}) {
        d.addItem(140, item);
        d.addItem(141, item);
    }
}

template <typename Face>
class DialogFace : public testing::Test {
protected:
    // Uses the fixture's own behaviour, whose records gather over the whole test. A test that runs
    // several dialogs passes a fresh behaviour to the other overload, so that earlier commands do
    // not mix in.
    int run(const DialogTemplate& t, const WhileOpen& whileOpen = {}) {
        return run(t, behaviour, whileOpen);
    }
    int run(const DialogTemplate& t, DialogBehaviour& b, const WhileOpen& whileOpen = {}) {
        return face.run(t, b, whileOpen);
    }

    // GoogleTest builds a new fixture for each test and face type, so neither the face nor the
    // recorded commands carry over. The tests reach these members through `this->`, because the
    // base class depends on the type parameter.
    Face face;
    ProbeBehaviour behaviour;
};

#ifdef KX_QT_DIALOG_FACE
using Faces = testing::Types<testsupport::RecordingFace, testsupport::QtFace>;
#else
using Faces = testing::Types<testsupport::RecordingFace>;
#endif
// Each TYPED_TEST below is compiled and run once for each type in Faces, so expectations must hold
// for all of them; a new face joins the suite by being added to that list.
TYPED_TEST_SUITE(DialogFace, Faces);

// Works through one control after another and compares the whole command list at the end, so a
// command too many fails the test as surely as a missing one. The disabled button, the static text
// and the read-only edit must add nothing.
TYPED_TEST(DialogFace, UserActionsReachTheBehaviourAsCommands) {
    this->behaviour.init = addThreeLines;
    this->run(everyKind(), [&](DialogUser& user) {
        user.click(120);
        user.click(132);
        user.click(122);  // disabled
        user.click(100);  // static text
        user.lineUp(150);
        user.lineDown(150);
        user.lineUp(151);
        user.lineDown(151);
        // type() replaces what the field holds, so "start" becomes "x" and not "startx"; insert(),
        // used further down, puts text at the selection instead.
        user.type(110, "x");
        user.type(113, "12");  // read-only
        user.choose(141, 2);
        // A double click on an unselected line gives two commands: the selection change first,
        // then the double click.
        user.doubleClick(140, 1);
        EXPECT_EQ(folded(this->behaviour.commands), (Commands{{120, NotifyClicked},
                                                              {132, NotifyClicked},
                                                              {150, NotifyLineUp},
                                                              {150, NotifyLineDown},
                                                              {151, NotifyLineUp},
                                                              {151, NotifyLineDown},
                                                              {110, NotifyEditChange},
                                                              {141, NotifySelChange},
                                                              {140, NotifySelChange},
                                                              {140, NotifyDoubleClick}}));
        DialogWindow& d = user.window();
        EXPECT_TRUE(d.isChecked(132)) << "a check box toggles";
        EXPECT_EQ(d.text(110), "x");
        EXPECT_EQ(d.text(113), "00:00:00");
        EXPECT_EQ(d.text(141), "Connected To Varnex");
        EXPECT_EQ(d.selection(140), 1);
        EXPECT_EQ(d.text(140), "<None>");
    });
}

// Commands stand for what the user does. A behaviour may therefore fill in its controls during
// init without being called back for its own changes.
TYPED_TEST(DialogFace, TheProgramsOwnChangesSendNoCommands) {
    this->behaviour.init = [](DialogWindow& d) {
        addThreeLines(d);
        d.setSelection(140, 0);
        d.setSelection(141, 0);
        d.setText(110, "typed by the program");
        d.setChecked(132, true);
        d.setChecked(131, true);
    };
    // The check runs once the dialog is open, so it would also catch commands that a face sends
    // late, after init has returned.
    this->run(everyKind(), [&](DialogUser&) { EXPECT_TRUE(this->behaviour.commands.empty()); });
}

TYPED_TEST(DialogFace, RadioGroupsFollowTheGroupStyle) {
    // Checks one radio in each of the two groups, 130 to 131 and 133 to 134, so a click in one can
    // be seen to leave the other alone.
    this->behaviour.init = [](DialogWindow& d) {
        d.setChecked(130, true);
        d.setChecked(133, true);
    };
    this->run(everyKind(), [&](DialogUser& user) {
        DialogWindow& d = user.window();
        // The click must clear 130 although check box 132 lies between the two radios, and must
        // give one command, with none for the radio that was cleared.
        user.click(131);
        EXPECT_EQ(this->behaviour.commands, (Commands{{131, NotifyClicked}}));
        EXPECT_FALSE(d.isChecked(130));
        EXPECT_TRUE(d.isChecked(131));
        EXPECT_TRUE(d.isChecked(133)) << "another group";
        // The program may uncheck any radio, so that none of its group is checked.
        d.setChecked(133, false);
        EXPECT_FALSE(d.isChecked(133));
        EXPECT_FALSE(d.isChecked(134));
        user.click(134);
        EXPECT_TRUE(d.isChecked(134));
        d.setChecked(133, true);
        EXPECT_FALSE(d.isChecked(134)) << "checking a radio clears its group";
    });
}

// The fields an arrow pair serves: Up and Down there give its arrows' commands
// (the second arrow raises, the first lowers); elsewhere, or with the pair
// disabled, they give nothing.
TYPED_TEST(DialogFace, UpAndDownInAFieldStepTheArrowPairThatServesIt) {
    // Fields 200 and 201 come before pair 210 in the template and both belong to it, despite the
    // static colon between them. Field 202 belongs to 211, while the push button after 203 leaves
    // that field without a pair. The served fields are read-only, which must not stop the keys.
    const DialogTemplate t = ButtonsOnly({
        {200, ControlKind::Edit, "10", 4, 4, 20, 12, StyleReadOnly},
        {-1, ControlKind::Static, ":", 26, 6, 4, 8, StyleNone},
        {201, ControlKind::Edit, "30", 32, 4, 20, 12, StyleReadOnly},
        {210, ControlKind::ArrowPair, "", 54, 4, 24, 12, StyleNone},
        {202, ControlKind::Edit, "05", 4, 24, 20, 12, StyleReadOnly},
        {211, ControlKind::ArrowPair, "", 26, 20, 12, 20, StyleVertical},
        {203, ControlKind::Edit, "free", 4, 44, 40, 12, StyleNone},
        {120, ControlKind::PushButton, "&Go", 50, 44, 30, 14, StyleNone},
    });
    this->run(t, [&](DialogUser& user) {
        // Up is expected as NotifyLineDown and Down as NotifyLineUp, since the second arrow is the
        // one that raises the value.
        user.pressKey(200, StepKey::Up);
        user.pressKey(201, StepKey::Down);
        user.pressKey(202, StepKey::Up);
        user.pressKey(202, StepKey::Down);
        user.pressKey(203, StepKey::Up);  // no pair serves it
        user.window().setEnabled(211, false);
        user.pressKey(202, StepKey::Up);  // its pair is disabled
        EXPECT_EQ(this->behaviour.commands, (Commands{{210, NotifyLineDown},
                                                      {210, NotifyLineUp},
                                                      {211, NotifyLineDown},
                                                      {211, NotifyLineUp}}));
    });
}

TYPED_TEST(DialogFace, ListsThroughTheDialogWindow) {
    std::vector<std::string> seen;
    // Started at -2, which no check below accepts, so a value that init failed to set cannot pass
    // for the -1 that means no selection.
    int selected = -2, dropSelected = -2, cleared = -2, before = -2;
    std::string text, dropText, unselected;
    this->behaviour.init = [&](DialogWindow& d) {
        d.addItem(140, "one");
        d.addItem(140, "two");
        d.addItem(141, "alpha");
        d.addItem(141, "beta");
        // Read before the first setSelection, to show that adding lines does not select one, not
        // even in the drop-down list.
        before = d.selection(141);
        unselected = d.text(140);
        d.setSelection(140, 1);
        d.setSelection(141, 1);
        seen = d.items(140);
        selected = d.selection(140);
        dropSelected = d.selection(141);
        text = d.text(140);
        dropText = d.text(141);
        d.setSelection(140, 7);
        cleared = d.selection(140);
        d.clearItems(141);
        EXPECT_TRUE(d.items(141).empty());
        EXPECT_EQ(d.selection(141), -1);
        // Ends the run from within init, so the values are gathered without a user step, and the
        // result 3 also proves that init ran to its end.
        d.end(3);
    };
    EXPECT_EQ(this->run(everyKind()), 3);
    EXPECT_EQ(before, -1) << "nothing selected before the program selects";
    EXPECT_EQ(unselected, "");
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(dropSelected, 1);
    EXPECT_EQ(text, "two");
    EXPECT_EQ(dropText, "beta");
    EXPECT_EQ(cleared, -1) << "an index past the end clears the selection";
    EXPECT_TRUE(this->behaviour.commands.empty());
}

TYPED_TEST(DialogFace, TextsAndStatesThroughTheDialogWindow) {
    this->behaviour.init = [](DialogWindow& d) {
        EXPECT_EQ(d.text(110), "start") << "the template's text";
        EXPECT_FALSE(d.isEnabled(122)) << "disabled by its style";
        EXPECT_TRUE(d.isEnabled(120));
        // Writing to an id that is not in the template is ignored, and reading it gives an empty
        // text and "not enabled", so a behaviour can serve templates that lack some controls.
        d.setText(510, "Carrier ON...");  // no such control: nothing happens
        EXPECT_EQ(d.text(510), "");
        EXPECT_FALSE(d.isEnabled(510));
        // A static text must return exactly what was set, including the newline at its end.
        d.setText(100, "Sat Jun 04 14:03:12 1995\n");
        EXPECT_EQ(d.text(100), "Sat Jun 04 14:03:12 1995\n");
        // The ampersand that marks the access key stays part of the text when it is read back.
        d.setText(120, "&Statistics");
        EXPECT_EQ(d.text(120), "&Statistics");
        d.setText(140, "not a line");
        EXPECT_EQ(d.text(140), "") << "a list's text is its selected line";
        d.setEnabled(120, false);
        EXPECT_FALSE(d.isEnabled(120));
        d.setChecked(132, true);
        EXPECT_TRUE(d.isChecked(132));
        d.setChecked(120, true);
        EXPECT_FALSE(d.isChecked(120)) << "a push button is never checked";
        // An id shared by two controls reaches the first.
        d.setText(125, " ");
        EXPECT_EQ(d.text(125), " ");
        d.end(1);
    };
    EXPECT_EQ(this->run(everyKind()), 1);
}

// Takes one multi-line edit through selection, clipboard, limit and menu in a single run. The
// steps build on each other: each expected text is the starting point of the next command, so the
// order matters.
TYPED_TEST(DialogFace, EditSelectionModifiedFlagLimitClipboardAndMenuAgree) {
    DialogTemplate t = ButtonsOnly({{111, ControlKind::Edit, "", 4, 4, 100, 30, StyleMultiLine}});
    // The last value of a menu item marks it as disabled, so Undo starts greyed and Copy enabled.
    t.menu = {"Menu", {{"&Edit", {{601, "&Copy\tCtrl+C", false}, {602, "&Undo", true}}}}};
    this->behaviour.init = [](DialogWindow& d) {
        d.setText(111, "ab\r\r\ncd");
        d.setTextLimit(111, 10);
    };
    this->run(t, [&](DialogUser& user) {
        DialogWindow& d = user.window();
        EXPECT_FALSE(d.editModified(111));
        // Positions count each CR and LF: "ab" and the three line-end characters take 0 to 4, so 5
        // to 7 is "cd".
        d.setEditSelection(111, 5, 7);
        EXPECT_EQ(d.editSelection(111), std::make_pair(5, 7));
        d.editCommand(111, EditCommand::Copy);
        EXPECT_TRUE(d.clipboardHasText());
        // Copy must leave the modified flag alone; Cut, which changes the text, sets it.
        EXPECT_FALSE(d.editModified(111));
        d.editCommand(111, EditCommand::Cut);
        EXPECT_EQ(d.text(111), "ab\r\r\n");
        EXPECT_TRUE(d.editModified(111));
        d.setEditSelection(111, 0, 0);
        d.editCommand(111, EditCommand::Paste);
        EXPECT_EQ(d.text(111), "cdab\r\r\n");
        d.setEditModified(111, false);
        EXPECT_FALSE(d.editModified(111));
        d.setEditSelection(111, 0, 100);
        EXPECT_EQ(d.editSelection(111), std::make_pair(0, 7));
        // An end of -1 stands for the end of the text, here 7.
        d.setEditSelection(111, 2, -1);
        EXPECT_EQ(d.editSelection(111), std::make_pair(2, 7));
        user.type(111, "0123456789abc");  // stops at the limit
        EXPECT_EQ(d.text(111), "0123456789");
        EXPECT_TRUE(d.editModified(111));
        // Typing has recorded edit changes, which must go before the menu's commands are compared.
        this->behaviour.commands.clear();
        EXPECT_FALSE(d.isMenuItemEnabled(602));
        user.chooseMenuItem(602);
        user.chooseMenuItem(601);
        // Choosing the disabled Undo still opens its menu, so two openings are counted, but only
        // Copy gives a command.
        EXPECT_EQ(this->behaviour.menusOpened, 2);
        EXPECT_EQ(folded(this->behaviour.commands), (Commands{{601, NotifyClicked}}));
        d.setMenuItemEnabled(601, false);
        EXPECT_FALSE(d.isMenuItemEnabled(601));
    });
}

TYPED_TEST(DialogFace, UpperCaseEditTypesCapitalsButKeepsTheProgramsText) {
    // The upper-case style works on typed keys and not on setText, so a path set by the program
    // keeps its small letters.
    this->behaviour.init = [](DialogWindow& d) { d.setText(112, "/home/user/"); };
    this->run(everyKind(), [&](DialogUser& user) {
        EXPECT_EQ(user.window().text(112), "/home/user/");
        user.type(112, "kx1");
        EXPECT_EQ(user.window().text(112), "KX1");
    });
}

// A multi-line upper-case field types capitals as the one-line field does.
TYPED_TEST(DialogFace, UpperCaseMultiLineEditTypesCapitals) {
    const DialogTemplate t = ButtonsOnly(
        {{115, ControlKind::Edit, "", 4, 4, 100, 30, StyleMultiLine | StyleUpperCase}, kOk});
    this->run(t, [&](DialogUser& user) {
        user.type(115, "setup");
        EXPECT_EQ(user.window().text(115), "SETUP");
        // Inserted without setting a selection: after type() the caret stands at the end, so the
        // new characters are appended and raised to capitals as well.
        user.insert(115, " a:");
        EXPECT_EQ(user.window().text(115), "SETUP A:");
    });
}

// Ids the template does not hold, and list calls on controls that are no list:
// nothing happens, nothing breaks, and both faces answer alike.
TYPED_TEST(DialogFace, UnknownIdsAndKindsAreHarmlessAndAnsweredAlike) {
    std::vector<std::string> unknownItems, editItems;
    int unknownSelection = -2, editSelection = -2, buttonSelection = -2;
    std::string unknownText = "?", editText;
    this->behaviour.init = [&](DialogWindow& d) {
        // Both setSelection calls matter, as selecting a line and clearing the selection may take
        // different paths in a face. In everyKind() the id -1 is carried by the group box, while
        // 999 belongs to no control.
        for (const int id : {999, -1}) {
            d.setSelection(id, 0);
            d.setSelection(id, -1);
            d.addItem(id, "ghost");
            d.clearItems(id);
            d.setText(id, "ghost");
            d.setEnabled(id, false);
            d.setChecked(id, true);
        }
        unknownItems = d.items(999);
        unknownSelection = d.selection(999);
        unknownText = d.text(999);
        // Index 2 would be a valid position within "start", so a face that mistook the list call
        // for an edit selection would show up here.
        d.setSelection(110, 2);  // a one-line edit
        d.setSelection(120, 0);  // a push button
        editItems = d.items(110);
        editSelection = d.selection(110);
        buttonSelection = d.selection(120);
        editText = d.text(110);
        d.end(5);
    };
    EXPECT_EQ(this->run(everyKind()), 5);
    EXPECT_TRUE(unknownItems.empty());
    EXPECT_EQ(unknownSelection, -1);
    EXPECT_EQ(unknownText, "");
    EXPECT_TRUE(editItems.empty());
    EXPECT_EQ(editSelection, -1) << "an edit has no selected line";
    EXPECT_EQ(buttonSelection, -1);
    EXPECT_EQ(editText, "start") << "left as it was";
}

TYPED_TEST(DialogFace, EditSelectionModifiedFlagAndTextLimit) {
    this->behaviour.init = [](DialogWindow& d) {
        d.setText(110, "0123456789");
        // The limit of 12 leaves room for two more characters, which the insertion at the end uses
        // up.
        d.setTextLimit(110, 12);
    };
    this->run(everyKind(), [&](DialogUser& user) {
        DialogWindow& d = user.window();
        d.setEditSelection(110, 2, 4);
        EXPECT_EQ(d.editSelection(110), std::make_pair(2, 4));
        d.setEditSelection(110, 5, 99);
        EXPECT_EQ(d.editSelection(110), std::make_pair(5, 10)) << "an end past the text";
        EXPECT_FALSE(d.editModified(110));
        d.setEditSelection(110, 3, 5);
        // Replaces the selected "34", so the length stays 10 and the limit plays no part yet; the
        // caret lands after the new text, at 3 + 2 = 5.
        user.insert(110, "ab");
        EXPECT_EQ(d.text(110), "012ab56789");
        EXPECT_EQ(d.editSelection(110), std::make_pair(5, 5)) << "the caret follows";
        EXPECT_TRUE(d.editModified(110));
        d.setEditSelection(110, 10, 10);
        // Ten of twelve places are taken, so "cd" fits and "ef" is dropped: text that is too long
        // is cut, not refused as a whole.
        user.insert(110, "cdef");
        EXPECT_EQ(d.text(110), "012ab56789cd") << "typing stops at the limit";
        d.setText(110, "longer than the twelve bytes");
        EXPECT_EQ(d.text(110), "longer than the twelve bytes") << "the program's text is not cut";
        EXPECT_FALSE(d.editModified(110)) << "setText clears the flag";
        d.setEditModified(110, true);
        EXPECT_TRUE(d.editModified(110));
        d.setEditSelection(110, 0, 7);
        // Removes "longer " and leaves 21 characters, still above 12; the limit must hold back
        // additions only, or the user could not shorten an overlong text.
        d.editCommand(110, EditCommand::Clear);
        EXPECT_EQ(d.text(110), "than the twelve bytes") << "deleting over the limit is allowed";
    });
}

TYPED_TEST(DialogFace, MultiLineEditPositionsCountEachCrAndLf) {
    this->behaviour.init = [](DialogWindow& d) {
        // Eleven positions in all: the first line end takes 2 and 3, "cd" 4 and 5, the second line
        // end 6 to 8, and "ef" 9 and 10. A face whose editor stores a line break as one character
        // has to convert positions both ways.
        d.setText(111, "ab\r\ncd\r\r\nef");
        d.setTextLimit(111, 12);
    };
    this->run(everyKind(), [&](DialogUser& user) {
        DialogWindow& d = user.window();
        d.setEditSelection(111, 4, 5);
        EXPECT_EQ(d.editSelection(111), std::make_pair(4, 5));
        // Replaces the "c" at position 4. A face that counted the first line end as one character
        // would replace the "d" instead.
        user.insert(111, "X");
        EXPECT_EQ(d.text(111), "ab\r\nXd\r\r\nef");
        EXPECT_EQ(d.editSelection(111), std::make_pair(5, 5));
        d.setEditSelection(111, 2, 99);
        EXPECT_EQ(d.editSelection(111), std::make_pair(2, 11)) << "an end past the text";
        d.setEditSelection(111, 11, 11);
        // With 11 of 12 places taken only the "g" fits, which shows that the line-end characters
        // count towards the limit too.
        user.insert(111, "gh");
        EXPECT_EQ(d.text(111), "ab\r\nXd\r\r\nefg") << "typing stops at the limit";
        d.setText(111, "a longer text than twelve\r\n");
        EXPECT_EQ(d.text(111), "a longer text than twelve\r\n");
        d.setEditSelection(111, 0, 9);
        // Removes the nine characters of "a longer " from 27 and leaves 18, which is still over
        // the limit.
        d.editCommand(111, EditCommand::Clear);
        EXPECT_EQ(d.text(111), "text than twelve\r\n") << "deleting over the limit is allowed";
    });
}

// The clipboard is shared by the dialog's controls: what is cut from edit 110 is pasted into 112.
// That field has the upper-case style, but "[ISP]" is in capitals already, so the result does not
// depend on how pasted small letters are treated.
TYPED_TEST(DialogFace, EditCommandsGoThroughTheClipboard) {
    this->behaviour.init = [](DialogWindow& d) {
        d.setText(110, "Dial [ISP]");
        d.setText(112, "");
    };
    this->run(everyKind(), [&](DialogUser& user) {
        DialogWindow& d = user.window();
        d.setEditSelection(110, 5, 10);
        d.editCommand(110, EditCommand::Copy);
        EXPECT_TRUE(d.clipboardHasText());
        EXPECT_EQ(d.text(110), "Dial [ISP]");
        // The selection must survive the Copy before it, as Cut works on the same range, 5 to 10.
        d.editCommand(110, EditCommand::Cut);
        EXPECT_EQ(d.text(110), "Dial ");
        d.editCommand(112, EditCommand::Paste);
        EXPECT_EQ(d.text(112), "[ISP]");
        // Clear deletes the selected bracket and counts as a change to the field.
        d.setEditSelection(112, 0, 1);
        d.editCommand(112, EditCommand::Clear);
        EXPECT_EQ(d.text(112), "ISP]");
        EXPECT_TRUE(d.editModified(112));
    });
}

TYPED_TEST(DialogFace, GaugeAndProgressMeterProperties) {
    this->behaviour.init = [](DialogWindow& d) {
        // A gauge starts with a range of 100 and a blue bar, whereas the progress meter's total
        // starts at 0.
        EXPECT_EQ(d.property(170, "Max"), 100);
        EXPECT_EQ(d.property(170, "Value"), 0);
        EXPECT_EQ(d.property(170, "BarColor"), 0x0000FF);
        EXPECT_EQ(d.property(171, "Total"), 0) << "the progress meter starts empty";
        d.setProperty(170, "Max", 35);
        // Property names are matched without regard to case, so what is set as "VALUE" is read
        // back as "Value".
        d.setProperty(170, "VALUE", 13);
        d.setProperty(170, "barcolor", 0xFF0000);
        EXPECT_EQ(d.property(170, "max"), 35);
        EXPECT_EQ(d.property(170, "Value"), 13);
        EXPECT_EQ(d.property(170, "BarColor"), 0xFF0000);
        d.setProperty(170, "Colour", 7);
        EXPECT_EQ(d.property(170, "Colour"), 0) << "an unknown name";
        // Total is another name for Max on the progress meter alone. On the gauge it must be
        // ignored, so Max stays 35 and does not become 50.
        d.setProperty(170, "Total", 50);
        EXPECT_EQ(d.property(170, "Max"), 35) << "Total names the progress meter's part only";
        d.setProperty(171, "Total", 8);
        d.setProperty(171, "Completed", 4);
        // Total and Completed are the same values as Max and Value here, so a behaviour can read
        // either pair.
        EXPECT_EQ(d.property(171, "Max"), 8);
        EXPECT_EQ(d.property(171, "Value"), 4);
        d.setProperty(110, "Max", 3);
        EXPECT_EQ(d.property(110, "Max"), 0) << "an edit has no properties";
        d.end(1);
    };
    this->run(everyKind());
}

// Its id is 7 and not IDOK, so the recorded command tells whether Enter chose the default button
// or fell back to IDOK.
const ControlTemplate kDefault{7, ControlKind::DefPushButton, "&Go", 100, 30, 40, 14, StyleNone};
const ControlTemplate kDisabledDefault{
    7, ControlKind::DefPushButton, "&Go", 100, 30, 40, 14, StyleDisabled};
const ControlTemplate kCancel{2, ControlKind::PushButton, "&Cancel", 4, 44, 40, 14, StyleNone};
const ControlTemplate kDisabledCancel{
    2, ControlKind::PushButton, "&Cancel", 4, 44, 40, 14, StyleDisabled};

// Each row names its controls, the focused id, the key and the commands expected. Enter prefers a
// focused push button, then the default button, then IDOK. Escape gives IDCANCEL even where the
// template has no such button.
TYPED_TEST(DialogFace, EnterAndEscapeGiveTheDialogsCommands) {
    enum Key { Enter, Escape };
    struct Case {
        const char* name;
        std::vector<ControlTemplate> controls;
        int focusId;
        Key key;
        Commands expected;
    };
    // The disabled rows show that a disabled button blocks its key instead of passing it on: with
    // the default disabled, Enter does not fall back to the enabled OK, and a disabled Cancel
    // silences Escape although a missing one does not.
    const Case cases[] = {
        {"the default button", {kEdit, kOk, kDefault}, 110, Enter, {{7, NotifyClicked}}},
        {"IDOK without a default", {kEdit, kApply, kOk}, 110, Enter, {{1, NotifyClicked}}},
        {"nothing without either", {kEdit, kApply}, 110, Enter, {}},
        {"the focused button", {kEdit, kApply, kDefault}, 135, Enter, {{135, NotifyClicked}}},
        {"a disabled default", {kEdit, kOk, kDisabledDefault}, 110, Enter, {}},
        {"Cancel", {kEdit, kOk, kCancel}, 110, Escape, {{IDCANCEL, NotifyClicked}}},
        {"Cancel without a button", {kEdit, kOk}, 110, Escape, {{IDCANCEL, NotifyClicked}}},
        {"a disabled Cancel", {kEdit, kOk, kDisabledCancel}, 110, Escape, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new probe for each row keeps the commands of earlier rows out of the comparison.
        ProbeBehaviour probe;
        this->run(ButtonsOnly(c.controls), probe, [&](DialogUser& user) {
            // Focus is set by the program first, because Enter depends on it: with 135 focused
            // that button wins over default button 7.
            user.window().setFocus(c.focusId);
            c.key == Enter ? user.pressEnter() : user.pressEscape();
            EXPECT_EQ(probe.commands, c.expected);
            EXPECT_TRUE(user.isOpen()) << "a behaviour that ignores the key keeps the dialog";
        });
    }
}

TYPED_TEST(DialogFace, ACommandEndsTheRunWithItsResult) {
    // Ends the dialog from inside the command callback, the usual way for a button to close it;
    // the value given to end() must come back from run().
    this->behaviour.command = [](DialogWindow& d, int id, int) {
        if (id == IDOK) {
            d.end(42);
        }
    };
    const int result = this->run(ButtonsOnly({kEdit, kOk}), [&](DialogUser& user) {
        user.click(IDOK);
        // The dialog must count as closed as soon as the click returns, while the user's steps are
        // still running.
        EXPECT_FALSE(user.isOpen());
    });
    EXPECT_EQ(result, 42);
    // The behaviour must hear of the end exactly once.
    EXPECT_EQ(this->behaviour.destroyed, 1);
}

// The user's steps stand for the visible dialog, so `shown` must stay false. The behaviour is
// still told of the end, because init has run and may have something to release.
TYPED_TEST(DialogFace, EndingDuringInitNeverShowsTheDialog) {
    this->behaviour.init = [](DialogWindow& d) { d.end(5); };
    bool shown = false;
    EXPECT_EQ(this->run(ButtonsOnly({kEdit, kOk}), [&](DialogUser&) { shown = true; }), 5);
    EXPECT_FALSE(shown);
    EXPECT_EQ(this->behaviour.destroyed, 1);
}

// The close button is a request that the behaviour answers, so both answers are tried: the probe's
// default, which ends the dialog, and a refusal, which must leave it open and usable.
TYPED_TEST(DialogFace, TheCloseButtonAsksTheBehaviour) {
    const int result = this->run(ButtonsOnly({kEdit, kOk}), [](DialogUser& user) {
        user.close();
        EXPECT_FALSE(user.isOpen());
    });
    EXPECT_EQ(result, 0) << "the default close ends with 0";
    EXPECT_EQ(this->behaviour.closeRequests, 1);

    // A separate probe, so that its count of requests starts at 0.
    ProbeBehaviour stubborn;
    stubborn.endOnClose = false;
    this->run(ButtonsOnly({kEdit, kOk}), stubborn, [](DialogUser& user) {
        user.close();
        EXPECT_TRUE(user.isOpen());
        // The refused close leaves the dialog running, so the test ends it itself to let run()
        // return.
        user.window().end(9);
    });
    // At least one request is required rather than exactly one, which leaves a face free to ask
    // again while the dialog is closing.
    EXPECT_GE(stubborn.closeRequests, 1);
}

}  // namespace
