/*
 * Runs the message box face against real Qt boxes and answers them from inside the modal loop. A
 * call to show does not return until its box is answered, so each test first queues a callback
 * with whenShown and then calls show. The callback inspects the box and presses a button or key,
 * which ends the loop and lets show return the code that the test compares. Each show therefore
 * needs its own whenShown queued before it.
 */
#include "platform/widgets/qtmessageboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Calls `whileOpen` with the message box once it runs; a box still open
// afterwards is closed by its first button so that a failing test ends.
void whenShown(const std::function<void(QMessageBox&)>& whileOpen) {
    // A zero timer fires only once an event loop runs, here the one inside the modal box, so the
    // callback has to be queued before the blocking call. It holds its own copy of the function,
    // since whenShown has returned by then.
    QTimer::singleShot(0, [whileOpen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no message box";
            return;
        }
        whileOpen(*box);
        // The callback normally answers the box, which may be gone before the second timer fires.
        // The guarded pointer turns null in that case, so the check never touches a destroyed box.
        QPointer<QMessageBox> open(box);
        QTimer::singleShot(0, [open] {
            if (open && open->isVisible()) {
                ADD_FAILURE() << "the box was left open";
                open->buttons().front()->click();
            }
        });
    });
}

// One row of the table: the style bits passed in, what the box must then look like, the button to
// press and the code that show must return for it. The order of the expected buttons does not
// matter.
struct StyleCase {
    const char* name;
    unsigned style;
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton press;
    int result;
};

class MessageBoxStyle : public ::testing::TestWithParam<StyleCase> {};

TEST_P(MessageBoxStyle, ShowsTheButtonsAndIconOfTheStyleAndReturnsThePress) {
    const StyleCase& c = GetParam();
    QtMessageBoxes boxes;
    whenShown([&](QMessageBox& box) {
        std::vector<QMessageBox::StandardButton> shown;
        for (QAbstractButton* button : box.buttons()) {
            shown.push_back(box.standardButton(button));
        }
        // Qt lists the buttons in an order of its own, so both sides are sorted and compared as
        // sets.
        std::sort(shown.begin(), shown.end());
        std::vector<QMessageBox::StandardButton> expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        // Compares pointers, so it holds only if the default is the very button of that standard
        // kind in this box.
        EXPECT_EQ(box.defaultButton(), box.button(c.defaultButton));
        EXPECT_EQ(box.icon(), c.icon);
        // This click ends the modal loop. Without it show would stay blocked until the fallback
        // timer pressed the first button.
        box.button(c.press)->click();
    });
    EXPECT_EQ(boxes.show(false, "text", "caption", c.style), c.result);
}

using QB = QMessageBox;
// The row names become part of the test names, so they must be unique and keep to letters and
// digits. Without a default-button bit the first button is expected as default; MB_DEFBUTTON2
// moves it to the second, which is No in Yes, No, Cancel.
INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxStyle,
    ::testing::Values(
        StyleCase{
            "Ok", MB_OK | MB_ICONEXCLAMATION, {QB::Ok}, QB::Ok, QB::Warning, QB::Ok, IDOK_BOX},
        StyleCase{"OkCancel",
                  MB_OKCANCEL,
                  {QB::Ok, QB::Cancel},
                  QB::Ok,
                  QB::NoIcon,
                  QB::Cancel,
                  IDCANCEL_BOX},
        StyleCase{"AbortRetryIgnore",
                  MB_ABORTRETRYIGNORE | MB_ICONHAND,
                  {QB::Abort, QB::Retry, QB::Ignore},
                  QB::Abort,
                  QB::Critical,
                  QB::Ignore,
                  IDIGNORE},
        StyleCase{"YesNoCancelDefaultNo",
                  MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2,
                  {QB::Yes, QB::No, QB::Cancel},
                  QB::No,
                  QB::Warning,
                  QB::Yes,
                  IDYES},
        StyleCase{"YesNo",
                  MB_YESNO | MB_ICONQUESTION,
                  {QB::Yes, QB::No},
                  QB::Yes,
                  QB::Question,
                  QB::No,
                  IDNO},
        StyleCase{"RetryCancel",
                  MB_RETRYCANCEL | MB_ICONASTERISK,
                  {QB::Retry, QB::Cancel},
                  QB::Retry,
                  QB::Information,
                  QB::Retry,
                  IDRETRY}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(QtMessageBoxes, TextIsPlainWithLineBreaksAndOwnedBoxesBelongToTheOwner) {
    QWidget owner;
    QtMessageBoxes boxes(&owner);
    whenShown([&](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Warning");
        EXPECT_EQ(box.text(), "Your Internet Sessions will no longer be logged!\nClose anyway?");
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(box.parentWidget(), &owner);
        box.button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(boxes.show(true, "Your Internet Sessions will no longer be logged!\nClose anyway?",
                         "Warning", MB_YESNO | MB_ICONEXCLAMATION),
              IDYES);

    // The same object has an owner, but passing false must still give a box without a parent. The
    // tags must come back as written, not be taken as rich text.
    whenShown([&](QMessageBox& box) {
        EXPECT_EQ(box.parentWidget(), nullptr);
        EXPECT_EQ(box.text(), "<b>not markup</b>");
        box.button(QMessageBox::Ok)->click();
    });
    boxes.show(false, "<b>not markup</b>", "Setup", MB_OK);
}

TEST(QtMessageBoxes, EscapeAnswersOnlyBoxesWithAWayOut) {
    QtMessageBoxes boxes;
    whenShown([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(boxes.show(false, "Save changes?", "Warning", MB_YESNOCANCEL), IDCANCEL_BOX);

    whenShown([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    // With a single OK button Escape counts as pressing it, so the result is IDOK_BOX although the
    // box has no Cancel.
    EXPECT_EQ(boxes.show(false, "Found a modem on Com2!", "Kronodex Message", MB_OK), IDOK_BOX);

    // The casts give the list a single element type, which the loop needs to deduce it.
    for (unsigned style : {unsigned(MB_YESNO), unsigned(MB_ABORTRETRYIGNORE)}) {
        whenShown([](QMessageBox& box) {
            // Neither Escape nor closing the window may end a box that has no cancelling answer,
            // so it has to be still visible after both.
            QTest::keyClick(&box, Qt::Key_Escape);
            box.close();
            EXPECT_TRUE(box.isVisible()) << "no way out but a button";
            // A lookup of a standard button that the box lacks gives null, which tells the two
            // styles apart: Abort, Retry, Ignore is answered with Retry and Yes, No with Yes.
            box.button(QMessageBox::Retry) ? box.button(QMessageBox::Retry)->click()
                                           : box.button(QMessageBox::Yes)->click();
        });
        const int answer = boxes.show(false, "text", "caption", style);
        EXPECT_EQ(answer, style == MB_YESNO ? IDYES : IDRETRY);
    }
}

}  // namespace
