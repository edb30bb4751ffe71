#include "platform/widgets/multilineedit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QStringList>
#include <QTextBlock>

namespace platform {

namespace {

// A block's user state holds how many CRs stood before the LF that ends it;
// blocks the user makes (state -1) end in CR LF.
QString lineBreak(int carriageReturns) {
    return QString(carriageReturns < 0 ? 1 : carriageReturns, QLatin1Char('\r')) +
           QLatin1Char('\n');
}

}  // namespace

MultiLineEdit::MultiLineEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingText_) {
            emit edited();
        }
    });
}

void MultiLineEdit::setRawText(const QString& text) {
    raw_ = text;
    QStringList lines = text.split(QLatin1Char('\n'));
    std::vector<int> breaks;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        int count = 0;
        while (lines[i].endsWith(QLatin1Char('\r'))) {
            lines[i].chop(1);
            ++count;
        }
        breaks.push_back(count);
    }
    settingText_ = true;
    setPlainText(lines.join(QLatin1Char('\n')));
    settingText_ = false;
    QTextBlock block = document()->firstBlock();
    for (int count : breaks) {
        if (!block.isValid()) {
            break;
        }
        block.setUserState(count);
        block = block.next();
    }
    document()->setModified(false);
}

QString MultiLineEdit::rawText() const {
    if (!document()->isModified()) {
        return raw_;
    }
    QString text;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        QString line = block.text();
        line.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        text += line;
        if (block.next().isValid()) {
            text += lineBreak(block.userState());
        }
    }
    return text;
}

void MultiLineEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    if (upperCase_ && typed != typed.toUpper()) {
        QKeyEvent upper(event->type(), event->key(), event->modifiers(), typed.toUpper(),
                        event->isAutoRepeat(), static_cast<ushort>(event->count()));
        QPlainTextEdit::keyPressEvent(&upper);
        event->setAccepted(upper.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MultiLineEdit::insertFromMimeData(const QMimeData* source) {
    if (upperCase_ && source->hasText()) {
        insertPlainText(source->text().toUpper());
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

}  // namespace platform
