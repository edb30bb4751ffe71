#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>

namespace platform {

// A static text control. It keeps the text exactly as set; it shows it as plain
// text (never as markup), with "\n" breaking lines and CRs dropped. A "&x"
// mnemonic moves the focus to the target control; without a target the "&" is
// not shown.
class StaticLabel final : public QLabel {
    Q_OBJECT

public:
    explicit StaticLabel(QWidget* parent = nullptr);

    void setRawText(const QString& text);
    const QString& rawText() const { return raw_; }
    void setMnemonicTarget(QWidget* target);

private:
    void refresh();

    QString raw_;
    QPointer<QWidget> target_;
};

}  // namespace platform
