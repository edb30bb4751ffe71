#include "platform/widgets/singlelineedit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace platform {

namespace {

constexpr int kFrameKept = 3;  // pixels left between the text's room and the field's edge

}  // namespace

QRect SingleLineEdit::styleRoom() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

QRect SingleLineEdit::textRoom() const {
    return styleRoom().marginsRemoved(textMargins());
}

void SingleLineEdit::fitTextRoom() {
    const QRect room = styleRoom();
    const QFontMetrics metrics(font());
    // Vertically only what a line needs; at the sides all the padding beyond the
    // frame, since the template's width was made for a narrow frame.
    const int shortBy = std::max(0, metrics.height() - room.height());
    const int top = std::min((shortBy + 1) / 2, std::max(0, room.top() - kFrameKept));
    const int bottom =
        std::min(shortBy - top, std::max(0, height() - 1 - room.bottom() - kFrameKept));
    const int left = std::max(0, room.left() - kFrameKept);
    const int right = std::max(0, width() - 1 - room.right() - kFrameKept);
    const QMargins wanted(-left, -top, -right, -bottom);
    if (textMargins() != wanted) {
        setTextMargins(wanted);
    }
}

void SingleLineEdit::resizeEvent(QResizeEvent* event) {
    fitTextRoom();
    QLineEdit::resizeEvent(event);
}

void SingleLineEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        fitTextRoom();
    }
    QLineEdit::changeEvent(event);
}

}  // namespace platform
