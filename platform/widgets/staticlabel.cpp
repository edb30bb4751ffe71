#include "platform/widgets/staticlabel.h"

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

void StaticLabel::refresh() {
    QString shown = raw_;
    shown.remove(QLatin1Char('\r'));
    const bool mnemonic = target_ && shown.contains(QLatin1Char('&'));
    setBuddy(mnemonic ? target_.data() : nullptr);
    setText(mnemonic ? shown : withoutMnemonics(shown));
}

}  // namespace platform
