/*
 * Fits a list's height to whole rows: placeIn stores the template's rectangle, and fitToWholeRows
 * measures from it, both then and after the horizontal scroll bar's range changes.
 */
#include "platform/widgets/listbox.h"

#include <algorithm>

#include <QScrollBar>

#include "platform/widgets/tabstopdelegate.h"

namespace platform {

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
    // A horizontal scroll bar that comes or goes changes the rows' room.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        // Queued, so the resize does not run inside the scroll bar's own signal.
        QMetaObject::invokeMethod(
            this, [this] { fitToWholeRows(); }, Qt::QueuedConnection);
    });
}

int ListBox::rowHeight() const {
    return TabStopDelegate::rowHeight(fontMetrics());
}

void ListBox::placeIn(const QRect& area, bool integral) {
    area_ = area;
    integral_ = integral;
    setGeometry(area);
    fitToWholeRows();
}

void ListBox::fitToWholeRows() {
    if (!integral_ || area_.isNull()) {
        return;
    }
    const int frame = 2 * frameWidth();
    const bool barShown = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ||
                          (horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                           horizontalScrollBar()->maximum() > horizontalScrollBar()->minimum());
    const int bar = barShown ? horizontalScrollBar()->sizeHint().height() : 0;
    // Measured from area_, not the current height, so the box can grow again. With an area 100
    // high, a frame of 2 and rows of 16, 6 rows fit and the height is 98; a bar of 15 leaves 5
    // rows and 97.
    const int room = area_.height() - frame - bar;
    const int rows = std::max(1, room / rowHeight());
    const int height = std::min(area_.height(), rows * rowHeight() + frame + bar);
    if (height != this->height()) {
        resize(width(), height);
    }
}

}  // namespace platform
