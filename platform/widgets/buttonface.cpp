/*
 * Clears what a button showed before, then gives it the first face that applies: its picture, the
 * stock OK or Cancel, or the template text. Because of the clearing, the same button can be given
 * a new face later.
 */
#include "platform/widgets/buttonface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStyle>

#include "platform/dialogrules.h"
#include "platform/widgets/picturebutton.h"

namespace platform {

namespace {

bool isStockButton(ControlKind kind, int id, const QString& text) {
    const bool pushKind = kind == ControlKind::PushButton || kind == ControlKind::DefPushButton ||
                          kind == ControlKind::PictureButton;
    return pushKind && text.isEmpty() && (id == IDOK || id == IDCANCEL);
}

void showStockFace(QAbstractButton& button, int id) {
    QStyle* style = button.style() ? button.style() : QApplication::style();
    const bool ok = id == IDOK;
    button.setIcon(
        style->standardIcon(ok ? QStyle::SP_DialogOkButton : QStyle::SP_DialogCancelButton));
    button.setText(ok ? QStringLiteral("&OK") : QStringLiteral("&Cancel"));
}

}  // namespace

void applyButtonFace(QAbstractButton& button, ControlKind kind, int id, const QString& text,
                     const PictureLookup& pictures) {
    button.setIcon(QIcon());
    button.setText(QString());
    auto* pictureButton = qobject_cast<PictureButton*>(&button);
    if (pictureButton) {
        pictureButton->clearPictures();
    }
    if (kind == ControlKind::PictureButton) {
        const QPixmap picture = pictures ? pictures(text) : QPixmap();
        if (!picture.isNull() && pictureButton) {
            // The lookup can be called without a test here, since the picture just came from it.
            const QString pressed = QString::fromStdString(PressedPictureName(text.toStdString()));
            pictureButton->setPictures(picture, pictures(pressed));
            return;
        }
        if (!picture.isNull()) {
            button.setIcon(QIcon(picture));
            // The icon stays 6 pixels smaller than the button each way, at most 74 by 24 on a
            // button of 80 by 30, so the button needs its final size before this call.
            button.setIconSize(picture.size().boundedTo(button.size() - QSize(6, 6)));
            return;
        }
    }
    if (isStockButton(kind, id, text)) {
        showStockFace(button, id);
        return;
    }
    // A picture button's text is the name of its picture, so when the picture is missing the
    // button stays blank rather than showing that name.
    if (kind != ControlKind::PictureButton) {
        button.setText(text);
    }
}

}  // namespace platform
