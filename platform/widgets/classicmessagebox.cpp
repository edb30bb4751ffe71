/*
 * Swallows the Escape key and close requests while escapeAllowed_ is off, so that neither
 * dismisses the box, and centres the box each time it is shown.
 */
#include "platform/widgets/classicmessagebox.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace platform {

void ClassicMessageBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !escapeAllowed_) {
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void ClassicMessageBox::closeEvent(QCloseEvent* event) {
    if (!escapeAllowed_) {
        event->ignore();
        return;
    }
    QMessageBox::closeEvent(event);
}

void ClassicMessageBox::showEvent(QShowEvent* event) {
    // The base class goes first, as its handler may size and place the box; moving it earlier
    // could be undone.
    QMessageBox::showEvent(event);
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : nullptr;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace platform
