/*
 * Builds two tool buttons and passes their clicks on as the pair's own signals. The orientation
 * picks the arrow shapes once, at construction, and decides at each resize which way the area is
 * split.
 */
#include "platform/widgets/arrowpair.h"

#include <QToolButton>

namespace platform {

namespace {

QToolButton* makeArrow(QWidget* parent, Qt::ArrowType type, const char* name) {
    auto* arrow = new QToolButton(parent);
    arrow->setArrowType(type);
    // A held button emits clicked again and again, which is what repeats lineUp or lineDown.
    arrow->setAutoRepeat(true);
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setObjectName(QLatin1String(name));
    return arrow;
}

}  // namespace

ArrowPair::ArrowPair(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent),
      orientation_(orientation),
      first_(
          makeArrow(this, orientation == Qt::Horizontal ? Qt::LeftArrow : Qt::UpArrow, "lineUp")),
      second_(makeArrow(this, orientation == Qt::Horizontal ? Qt::RightArrow : Qt::DownArrow,
                        "lineDown")) {
    connect(first_, &QToolButton::clicked, this, &ArrowPair::lineUp);
    connect(second_, &QToolButton::clicked, this, &ArrowPair::lineDown);
}

void ArrowPair::resizeEvent(QResizeEvent*) {
    if (orientation_ == Qt::Horizontal) {
        const int half = width() / 2;
        first_->setGeometry(0, 0, half, height());
        // The second arrow takes the odd pixel: a width of 15 gives 7 and 8.
        second_->setGeometry(half, 0, width() - half, height());
    } else {
        const int half = height() / 2;
        first_->setGeometry(0, 0, width(), half);
        second_->setGeometry(0, half, width(), height() - half);
    }
}

}  // namespace platform
