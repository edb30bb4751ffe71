/*
 * Turns a numeric style into a modal message box and the button pressed into the matching result
 * id. Both show() and showOwnedBy() just pick the parent widget; showFor() configures the box,
 * runs its nested event loop and works out the answer. While that loop runs the box is listed in
 * open_, which is how dismissAll(), called from inside the loop, reaches it.
 */
#include "platform/widgets/qtmessageboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <vector>

#include "platform/widgets/classicmessagebox.h"
#include "platform/widgets/dialogwidget.h"
#include "platform/widgets/qtdialogwindow.h"

namespace platform {

namespace {

struct Button {
    QMessageBox::StandardButton qt;
    int result;
};

// The low four bits hold one value, not separate flags, so they are compared as a whole; an
// unlisted value gets a lone OK. The order matters to showFor(), which picks the default button by
// index.
std::vector<Button> buttonsOf(unsigned style) {
    switch (style & 0x0F) {
        case MB_OKCANCEL:
            return {{QMessageBox::Ok, IDOK_BOX}, {QMessageBox::Cancel, IDCANCEL_BOX}};
        case MB_ABORTRETRYIGNORE:
            return {{QMessageBox::Abort, IDABORT},
                    {QMessageBox::Retry, IDRETRY},
                    {QMessageBox::Ignore, IDIGNORE}};
        case MB_YESNOCANCEL:
            return {{QMessageBox::Yes, IDYES},
                    {QMessageBox::No, IDNO},
                    {QMessageBox::Cancel, IDCANCEL_BOX}};
        case MB_YESNO:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        case MB_RETRYCANCEL:
            return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL_BOX}};
        default:
            return {{QMessageBox::Ok, IDOK_BOX}};
    }
}

QMessageBox::Icon iconOf(unsigned style) {
    switch (style & 0xF0) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The length is passed because a string_view need not end in a null character.
QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QtMessageBoxes::QtMessageBoxes(QWidget* owner) : owner_(owner) {}

int QtMessageBoxes::show(bool owned, std::string_view text, std::string_view caption,
                         unsigned style) {
    // owner_ becomes null when its widget is destroyed, so an owned box asked for after that opens
    // without a parent.
    return showFor(owned ? owner_.data() : nullptr, text, caption, style);
}

int QtMessageBoxes::showOwnedBy(DialogWindow& owner, std::string_view text,
                                std::string_view caption, unsigned style) {
    // The pointer cast gives null for another kind of DialogWindow, and the box then belongs to
    // owner_ instead.
    auto* dialog = dynamic_cast<QtDialogWindow*>(&owner);
    return showFor(dialog ? static_cast<QWidget*>(&dialog->widget()) : owner_.data(), text, caption,
                   style);
}

int QtMessageBoxes::showFor(QWidget* owner, std::string_view text, std::string_view caption,
                            unsigned style) {
    ClassicMessageBox box(owner);
    box.setObjectName(QStringLiteral("messageBox"));
    box.setWindowRole(QStringLiteral("messageBox"));
    // Tested before the owner, so a task-modal box blocks the whole program even when it has one.
    if (style & MB_TASKMODAL) {
        // Every window of the program waits, though the box has no owner.
        box.setWindowModality(Qt::ApplicationModal);
    } else if (owner) {
        box.setWindowModality(Qt::WindowModal);  // the tray icon still answers
    }
    box.setIcon(iconOf(style));
    box.setWindowTitle(qText(caption));
    // Plain text: texts may carry file names and window titles, never markup.
    box.setTextFormat(Qt::PlainText);
    QString body = qText(text);
    // "\r\n" becomes a plain "\n", which alone breaks the line.
    body.remove(QLatin1Char('\r'));
    box.setText(body);
    const std::vector<Button> buttons = buttonsOf(style);
    bool hasCancel = false;
    for (const Button& button : buttons) {
        box.addButton(button.qt);
        hasCancel = hasCancel || button.result == IDCANCEL_BOX;
    }
    // A lone button stays the default whatever the style asks. MB_YESNO with MB_DEFBUTTON2 has two
    // buttons, so index 1 makes No the default.
    const std::size_t defaultIndex = (style & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[defaultIndex].qt);
    // Escape answers Cancel where there is one, or the lone OK. Yes/No and Abort/Retry/Ignore
    // offer no neutral answer, so Escape is turned off for them.
    if (hasCancel) {
        box.setEscapeButton(QMessageBox::Cancel);
    } else if (buttons.size() == 1) {
        box.setEscapeButton(QMessageBox::Ok);
    } else {
        box.setEscapeAllowed(false);
    }
    // The box lives on this stack frame, so its entry must go as soon as exec() returns. A box
    // opened from within this loop adds and removes its own entry first, which keeps pop_back()
    // matched to this box.
    open_.emplace_back(&box);
    const QPointer<QWidget> boxOwner(owner);
    box.exec();
    open_.pop_back();
    // Without a window manager nobody hands the keyboard back when the box
    // closes: the dialog that owns it takes it again.
    if (boxOwner && qobject_cast<DialogWidget*>(boxOwner->window()) &&
        boxOwner->window()->isVisible()) {
        boxOwner->window()->activateWindow();
    }
    // With no button clicked this is NoButton, which matches no entry, and the search falls
    // through to the way out below.
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const Button& button : buttons) {
        if (button.qt == pressed) {
            return button.result;
        }
    }
    // Ended without a button (the owner went away): the answer that changes least.
    for (int wayOut : {int(IDCANCEL_BOX), int(IDNO), int(IDABORT)}) {
        for (const Button& button : buttons) {
            if (button.result == wayOut) {
                return wayOut;
            }
        }
    }
    // Reached just for the lone OK, since each other set holds Cancel, No or Abort. A dismissed
    // Yes/No box, for example, has already returned IDNO.
    return buttons.front().result;
}

// Goes from the innermost box outwards, as the nested loops must unwind in that order. done() ends
// a loop but leaves open_ alone; each showFor() removes its own entry once control is back there.
void QtMessageBoxes::dismissAll() {
    // done() without a click: show() then answers what changes least.
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        if (*it) {
            (*it)->done(0);
        }
    }
}

void QtMessageBoxes::beep() {
    QApplication::beep();
}

}  // namespace platform
