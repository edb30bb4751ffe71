/*
 * Draws text through a QPainter: textOut first fills the box the text will take with the
 * background colour, then writes the text over it, with whatever colours were set last.
 */
#include "platform/widgets/qtpaintcanvas.h"

#include <QFontMetrics>
#include <QPainter>

namespace platform {

namespace {

QColor toQColor(Rgb color) {
    return QColor(color.red, color.green, color.blue);
}

}  // namespace

QtPaintCanvas::QtPaintCanvas(QPainter& painter) : painter_(painter) {}

void QtPaintCanvas::setBackgroundColor(Rgb color) {
    background_ = toQColor(color);
}

void QtPaintCanvas::setTextColor(Rgb color) {
    text_ = toQColor(color);
}

void QtPaintCanvas::textOut(int x, int y, std::string_view text) {
    const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QFontMetrics metrics(painter_.font());
    painter_.fillRect(QRect(x, y, metrics.horizontalAdvance(value), metrics.height()), background_);
    painter_.setPen(text_);
    // QPainter places text by its baseline, so the ascent is added to make y the top of the line.
    painter_.drawText(QPoint(x, y + metrics.ascent()), value);
}

}  // namespace platform
