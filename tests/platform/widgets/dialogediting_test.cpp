// Edits, the clipboard, the menu bar, control colours and owned message boxes
// on the Qt face (offscreen platform).
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/widgets/qtclipboard.h"
#include "platform/widgets/qtdialoghost.h"
#include "platform/widgets/qtmessageboxes.h"
#include "tests/platform/widgets/dialogtesting.h"
#include "tests/support/probebehaviour.h"

using namespace platform;
using testsupport::control;
using testsupport::runOpen;

namespace {

constexpr int kEdit = 111;
constexpr int kButton = 1;
constexpr int kMenuCopy = 501;
constexpr int kMenuGrey = 502;

// Small editor dialog with a multi-line edit, a default button and a menu. The flag after each
// menu text is true for an item that starts greyed, here "&Undo".
DialogTemplate editorTemplate() {
    DialogTemplate t;
    t.name = "Editor";
    t.caption = "Editor";
    t.width = 200;
    t.height = 120;
    t.controls = {
        {kEdit, ControlKind::Edit, "", 4, 4, 180, 80, StyleMultiLine | StyleVScroll},
        {kButton, ControlKind::DefPushButton, "OK", 80, 95, 40, 14, StyleNone},
    };
    t.menu = {"TestMenu",
              {{"&Edit", {{kMenuCopy, "&Copy\tCtrl+C", false}, {kMenuGrey, "&Undo", true}}}}};
    return t;
}

// Types characters that have no key of their own, as an input method would.
void typeText(QWidget& widget, const QString& text) {
    // Each character travels as the text of a key press with no key code. sendEvent returns after
    // the widget has handled it, so the result can be checked at once.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&widget, &press);
    }
}

struct MenuProbe : testsupport::ProbeBehaviour {
    int menuOpened = 0;
    void onInitMenu(DialogWindow&) override { ++menuOpened; }
};

class DialogEditing : public ::testing::Test {
protected:
    QtDialogHost host;
    MenuProbe behaviour;
    DialogWindow* window = nullptr;

    void SetUp() override {
        // `window` is set when the dialog opens and may be used only while it runs, that is,
        // inside the callbacks given to runOpen.
        behaviour.init = [this](DialogWindow& d) { window = &d; };
    }
    // Runs the editor with `bytes` in its text area.
    void edit(const std::string& bytes, const std::function<void(QPlainTextEdit&)>& act) {
        // The earlier init is copied so that the new one can call it; calling `behaviour.init`
        // from inside would make it call itself. A test with an init of its own has to set it
        // before edit, and that init runs before the text is filled in.
        auto init = behaviour.init;
        behaviour.init = [&, init](DialogWindow& d) {
            init(d);
            d.setText(kEdit, bytes);
        };
        runOpen(host, editorTemplate(), behaviour, [&](QDialog& dialog) {
            auto* e = control<QPlainTextEdit>(dialog, kEdit);
            ASSERT_NE(e, nullptr);
            e->setFocus();
            act(*e);
        });
    }
};

TEST_F(DialogEditing, BytesThatAreNotUtf8ShowAsWindows1252AndTypingKeepsThatEncoding) {
    // A lone A9 is not valid UTF-8, so the bytes are read as Windows-1252, where 80 is the euro
    // sign. 81 has no character there; it is shown as U+0081 and comes back as the same byte.
    edit("Kronodex \xA9 \x80\x81", [&](QPlainTextEdit& e) {
        EXPECT_EQ(e.toPlainText(), QString::fromUtf8("Kronodex © €\u0081"));
        e.moveCursor(QTextCursor::End);
        typeText(e, QString::fromUtf8("é€"));
        // The typed characters are stored as single bytes, E9 and 80, in the encoding of the
        // loaded text.
        EXPECT_EQ(window->text(kEdit), "Kronodex \xA9 \x80\x81\xE9\x80");
        typeText(e, QString::fromUtf8("✓"));  // not in the encoding: refused
        EXPECT_EQ(window->text(kEdit), "Kronodex \xA9 \x80\x81\xE9\x80");
    });
}

