#pragma once

#include <QStyledItemDelegate>

namespace platform {

// Draws list items with their tabs expanded to one tab stop (in pixels), and
// makes every item at least `extent` pixels wide so the list scrolls across that
// width: a list box's tab stop and horizontal extent.
class TabStopDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TabStopDelegate(QObject* parent = nullptr);

    void setTabStop(int pixels) { tabStop_ = pixels; }
    int tabStop() const { return tabStop_; }
    void setExtent(int pixels) { extent_ = pixels; }
    int extent() const { return extent_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Every row's height: a list box's rows are one font line each.
    static int rowHeight(const QFontMetrics& metrics);

private:
    int textWidth(const QStyleOptionViewItem& option, const QString& text) const;

    int tabStop_ = 0;  // 0: tabs every eight average characters
    int extent_ = 0;
};

}  // namespace platform
