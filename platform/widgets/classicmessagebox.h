#pragma once

#include <QMessageBox>

namespace platform {

// A QMessageBox that keeps the classic rules: Escape and the close button answer
// only a box with a Cancel button (Cancel) or with OK alone (OK), and the box
// opens in the middle of its screen rather than over its owner.
class ClassicMessageBox final : public QMessageBox {
    Q_OBJECT

public:
    using QMessageBox::QMessageBox;

    void setEscapeAllowed(bool allowed) { escapeAllowed_ = allowed; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool escapeAllowed_ = true;
};

}  // namespace platform