TEST_F(DialogEditing, Utf8StaysUtf8AndOddBreaksSurviveAnEdit) {
    // Mixes a lone CR, CR CR LF, a bare LF and U+2028 (E2 80 A8). An editor that normalised line
    // ends would lose the difference, but the text has to come back byte for byte.
    const std::string text = "caf\xC3\xA9\rlone CR\r\r\nline\xE2\x80\xA8sep\nend";
    edit(text, [&](QPlainTextEdit& e) {
        EXPECT_EQ(window->text(kEdit), text);
        e.moveCursor(QTextCursor::End);
        QTest::keyClick(&e, Qt::Key_X);
        QTest::keyClick(&e, Qt::Key_Backspace);
        // Typing a letter and deleting it restores the text, yet the edit stays marked as
        // modified: the flag records that editing took place, not a difference.
        EXPECT_TRUE(window->editModified(kEdit));
        EXPECT_EQ(window->text(kEdit), text);
        typeText(e, QString::fromUtf8("ü"));
        // The same kind of typing adds two bytes here, C3 BC, because the loaded text was valid
        // UTF-8.
        EXPECT_EQ(window->text(kEdit), text + "\xC3\xBC");
    });
}

TEST_F(DialogEditing, EachLineKeepsItsBreakWhenLinesAreSplitOrJoined) {
    edit("one\r\r\ntwo\r\nthree", [&](QPlainTextEdit& e) {
        e.moveCursor(QTextCursor::Start);
        QTest::keyClicks(&e, "new");
        QTest::keyClick(&e, Qt::Key_Return);  // a line of its own before "one"
        // The new break is CR LF, while "one" keeps its CR CR LF: a break belongs to the line it
        // ends and moves with it.
        EXPECT_EQ(window->text(kEdit), "new\r\none\r\r\ntwo\r\nthree");
        QTest::keyClick(&e, Qt::Key_Backspace);  // joined again
        EXPECT_EQ(window->text(kEdit), "newone\r\r\ntwo\r\nthree");
        e.moveCursor(QTextCursor::EndOfLine);
        QTest::keyClick(&e, Qt::Key_Delete);  // "two" joins "newone", ending as "two" did
        EXPECT_EQ(window->text(kEdit), "newonetwo\r\nthree");
        QGuiApplication::clipboard()->setText("a\nb");
        // Selects "new", so the paste gives "a", a break and "b" joined to "onetwo". The
        // clipboard's bare LF goes in as CR LF.
        window->setEditSelection(kEdit, 0, 3);
        window->editCommand(kEdit, EditCommand::Paste);
        EXPECT_EQ(window->text(kEdit), "a\r\nbonetwo\r\nthree");
    });
}

TEST_F(DialogEditing, TextLimitRefusesTypingEnterAndPasteBeyondIt) {
    // The limit is set in init and so is in force before edit fills in the eight bytes.
    behaviour.init = [this](DialogWindow& d) {
        window = &d;
        d.setTextLimit(kEdit, 10);
    };
    edit("12345678", [&](QPlainTextEdit& e) {
        e.moveCursor(QTextCursor::End);
        // A line break counts as two bytes, so 8 + 2 reaches the limit of 10 exactly and is still
        // accepted.
        QTest::keyClick(&e, Qt::Key_Return);  // CR LF: 10 bytes
        EXPECT_EQ(window->text(kEdit), "12345678\r\n");
        QTest::keyClick(&e, Qt::Key_A);
        EXPECT_EQ(window->text(kEdit), "12345678\r\n");
        QGuiApplication::clipboard()->setText("zz");
        window->setEditSelection(kEdit, 0, 1);
        window->editCommand(kEdit, EditCommand::Paste);  // 11 bytes: refused
        EXPECT_EQ(window->text(kEdit), "12345678\r\n");
        // Replacing two characters with two keeps the length at 10, so this paste goes through.
        // The selected text is deducted before the limit is applied.
        window->setEditSelection(kEdit, 0, 2);
        window->editCommand(kEdit, EditCommand::Paste);
        EXPECT_EQ(window->text(kEdit), "zz345678\r\n");
    });
}

