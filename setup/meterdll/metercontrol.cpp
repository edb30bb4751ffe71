#include "setup/meterdll/metercontrol.h"

#include <QPainter>
#include <QStyleOptionFrame>

#include "platform/controlclasses.h"

namespace meterdll {

MeterControl::MeterControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("meter"));
}

void MeterControl::setTotal(int total) {
    total_ = std::max(total, 0);
    update();
}

void MeterControl::setCompleted(int completed) {
    completed_ = std::max(completed, 0);
    update();
}

void MeterControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(frame);
    if (total_ <= 0) {
        return;
    }
    const int done = std::min(completed_, total_);
    const int percent = static_cast<int>(static_cast<long long>(done) * 100 / total_);
    const QRect inside = frame.adjusted(2, 2, -1, -1);
    const int filled = static_cast<int>(static_cast<long long>(inside.width()) * done / total_);
    const QRect bar(inside.left(), inside.top(), filled, inside.height());
    painter.fillRect(bar, palette().color(QPalette::Highlight));
    const QString figure = QStringLiteral("%1%").arg(percent);
    // The figure is drawn in the text colour over the empty part and inverted
    // over the bar, so it reads across the edge.
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(inside, Qt::AlignCenter, figure);
    painter.setClipRect(bar);
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.drawText(inside, Qt::AlignCenter, figure);
}

namespace {

QWidget* makeMeter(QWidget* parent) {
    return new MeterControl(parent);
}

// Loading the library registers the class with the program that loads it;
// freeing it withdraws the class.
__attribute__((constructor)) void registerMeterClass() {
    kx_RegisterControlClass("meter", makeMeter);
}

__attribute__((destructor)) void unregisterMeterClass() {
    kx_UnregisterControlClass("meter");
}

}  // namespace

}  // namespace meterdll
