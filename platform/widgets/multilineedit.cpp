/*
 * Edits text while keeping the exact characters of its line breaks and its byte encoding.
 * setRawText puts the lines into the document and their breaks into breaks_; a block's userState
 * is the index of the break after it, and an index outside that list stands for CR LF. Typed,
 * composed and pasted text passes acceptsInsertion first and then goes in through keepingBreaks,
 * which sets those indices again. Until an edit sets edited_, rawText returns the given text
 * itself; afterwards it joins lines and breaks. Raw positions count a break at its full length,
 * document positions count it as one.
 */
#include "platform/widgets/multilineedit.h"

#include <array>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace platform {

namespace {

// Windows-1252 from 0x80 to 0x9F; its unassigned bytes map to the C1 control of
// the same number, so all 256 bytes have a character and back.
constexpr std::array<char16_t, 32> kWindows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromWindows1252(const std::string& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative; the cast makes them usable for
        // the range test and the table index.
        const auto byte = static_cast<unsigned char>(c);
        text += (byte >= 0x80 && byte < 0xA0) ? QChar(kWindows1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

// Stops at the first character that has no byte and returns false; `out` then holds just the
// characters before it.
bool toWindows1252(const QString& text, std::string& out) {
    out.clear();
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            out += static_cast<char>(unit);
            continue;
        }
        bool found = false;
        for (std::size_t i = 0; i < kWindows1252High.size(); ++i) {
            if (kWindows1252High[i] == unit) {
                out += static_cast<char>(0x80 + i);
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

// UTF-8 that decodes and encodes back to the very same bytes (a leading byte
// order mark included), or nothing.
bool decodeExactUtf8(const std::string& bytes, QString& text) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) {
        return false;
    }
    // The comparison also turns down input that decodes without an error but would not be written
    // back byte for byte.
    return text.toUtf8() == QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool isBreakCharacter(QChar ch) {
    return ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator || ch == QChar(0xFDD0) ||
           ch == QChar(0xFDD1);  // the document's frame marks
}

// Text the user brings in (typed or pasted) with every kind of line break as
// "\n", which the document turns into a new line ending in CR LF.
QString normalisedBreaks(QString text) {
    // Pairs go first; otherwise the loop below would turn one "\r\n" into two new lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& ch : text) {
        if (ch == QLatin1Char('\r') || isBreakCharacter(ch)) {
            ch = QLatin1Char('\n');
        }
    }
    return text;
}

}  // namespace

template <typename Edit>
void MultiLineEdit::keepingBreaks(int from, int to, Edit edit) {
    QTextDocument* doc = document();
    const int startNumber = doc->findBlock(std::max(from, 0)).blockNumber();
    // A position past the last block gives an invalid block, which counts as the last line with no
    // recorded break.
    const QTextBlock endBlock = doc->findBlock(std::max(to, 0));
    const int state = endBlock.isValid() ? endBlock.userState() : -1;
    const int linesAfter = doc->blockCount() - 1 -
                           (endBlock.isValid() ? endBlock.blockNumber() : doc->blockCount() - 1);
    edit();
    const int endNumber = doc->blockCount() - 1 - linesAfter;
    for (int n = std::max(startNumber, 0); n <= endNumber; ++n) {
        doc->findBlockByNumber(n).setUserState(n == endNumber ? state : -1);
    }
}

template <typename Edit>
void MultiLineEdit::keepingBreaks(Edit edit) {
    const QTextCursor cursor = textCursor();
    keepingBreaks(cursor.selectionStart(), cursor.selectionEnd(), edit);
}

MultiLineEdit::MultiLineEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // As in a dialog's edit control, Tab moves on to the next control.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Text set by setRawText is not an edit: it must neither set edited_ nor emit the signal.
        if (!settingText_) {
            edited_ = true;
            emit edited();
        }
    });
}

void MultiLineEdit::setRawText(const QString& text) {
    raw_ = text;
    edited_ = false;
    breaks_.clear();
    // Split into lines, each with the exact characters of the break after it.
    QStringList lines;
    std::vector<int> lineBreaks;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        QString lineBreak;
        if (ch == QLatin1Char('\r')) {
            qsizetype j = i;
            // A run of CRs with an optional LF is one break: in "a\r\r\nb" j stops at 4, the break
            // is three characters long, and i becomes 3 so that the loop goes on at "b".
            while (j < text.size() && text[j] == QLatin1Char('\r')) {
                ++j;
            }
            if (j < text.size() && text[j] == QLatin1Char('\n')) {
                ++j;
            }
            lineBreak = text.mid(i, j - i);
            i = j - 1;
        } else if (ch == QLatin1Char('\n') || isBreakCharacter(ch)) {
            lineBreak = ch;
        } else {
            line += ch;
            continue;
        }
        lines.push_back(line);
        line.clear();
        breaks_.push_back(lineBreak);
        lineBreaks.push_back(static_cast<int>(breaks_.size() - 1));
    }
    // The last line has no break, so there is one more line than breaks; text ending in a break
    // gets an empty last line, and empty text is one empty line.
    lines.push_back(line);
    settingText_ = true;
    setPlainText(lines.join(QLatin1Char('\n')));
    settingText_ = false;
    // Blocks and breaks pair up in order, because the split above took out the characters that the
    // document would itself treat as line ends.
    QTextBlock block = document()->firstBlock();
    for (const int index : lineBreaks) {
        if (!block.isValid()) {
            break;
        }
        block.setUserState(index);
        block = block.next();
    }
    if (byteLimit_ >= 0) {
        setUndoRedoEnabled(false);
    }
    document()->setModified(false);
}

