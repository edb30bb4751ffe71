/*
 * Drives a real Qt dialog from inside its own modal event loop. run() arms a zero timer before the
 * blocking runModal call; when the loop fires it, the handler takes the active modal widget and
 * the window that Capture noted in onInit, wraps both in a User and hands that to the callback.
 * User looks controls up by id and sends them QTest mouse and key events. A second zero timer then
 * ends a dialog that is still visible, which lets runModal return.
 */
#pragma once

#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/widgets/arrowpair.h"
#include "platform/widgets/qtdialoghost.h"
#include "tests/platform/dialogfaces/dialoguser.h"

namespace testsupport {

// The Qt dialog window on the offscreen platform, acted on with QTest as a user
// would: mouse clicks on the controls found by objectName, keys typed into them.
class QtFace {
public:
    // Runs the dialog modally and calls `whileOpen` (when given) from inside its
    // event loop. A dialog still open afterwards is ended with -1, so a failing
    // test cannot hang.
    int run(const platform::DialogTemplate& dialogTemplate, platform::DialogBehaviour& behaviour,
            const WhileOpen& whileOpen) {
        Capture capture(behaviour);
        // Held by value in the timer's handler, which can outlive this call: if runModal returns
        // before an event loop ran, the timer fires in a later loop, when the locals captured by
        // reference are gone. The flag is true by then, so the handler leaves before touching
        // them.
        auto finished = std::make_shared<bool>(false);
        QTimer::singleShot(0, [&, finished] {
            if (*finished) {
                return;  // ended before its event loop ran
            }
            QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !capture.window) {
                ADD_FAILURE() << "no modal dialog is running";
                return;
            }
            if (whileOpen) {
                User user(*dialog, *capture.window);
                whileOpen(user);
            }
            // Holds only a QPointer, which turns null if the dialog is deleted before the timer
            // fires. A dialog the callback already ended is no longer visible and keeps its own
            // result.
            QTimer::singleShot(0, [dialog] {
                if (dialog && dialog->isVisible()) {
                    dialog->done(-1);
                }
            });
        });
        const int result = host_.runModal(dialogTemplate, capture);
        *finished = true;
        return result;
    }

private:
    // Passes everything on to the test's behaviour and keeps the window it was given.
    struct Capture final : platform::DialogBehaviour {
        explicit Capture(platform::DialogBehaviour& passedTo) : inner(passedTo) {}
        void onInit(platform::DialogWindow& d) override {
            // Noted for run()'s timer handler, which reports a failure while this is still null.
            window = &d;
            inner.onInit(d);
        }
        void onCommand(platform::DialogWindow& d, int id, int notify) override {
            inner.onCommand(d, id, notify);
        }
        void onInitMenu(platform::DialogWindow& d) override { inner.onInitMenu(d); }
        void onClose(platform::DialogWindow& d) override { inner.onClose(d); }
        void onDestroy(platform::DialogWindow& d) override { inner.onDestroy(d); }

        platform::DialogBehaviour& inner;
        platform::DialogWindow* window = nullptr;
    };

    class User final : public DialogUser {
    public:
        User(QDialog& dialog, platform::DialogWindow& window) : dialog_(&dialog), window_(window) {}
        platform::DialogWindow& window() override { return window_; }
        bool isOpen() const override { return dialog_ && dialog_->isVisible(); }

