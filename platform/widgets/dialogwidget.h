#pragma once

#include <functional>

#include <QDialog>

namespace platform {

// The QDialog of a running dialog. Enter, Escape and the window's close request
// are not handled here but handed to the callbacks, so that the dialog's
// behaviour decides; only done() ends the modal run.
class DialogWidget final : public QDialog {
    Q_OBJECT

public:
    explicit DialogWidget(QWidget* parent = nullptr);

    std::function<void()> onEnter;
    std::function<void()> onEscape;
    std::function<void()> onCloseRequest;
    std::function<void()> onShown;

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

}  // namespace platform