QString MultiLineEdit::breakOf(const QTextBlock& block) const {
    const int index = block.userState();
    if (index < 0 || static_cast<std::size_t>(index) >= breaks_.size()) {
        return QStringLiteral("\r\n");
    }
    return breaks_[static_cast<std::size_t>(index)];
}

// While nothing is edited this is the text exactly as given; the rebuilt text adds a break after a
// line only if another line follows.
QString MultiLineEdit::rawText() const {
    if (!edited_) {
        return raw_;
    }
    QString text;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        text += block.text();
        if (block.next().isValid()) {
            text += breakOf(block);
        }
    }
    return text;
}

// The encoding chosen here is also the one encode() writes later. A lone byte 0xE9 is not valid
// UTF-8, so the text is read and written as Windows-1252; plain ASCII counts as UTF-8.
void MultiLineEdit::setRawBytes(const std::string& bytes) {
    QString text;
    windows1252_ = !decodeExactUtf8(bytes, text);
    setRawText(windows1252_ ? fromWindows1252(bytes) : text);
}

// `ok` may be null. If a character has no Windows-1252 byte, `ok` gets false and the result ends
// before that character.
std::string MultiLineEdit::encode(const QString& text, bool* ok) const {
    std::string bytes;
    bool encoded = true;
    if (windows1252_) {
        encoded = toWindows1252(text, bytes);
    } else {
        QStringEncoder encoder(QStringConverter::Utf8);
        const QByteArray utf8 = encoder.encode(text);
        encoded = !encoder.hasError();
        bytes.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
    if (ok) {
        *ok = encoded;
    }
    return bytes;
}

std::string MultiLineEdit::rawBytes() const {
    return encode(rawText());
}

// A negative value means no limit. Text already longer is not cut. With a limit undo is off, since
// undo and redo bring text back without asking acceptsInsertion.
void MultiLineEdit::setByteLimit(int maxBytes) {
    byteLimit_ = maxBytes;
    setUndoRedoEnabled(maxBytes < 0);
}

// In "ab\r\ncd" the "c" is at document position 3; the first line adds 2 characters and a break of
// 2, so the raw position is 4.
int MultiLineEdit::rawPosition(int position) const {
    int raw = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        const int length = static_cast<int>(block.text().size());
        if (position <= block.position() + length) {
            return raw + std::max(0, position - block.position());
        }
        raw += length + static_cast<int>(breakOf(block).size());
    }
    return raw;
}

// The reverse of rawPosition. In "ab\r\ncd" raw position 3 lies between CR and LF and gives 2, the
// end of "ab", while 4 gives 3. A position past the text gives the end of the last line.
int MultiLineEdit::documentPosition(int rawPosition) const {
    int raw = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        const int length = static_cast<int>(block.text().size());
        if (rawPosition <= raw + length) {
            return block.position() + std::max(0, rawPosition - raw);
        }
        raw += length;
        const int breakLength = static_cast<int>(breakOf(block).size());
        if (rawPosition < raw + breakLength || !block.next().isValid()) {
            return block.position() + length;  // inside a line break: its line's end
        }
        raw += breakLength;
    }
    return 0;
}

