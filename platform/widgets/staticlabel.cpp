#include "platform/widgets/staticlabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

namespace platform {

namespace {

// "&&" stands for one "&"; a single "&" only marks the next character.
QString withoutMnemonics(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        shown.append(text[i]);
    }
    return shown;
}

// `text` broken into the lines that fit `width` and `height` in `font`, the last
// one cut with an ellipsis when more would be needed; `cut` tells whether it was.
QString fittedText(const QString& text, const QFont& font, int width, int height, bool& cut) {
    const QFontMetrics metrics(font);
    // The lines the height holds, measured as the label measures its text.
    int room = 1;
    for (QString probe = QStringLiteral("X\nX");
         metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::AlignLeft, probe).height() <= height;
         probe += QStringLiteral("\nX")) {
        ++room;
    }
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    cut = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() + 1 == room && line.textStart() + line.textLength() < laidOut.size()) {
            const QString rest = laidOut.mid(line.textStart()).replace(QChar::LineSeparator, ' ');
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            cut = true;
            break;
        }
        lines << laidOut.mid(line.textStart(), line.textLength())
                     .remove(QChar::LineSeparator)
                     .trimmed();
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

StaticLabel::StaticLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void StaticLabel::setRawText(const QString& text) {
    raw_ = text;
    refresh();
}

void StaticLabel::setMnemonicTarget(QWidget* target) {
    target_ = target;
    refresh();
}

void StaticLabel::setEndEllipsis(bool on) {
    endEllipsis_ = on;
    refresh();
}

void StaticLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (endEllipsis_) {
        refresh();
    }
}

void StaticLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (endEllipsis_ && event->type() == QEvent::FontChange) {
        refresh();
    }
}

void StaticLabel::refresh() {
    QString shown = raw_;
    shown.remove(QLatin1Char('\r'));
    const bool mnemonic = target_ && shown.contains(QLatin1Char('&'));
    setBuddy(mnemonic ? target_.data() : nullptr);
    shown = mnemonic ? shown : withoutMnemonics(shown);
    // The lines are broken here, so the label's own word wrap must not break
    // them again.
    setWordWrap(!endEllipsis_ || mnemonic);
    if (endEllipsis_ && !mnemonic) {
        const QRect room = contentsRect();
        bool cut = false;
        const QString whole = shown;
        shown = fittedText(whole, font(), room.width(), room.height(), cut);
        setToolTip(cut ? whole : QString());
    }
    if (text() != shown) {
        setText(shown);
    }
}

}  // namespace platform
