/*
 * Paints a titled group box by itself: two offset rectangles, then the title over the gap it
 * clears in the top line.
 */
#include "platform/widgets/groupframe.h"

#include <QPainter>

namespace platform {

GroupFrame::GroupFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

void GroupFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int top = metrics.height() / 2;
    // With a one-pixel pen, drawRect covers one pixel more than the rectangle's width and height.
    // In a box 100 pixels wide the light line thus ends at column 99, the last one.
    const QRect frame = rect().adjusted(0, top, -1, -1);
    // Etched: a dark line with a light one just inside it.
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));
    const QString text = title();
    if (text.isEmpty()) {
        return;
    }
    const int left = metrics.averageCharWidth() * 2;
    const QRect titleArea(left, 0, metrics.horizontalAdvance(text), metrics.height());
    // Filled after the frame is drawn, so the top line does not run through the letters.
    painter.fillRect(titleArea, palette().color(QPalette::Window));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

}  // namespace platform