TEST_F(DialogEditing, SelectionCountsEachCrAndLfAndEditCommandsUseTheClipboard) {
    edit("ab\r\r\ncd\r\nef", [&](QPlainTextEdit& e) {
        EXPECT_FALSE(window->editModified(kEdit));
        // Offsets count the bytes of a break: "ab" and CR CR LF take 0 to 4, so "cd" lies from 5
        // up to, but not including, 7.
        window->setEditSelection(kEdit, 5, 7);
        EXPECT_EQ(e.textCursor().selectedText(), "cd");
        EXPECT_EQ(window->editSelection(kEdit), std::make_pair(5, 7));
        window->editCommand(kEdit, EditCommand::Copy);
        EXPECT_EQ(QtClipboard().text(), "cd");
        EXPECT_FALSE(window->editModified(kEdit));
        window->editCommand(kEdit, EditCommand::Cut);
        EXPECT_EQ(window->text(kEdit), "ab\r\r\n\r\nef");
        EXPECT_TRUE(window->editModified(kEdit));
        window->setEditSelection(kEdit, 0, 100);  // stops at the end
        // What is left is 2 + 3 + 2 + 2 = 9 long, so the end of 100 is brought back to 9.
        EXPECT_EQ(window->editSelection(kEdit), std::make_pair(0, 9));
        window->editCommand(kEdit, EditCommand::Clear);
        EXPECT_EQ(window->text(kEdit), "");
        // Clear deletes the selection without touching the clipboard, which still holds the "cd"
        // that was cut.
        EXPECT_TRUE(window->clipboardHasText());
        QtClipboard().setText("");
        QGuiApplication::clipboard()->clear();
        EXPECT_FALSE(window->clipboardHasText());
        window->setEditModified(kEdit, false);
        EXPECT_FALSE(window->editModified(kEdit));
    });
}

TEST_F(DialogEditing, MenuBarSitsAboveTheControlsAndAsksBeforeItOpens) {
    std::vector<int> chosen;
    behaviour.command = [&](DialogWindow&, int id, int) { chosen.push_back(id); };
    runOpen(host, editorTemplate(), behaviour, [&](QDialog& dialog) {
        auto* bar = dialog.findChild<QMenuBar*>("TestMenu");
        ASSERT_NE(bar, nullptr);
        EXPECT_LE(bar->geometry().bottom(), control(dialog, kEdit)->geometry().top());
        // Menu actions are found by an object name made of "menu_" and the command id; the bar
        // itself carries the menu's name from the template.
        auto* copy = dialog.findChild<QAction*>("menu_501");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->text(), "&Copy\tCtrl+C");
        EXPECT_FALSE(window->isMenuItemEnabled(kMenuGrey));
        QMenu* popup = bar->actions().front()->menu();
        popup->popup(QPoint(0, 0));  // opening it runs the hook first
        // onInitMenu has run by the time popup returns, so a program can still adjust the items
        // before the user picks one.
        EXPECT_EQ(behaviour.menuOpened, 1);
        popup->hide();
        copy->trigger();
        window->setMenuItemEnabled(kMenuCopy, false);
        // Qt ignores trigger on a disabled action, so `chosen` keeps the single entry from the
        // first trigger.
        copy->trigger();  // unavailable: nothing
        EXPECT_EQ(chosen, std::vector<int>{kMenuCopy});
    });
}

TEST_F(DialogEditing, ControlColoursAndAMessageBoxOwnedByTheDialog) {
    QtMessageBoxes boxes;
    runOpen(host, editorTemplate(), behaviour, [&](QDialog& dialog) {
        // The text colour comes first, then the background, both written as red, green, blue:
        // 0x00FFFF is (0, 255, 255) and 0x000080 is (0, 0, 128).
        window->setControlColors(kEdit, 0x00FFFF, 0x000080);
        auto* e = control<QPlainTextEdit>(dialog, kEdit);
        EXPECT_EQ(e->palette().color(QPalette::Base), QColor(0, 0, 128));
        EXPECT_EQ(e->palette().color(QPalette::Text), QColor(0, 255, 255));
        // The colours apply to this one control; the button beside it must not take them over.
        EXPECT_NE(control(dialog, kButton)->palette().color(QPalette::Button), QColor(0, 0, 128));
        // The scroll bar keeps the dialog's colours.
        EXPECT_EQ(e->verticalScrollBar()->palette().color(QPalette::WindowText),
                  dialog.palette().color(QPalette::WindowText));
        EXPECT_EQ(e->verticalScrollBar()->palette().color(QPalette::Window),
                  dialog.palette().color(QPalette::Window));
        QWidget* parentSeen = nullptr;
        // Has to be queued before the box is shown, because showOwnedBy does not return until it
        // is answered. The timer fires in the box's own event loop, notes the parent and presses
        // No, which comes back as IDNO.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            parentSeen = box->parentWidget();
            box->button(QMessageBox::No)->click();
        });
        EXPECT_EQ(boxes.showOwnedBy(*window, "Save?", "Warning", MB_YESNOCANCEL), IDNO);
        EXPECT_EQ(parentSeen, &dialog);
    });
}

}  // namespace
