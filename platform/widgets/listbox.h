#pragma once

#include <QListWidget>

namespace platform {

// A list box: rows of one height, one font line each. With an integral height
// (the default) the box shrinks from the template's height to a whole number of
// rows, so the last row is never partly hidden; it grows back when a scroll bar
// comes or goes, always within the template's height.
class ListBox final : public QListWidget {
    Q_OBJECT

public:
    explicit ListBox(QWidget* parent = nullptr);

    // The row height every item takes.
    int rowHeight() const;
    // Places the box in `area` (the template's rectangle), shrinking it to whole
    // rows when `integral` is set.
    void placeIn(const QRect& area, bool integral);

private:
    void fitToWholeRows();

    QRect area_;
    bool integral_ = true;
};

}  // namespace platform
