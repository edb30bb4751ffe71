/*
 * Keeps a value, a maximum and a look, and draws them. Each setter stores what it is given and
 * asks for a repaint; the value is clamped at reading, so value and maximum can be set in either
 * order.
 */
#include "platform/widgets/bargauge.h"

#include <algorithm>

#include <QPainter>

namespace platform {

BarGauge::BarGauge(QWidget* parent) : QWidget(parent) {}

void BarGauge::setMaximum(long maximum) {
    maximum_ = maximum;
    update();
}

void BarGauge::setValue(long value) {
    value_ = value;
    update();
}

void BarGauge::setBarColor(QColor color) {
    barColor_ = color;
    update();
}

void BarGauge::setShowPercent(bool show) {
    showPercent_ = show;
    update();
}

int BarGauge::percent() const {
    if (maximum_ <= 0) {
        return 0;
    }
    // Multiplying before dividing keeps the fraction, and the result rounds down: 2 of 3 gives 200
    // / 3 = 66.
    const long long clamped = std::clamp<long long>(value_, 0, maximum_);
    return static_cast<int>(clamped * 100 / maximum_);
}

void BarGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, so the frame is
    // made that much smaller.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(inside, Qt::white);
    QRect bar = inside;
    bar.setWidth(maximum_ <= 0
                     ? 0
                     : static_cast<int>(static_cast<long long>(inside.width()) *
                                        std::clamp<long long>(value_, 0, maximum_) / maximum_));
    painter.fillRect(bar, barColor_);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(frame);
    if (!showPercent_) {
        return;
    }
    // The percentage reads dark on the empty part and light on the bar.
    const QString text = QString::number(percent()) + QLatin1Char('%');
    painter.setPen(Qt::black);
    // Both passes draw the same text at the same place; the clips split it at the bar's end, even
    // within a digit.
    painter.setClipRect(inside.adjusted(bar.width(), 0, 0, 0));
    painter.drawText(inside, Qt::AlignCenter, text);
    painter.setPen(Qt::white);
    painter.setClipRect(bar);
    painter.drawText(inside, Qt::AlignCenter, text);
}

}  // namespace platform
