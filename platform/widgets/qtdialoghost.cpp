#include "platform/widgets/qtdialoghost.h"

#include <QApplication>

#include "platform/widgets/qtdialogwindow.h"

namespace platform {

QtDialogHost::QtDialogHost(QWidget* owner) : owner_(owner) {}

QWidget* QtDialogHost::nextOwner() const {
    for (auto it = running_.rbegin(); it != running_.rend(); ++it) {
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
    running_.emplace_back(&window.widget());
    const int result = window.run();
    running_.pop_back();
    return result;
}

}  // namespace platform
