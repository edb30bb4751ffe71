/*
 * Paints and measures list items whose text contains tabs. Both paths take their tab distance from
 * tabOption(), so the measured width agrees with what is drawn. The style still draws the item's
 * background and selection; only the text is drawn here.
 */
#include "platform/widgets/tabstopdelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace platform {

namespace {

constexpr int kTextMargin = 2;

QTextOption tabOption(int tabStop, const QFontMetrics& metrics) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // One stop, then further ones at the same distance, as a list box expands tabs.
    option.setTabStopDistance(tabStop > 0 ? tabStop : 8 * metrics.averageCharWidth());
    return option;
}

}  // namespace

TabStopDelegate::TabStopDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

int TabStopDelegate::textWidth(const QStyleOptionViewItem& option, const QString& text) const {
    QTextLayout layout(text, option.font);
    layout.setTextOption(tabOption(tabStop_, option.fontMetrics));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // Adding 0.5 before the cast rounds to the nearest pixel: 40.6 becomes 41.
    return line.isValid() ? static_cast<int>(line.naturalTextWidth() + 0.5) : 0;
}

void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // The text is taken out before the style draws the item, or it would appear twice, once
    // without these tab stops.
    item.text.clear();
    const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    const bool selected = option.state & QStyle::State_Selected;
    // The view uses the same painter for other items, so font and pen are put back afterwards.
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect area = option.rect.adjusted(kTextMargin, 0, 0, 0);
    QTextOption textOption = tabOption(tabStop_, option.fontMetrics);
    textOption.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    painter->drawText(area, text, textOption);
    painter->restore();
}

QSize TabStopDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // A text 96 pixels wide needs 100 with both margins; an extent of 300 would raise that to 300,
    // while an extent of 0 changes nothing.
    size.setWidth(std::max(textWidth(item, item.text) + 2 * kTextMargin, extent_));
    size.setHeight(rowHeight(option.fontMetrics));
    return size;
}

int TabStopDelegate::rowHeight(const QFontMetrics& metrics) {
    // One font line and a pixel above and below it for the selection bar.
    return metrics.height() + 2;
}

}  // namespace platform
