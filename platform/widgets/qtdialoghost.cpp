/*
 * Creates dialog windows from templates and picks the parent for each, keeping the stack running_
 * of the dialogs that runModal() has open so that a nested one is parented to the innermost.
 */
#include "platform/widgets/qtdialoghost.h"

#include <QApplication>

#include "platform/widgets/qtdialogwindow.h"

namespace platform {

QtDialogHost::QtDialogHost(QWidget* owner) : owner_(owner) {}

QWidget* QtDialogHost::nextOwner() const {
    for (auto it = running_.rbegin(); it != running_.rend(); ++it) {
        // An entry turns null when its widget is destroyed early, with its parent for instance;
        // the search then goes on outwards.
        if (*it) {
            return it->data();
        }
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return owner_;
}

int QtDialogHost::runModal(const DialogTemplate& dialogTemplate, DialogBehaviour& behaviour) {
    QtDialogWindow window(dialogTemplate, behaviour, pictures_, nextOwner());
    // Pushed after construction, so nextOwner() above cannot return the new dialog as its own
    // parent.
    running_.emplace_back(&window.widget());
    const int result = window.run();
    running_.pop_back();
    return result;
}

int QtDialogHost::runModalOwnedBy(DialogWindow& owner, const DialogTemplate& dialogTemplate,
                                  DialogBehaviour& behaviour) {
    auto* ownerWindow = dynamic_cast<QtDialogWindow*>(&owner);
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent && ownerWindow) {
        parent = &ownerWindow->widget();
    }
    QtDialogWindow window(dialogTemplate, behaviour, pictures_, parent ? parent : owner_.data());
    return window.run();
}

std::unique_ptr<DialogWindow> QtDialogHost::createModeless(const DialogTemplate& dialogTemplate,
                                                           DialogBehaviour& behaviour,
                                                           bool visible) {
    // No parent: the caller owns the window, and onInit has run by the time it gets it.
    auto window = std::make_unique<QtDialogWindow>(dialogTemplate, behaviour, pictures_, nullptr);
    window->startModeless(visible);
    return window;
}

void QtDialogHost::pumpMessages() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace platform
