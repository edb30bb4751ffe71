#pragma once

#include <string>
#include <vector>

#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>

namespace platform {

// A multi-line edit control. Its text is exchanged with CR LF line ends: CR LF,
// CR CR LF, a bare LF or CR (and the Unicode line and paragraph separators) each
// show as one line break, and the text reads back exactly as set until the user
// edits it. After an edit each line keeps the break it had; lines the user adds
// end in CR LF. Lines do not wrap.
//
// As bytes (setRawBytes/rawBytes) the text is UTF-8 when the bytes set are valid
// UTF-8, else Windows-1252 with its five unassigned bytes kept as the C1 controls
// of the same number: either way every byte sequence reads back unchanged, and
// what the user types is stored in the same encoding (characters that it cannot
// hold are refused with a beep).
class MultiLineEdit final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit MultiLineEdit(QWidget* parent = nullptr);

    void setRawText(const QString& text);
    QString rawText() const;
    void setRawBytes(const std::string& bytes);
    std::string rawBytes() const;
    void setUpperCase(bool upperCase) { upperCase_ = upperCase; }
    // The user cannot make the text longer than this many bytes (-1: no limit);
    // a limited edit has no undo, so an undo cannot pass the limit either.
    void setByteLimit(int maxBytes);

    // The selection in positions of the raw text (each CR and LF one character).
    void setRawSelection(int start, int end);
    std::pair<int, int> rawSelection() const;
    bool isModified() const;
    void setModified(bool modified);

    // The edit control's own cut, copy, paste and clear.
    void cutSelection();
    void copySelection();
    void pasteClipboard();
    void clearSelection();

signals:
    // The user changed the text (not setRawText).
    void edited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int rawPosition(int documentPosition) const;
    int documentPosition(int rawPosition) const;
    QString breakOf(const QTextBlock& block) const;
    // Whether replacing the selection by `typed` keeps the text encodable and
    // within the limit; beeps when it does not.
    bool acceptsInsertion(const QString& typed) const;
    std::string encode(const QString& text, bool* ok = nullptr) const;
    // Runs an edit of the document range [from, to] so that the line breaks stay
    // where a text of bytes has them: the line that ends the range keeps its
    // break, and lines the edit makes end in CR LF.
    template <typename Edit>
    void keepingBreaks(int from, int to, Edit edit);
    template <typename Edit>
    void keepingBreaks(Edit edit);

    QString raw_;
    std::vector<QString> breaks_;  // a block's user state indexes its line break
    bool upperCase_ = false;
    bool settingText_ = false;
    bool edited_ = false;       // changed by the user since setRawText
    bool windows1252_ = false;  // the bytes set were not UTF-8
    int byteLimit_ = -1;
};

}  // namespace platform
