#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>

namespace platform {

// A static text control. It keeps the text exactly as set; it shows it as plain
// text (never as markup), with "\n" breaking lines and CRs dropped. A "&x"
// mnemonic moves the focus to the target control; without a target the "&" is
// not shown. One that ends in an ellipsis shows a text too long for it on the
// lines its height holds (broken between words, or inside a word too long for
// a line), the last one cut with "…", and has the whole text as its tooltip.
class StaticLabel final : public QLabel {
    Q_OBJECT

public:
    explicit StaticLabel(QWidget* parent = nullptr);

    void setRawText(const QString& text);
    const QString& rawText() const { return raw_; }
    void setMnemonicTarget(QWidget* target);
    void setEndEllipsis(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QString raw_;
    QPointer<QWidget> target_;
    bool endEllipsis_ = false;
};

}  // namespace platform
