#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace platform {

// A multi-line edit control. Its text is exchanged with CR LF line ends: CR LF,
// CR CR LF and a bare LF each show as one line break, and the text reads back
// exactly as set until the user edits it. After an edit each line keeps the
// break it had; lines the user adds end in CR LF. Lines do not wrap.
class MultiLineEdit final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit MultiLineEdit(QWidget* parent = nullptr);

    void setRawText(const QString& text);
    QString rawText() const;
    void setUpperCase(bool upperCase) { upperCase_ = upperCase; }

signals:
    // The user changed the text (not setRawText).
    void edited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    QString raw_;
    bool upperCase_ = false;
    bool settingText_ = false;
};

}  // namespace platform
