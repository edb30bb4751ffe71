#pragma once

#include "platform/dialog.h"
#include "platform/windowlessdialog.h"

namespace setup {

// A dialog without a window, for an unattended run: a windowless dialog with no
// clipboard, which UnattendedDialogHost answers through its user actions (click,
// type, Escape).
class HeadlessDialog final : public platform::WindowlessDialog {
public:
    // A modeless dialog (`modeless`) has no dialog keyboard handling and runs the
    // behaviour's onDestroy when it goes.
    HeadlessDialog(const platform::DialogTemplate& dialogTemplate,
                   platform::DialogBehaviour& behaviour, bool modeless)
        : WindowlessDialog(dialogTemplate, behaviour, nullptr) {
        if (modeless) {
            makeModeless();
        }
    }
};

}  // namespace setup
