#pragma once

#include <QString>

#include "platform/dialog.h"
#include "platform/widgets/pictures.h"

class QAbstractButton;

namespace platform {

// Gives a button its face from its template text: a picture button shows the
// named picture; a button without text and with id 1 or 2 shows the stock OK or
// Cancel face (as the dialog library's stock buttons do); others show the text.
void applyButtonFace(QAbstractButton& button, ControlKind kind, int id, const QString& text,
                     const PictureLookup& pictures);

}  // namespace platform
