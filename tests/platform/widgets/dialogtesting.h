#pragma once

#include <functional>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/dialog.h"

namespace testsupport {

// The child control of a Qt dialog with the given id, as its objectName says.
template <typename Widget = QWidget>
Widget* control(QWidget& dialog, int id) {
    return dialog.findChild<Widget*>(QStringLiteral("ctl_%1").arg(id));
}

// Runs the dialog modally and calls `whileOpen` from inside its event loop. A
// dialog still open afterwards is ended with -1, so a failing test cannot hang.
inline int runOpen(platform::DialogHost& host, const platform::DialogTemplate& dialogTemplate,
                   platform::DialogBehaviour& behaviour,
                   const std::function<void(QDialog&)>& whileOpen) {
    QTimer::singleShot(0, [&] {
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog is running";
            return;
        }
        EXPECT_EQ(dialog->objectName().toStdString(), dialogTemplate.name);
        whileOpen(*dialog);
        QTimer::singleShot(0, [dialog] {
            if (dialog && dialog->isVisible()) {
                dialog->done(-1);
            }
        });
    });
    return host.runModal(dialogTemplate, behaviour);
}

}  // namespace testsupport
