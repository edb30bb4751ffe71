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

}  // namespace platform
