#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/messagebox.h"

class QMessageBox;

namespace platform {

// Message boxes as QMessageBox: the style's buttons, icon and default button,
// the text shown as plain text with "\n" breaking lines. An owned box belongs to
// the owner window given here (may be null).
class QtMessageBoxes final : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* owner = nullptr);

    void setOwner(QWidget* owner) { owner_ = owner; }
    int show(bool owned, std::string_view text, std::string_view caption, unsigned style) override;
    int showOwnedBy(DialogWindow& owner, std::string_view text, std::string_view caption,
                    unsigned style) override;
    void beep() override;
    void dismissAll() override;

private:
    int showFor(QWidget* owner, std::string_view text, std::string_view caption, unsigned style);

    QPointer<QWidget> owner_;
    std::vector<QPointer<QMessageBox>> open_;  // innermost last
};

}  // namespace platform
