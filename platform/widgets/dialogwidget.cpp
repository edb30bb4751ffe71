#include "platform/widgets/dialogwidget.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace platform {

DialogWidget::DialogWidget(QWidget* parent) : QDialog(parent) {}

// QDialog rejects on Escape and on close; here those go to the behaviour instead.
void DialogWidget::reject() {}

void DialogWidget::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        if (onEnter) {
            onEnter();
        }
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        event->accept();
        if (onEscape) {
            onEscape();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogWidget::closeEvent(QCloseEvent* event) {
    // The dialog stays unless the behaviour ends it (done() hides it).
    event->ignore();
    if (onCloseRequest) {
        onCloseRequest();
    }
}

void DialogWidget::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (onShown) {
        onShown();
    }
}

}  // namespace platform