        void click(int id) override {
            if (QWidget* widget = control(id)) {
                QTest::mouseClick(widget, Qt::LeftButton);
            }
        }
        void lineUp(int id) override {
            if (auto* arrows = control<platform::ArrowPair>(id)) {
                QTest::mouseClick(arrows->firstArrow(), Qt::LeftButton);
            }
        }
        void lineDown(int id) override {
            if (auto* arrows = control<platform::ArrowPair>(id)) {
                QTest::mouseClick(arrows->secondArrow(), Qt::LeftButton);
            }
        }
        void type(int id, std::string_view text) override {
            QWidget* widget = control(id);
            if (!widget) {
                return;
            }
            widget->setFocus();
            // With everything selected, the first typed character replaces the old text. The two
            // edit classes share no selectAll, hence the casts.
            if (auto* line = qobject_cast<QLineEdit*>(widget)) {
                line->selectAll();
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
                plain->selectAll();
            }
            QTest::keyClicks(widget, QString::fromUtf8(text.data(), qsizetype(text.size())));
        }
        void insert(int id, std::string_view text) override {
            if (QWidget* widget = control(id)) {
                // Nothing is selected here: setFocus() without a reason leaves the caret and
                // selection as they are, and the keys land there.
                widget->setFocus();
                QTest::keyClicks(widget, QString::fromUtf8(text.data(), qsizetype(text.size())));
            }
        }
        void choose(int id, int index) override {
            if (auto* list = control<QListWidget>(id)) {
                clickItem(*list, index);
            } else if (auto* combo = control<QComboBox>(id)) {
                // The keyboard walks a closed drop-down list one line at a time.
                while (combo->currentIndex() != index) {
                    // From index 3 to 1 this takes two Up keys. For index 9 in a list of four,
                    // Down stops moving at 3, the index equals `before`, and the loop ends instead
                    // of running for ever.
                    const int before = combo->currentIndex();
                    QTest::keyClick(combo, before < index ? Qt::Key_Down : Qt::Key_Up);
                    if (combo->currentIndex() == before) {
                        break;
                    }
                }
            }
        }
        void doubleClick(int id, int index) override {
            if (auto* list = control<QListWidget>(id); list && list->item(index)) {
                clickItem(*list, index);
                // Measured after the single click, in case that click scrolled the list. The
                // rectangle is in viewport coordinates, so the viewport gets the event.
                const QPoint centre = list->visualItemRect(list->item(index)).center();
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
            }
        }
        void pressEnter() override { QTest::keyClick(keyTarget(), Qt::Key_Return); }
        void pressEscape() override { QTest::keyClick(keyTarget(), Qt::Key_Escape); }
        void pressKey(int id, platform::StepKey key) override {
            if (QWidget* widget = control(id)) {
                widget->setFocus();
                QTest::keyClick(widget, key == platform::StepKey::Up ? Qt::Key_Up : Qt::Key_Down);
            }
        }
        void close() override {
            if (dialog_) {
                dialog_->close();
            }
        }
        void chooseMenuItem(int id) override {
            QAction* item =
                dialog_ ? dialog_->findChild<QAction*>(QStringLiteral("menu_%1").arg(id)) : nullptr;
            QMenuBar* bar = dialog_ ? dialog_->findChild<QMenuBar*>() : nullptr;
            if (!item || !bar) {
                return;
            }
            for (QAction* popup : bar->actions()) {
                if (popup->menu() && popup->menu()->actions().contains(item)) {
                    // Popping up emits the menu's aboutToShow, so the enabled state is read only
                    // after handlers of that signal had their chance to change it. popup() does
                    // not wait for a choice as exec() would, so the code goes on to trigger and
                    // hide.
                    popup->menu()->popup(bar->mapToGlobal(QPoint(0, bar->height())));
                    if (item->isEnabled()) {
                        item->trigger();
                    }
                    popup->menu()->hide();
                }
            }
        }

    private:
        // A control of another type gives null, which is how choose() tells a list box from a
        // drop-down list. Id 12 is looked up as "ctl_12".
        template <typename Widget = QWidget>
        Widget* control(int id) const {
            return dialog_ ? dialog_->findChild<Widget*>(QStringLiteral("ctl_%1").arg(id))
                           : nullptr;
        }
        static void clickItem(QListWidget& list, int index) {
            if (QListWidgetItem* item = list.item(index)) {
                QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                                  list.visualItemRect(item).center());
            }
        }
        // focusWidget() gives the child that last had setFocus called on it, even while the window
        // is inactive. Without one, the key goes to the dialog itself.
        QWidget* keyTarget() const {
            QWidget* focused = dialog_ ? dialog_->focusWidget() : nullptr;
            return focused ? focused : dialog_.data();
        }

        QPointer<QDialog> dialog_;
        platform::DialogWindow& window_;
    };

    platform::QtDialogHost host_;
};

}  // namespace testsupport
