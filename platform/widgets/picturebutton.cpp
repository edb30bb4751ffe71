/*
 * Draws a push button's face from one of two stored pictures, picked anew at each repaint by
 * whether the button is down, and leaves the drawing to QPushButton while the up picture is null.
 */
#include "platform/widgets/picturebutton.h"

#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace platform {

PictureButton::PictureButton(QWidget* parent) : QPushButton(parent) {}

void PictureButton::setPictures(const QPixmap& up, const QPixmap& pressed) {
    up_ = up;
    pressed_ = pressed;
    update();
}

void PictureButton::clearPictures() {
    setPictures({}, {});
}

const QPixmap& PictureButton::shownPicture() const {
    return isDown() && !pressed_.isNull() ? pressed_ : up_;
}

void PictureButton::paintEvent(QPaintEvent* event) {
    if (!hasPictures()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is the face: scaled to the button, keeping its proportions.
    const QPixmap& picture = shownPicture();
    // A 100 by 50 picture in a 60 by 60 button becomes 60 by 30 and starts at (0, 15).
    const QSize size = picture.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawPixmap(target, picture);
    if (!isEnabled()) {
        // Half-transparent white over the picture gives the disabled look.
        painter.fillRect(target, QColor(255, 255, 255, 128));
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = target.adjusted(3, 3, -3, -3);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

}  // namespace platform