// A negative start means the beginning and a negative end the end of the text; characterCount()
// includes the final paragraph mark, hence the - 1.
void MultiLineEdit::setRawSelection(int start, int end) {
    QTextCursor cursor(document());
    cursor.setPosition(documentPosition(std::max(start, 0)));
    cursor.setPosition(end < 0 ? document()->characterCount() - 1 : documentPosition(end),
                       QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

std::pair<int, int> MultiLineEdit::rawSelection() const {
    const QTextCursor cursor = textCursor();
    return {rawPosition(cursor.selectionStart()), rawPosition(cursor.selectionEnd())};
}

bool MultiLineEdit::isModified() const {
    return document()->isModified();
}

// Separate from edited_: clearing this flag does not make rawText() return the original text
// again.
void MultiLineEdit::setModified(bool modified) {
    document()->setModified(modified);
}

void MultiLineEdit::cutSelection() {
    if (!isReadOnly() && textCursor().hasSelection()) {
        keepingBreaks([this] { cut(); });
    }
}

void MultiLineEdit::copySelection() {
    if (textCursor().hasSelection()) {
        copy();
    }
}

void MultiLineEdit::pasteClipboard() {
    if (!isReadOnly()) {
        // Not wrapped in keepingBreaks, because paste() arrives in insertFromMimeData, which does
        // that and checks the limit.
        paste();
    }
}

void MultiLineEdit::clearSelection() {
    // removeSelectedText works on the document directly and would also change a read-only edit, so
    // the check has to be made here.
    if (!isReadOnly() && textCursor().hasSelection()) {
        keepingBreaks([this] { textCursor().removeSelectedText(); });
    }
}

// Must be called before the edit, while the text to be replaced is still selected. A new line
// counts as CR LF, the break it will get. With a limit of 10, 8 bytes of text, 3 of them selected,
// and "ab\n" typed, the length is 8 - 3 + 4 = 9, which fits. Text that is refused is refused as a
// whole, with a beep.
bool MultiLineEdit::acceptsInsertion(const QString& typed) const {
    bool encodable = true;
    const std::string added = encode(QString(typed).replace(QLatin1Char('\n'), "\r\n"), &encodable);
    bool fits = true;
    if (encodable && byteLimit_ >= 0) {
        const QString raw = rawText();
        const auto [start, end] = rawSelection();
        const std::size_t removed = encode(raw.mid(start, end - start)).size();
        const std::size_t length = encode(raw).size() - removed + added.size();
        fits = length <= static_cast<std::size_t>(byteLimit_);
    }
    if (!encodable || !fits) {
        QApplication::beep();
        return false;
    }
    return true;
}

void MultiLineEdit::keyPressEvent(QKeyEvent* event) {
    QString typed = event->text();
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn) {
        typed = QStringLiteral("\n");
    }
    const bool inserts = !isReadOnly() && !typed.isEmpty() && (isReturn || typed.at(0).isPrint()) &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Upper-casing comes before the check because it can change the length: "ß" becomes "SS", two
    // bytes instead of one in Windows-1252.
    if (inserts && upperCase_) {
        typed = typed.toUpper();
    }
    if (inserts && !acceptsInsertion(typed)) {
        event->accept();
        return;
    }
    // The range a key may change: the selection, or the break a Backspace at a
    // line's start or a Delete at its end removes.
    const QTextCursor cursor = textCursor();
    int from = cursor.selectionStart();
    int to = cursor.selectionEnd();
    // With "a\nb\r\nc" and the caret before "b", the range then starts in the first line, so the
    // joined line "ab" keeps the CR LF that followed "b".
    if (!cursor.hasSelection() && event->key() == Qt::Key_Backspace && cursor.atBlockStart()) {
        from = std::max(0, from - 1);
    } else if (!cursor.hasSelection() && event->key() == Qt::Key_Delete && cursor.atBlockEnd()) {
        to = to + 1;
    }
    keepingBreaks(from, to, [&] {
        if (isReturn && inserts) {
            // Shift+Enter would make a line break inside the line; every break
            // the user makes is a new line ending in CR LF.
            textCursor().insertText(QStringLiteral("\n"));
            ensureCursorVisible();
            event->accept();
        } else if (inserts && typed != event->text()) {
            // The base class inserts the event's own text, so the upper-cased text needs a new
            // event, whose accepted state is handed back to the original.
            QKeyEvent changed(event->type(), event->key(), event->modifiers(), typed,
                              event->isAutoRepeat(), static_cast<ushort>(event->count()));
            QPlainTextEdit::keyPressEvent(&changed);
            event->setAccepted(changed.isAccepted());
        } else {
            QPlainTextEdit::keyPressEvent(event);
        }
    });
}

void MultiLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString committed = event->commitString();
    // Text still being composed has an empty commit string and is not checked.
    if (!committed.isEmpty() && !acceptsInsertion(upperCase_ ? committed.toUpper() : committed)) {
        event->accept();
        return;
    }
    keepingBreaks([&] { QPlainTextEdit::inputMethodEvent(event); });
}

void MultiLineEdit::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) {
        return;
    }
    // Breaks are made uniform before the check, so that each is counted as CR LF: "a\rb" needs 4
    // bytes.
    QString text = normalisedBreaks(source->text());
    if (upperCase_) {
        text = text.toUpper();
    }
    if (!acceptsInsertion(text)) {
        return;
    }
    keepingBreaks([&] { textCursor().insertText(text); });
    ensureCursorVisible();
}

}  // namespace platform
