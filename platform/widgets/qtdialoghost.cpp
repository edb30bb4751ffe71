#include "platform/widgets/qtdialoghost.h"

#include <QApplication>

#include "platform/widgets/qtdialogwindow.h"

namespace platform {

QtDialogHost::QtDialogHost(QWidget* owner) : owner_(owner) {}

int QtDialogHost::runModal(const DialogTemplate& dialogTemplate, DialogBehaviour& behaviour) {
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) {
        parent = owner_;
    }
    QtDialogWindow window(dialogTemplate, behaviour, pictures_, parent);
    return window.run();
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
    auto window = std::make_unique<QtDialogWindow>(dialogTemplate, behaviour, pictures_, nullptr);
    window->startModeless(visible);
    return window;
}

void QtDialogHost::pumpMessages() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace platform
