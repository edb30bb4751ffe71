#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "platform/messages.h"
#include "platform/systemmenu.h"

class QMenu;

namespace platform {

// Shows a SystemMenu model as a QMenu. Before the menu opens the owner learns
// of it (WM_INITMENU, so it can change the model); the menu is then filled from
// the model, and a chosen item is reported as WM_SYSCOMMAND with its command
// once the menu has closed.
class SystemMenuView final : public QObject {
    Q_OBJECT

public:
    using Send = std::function<void(unsigned message, WParam wParam)>;

    SystemMenuView(const SystemMenu& model, Send send, QObject* parent = nullptr);
    ~SystemMenuView() override;

    QMenu& menu() const { return *menu_; }

    // The model's items as actions: texts with & mnemonics, separators, check
    // marks, greyed items; each action's data is its command.
    static void fill(QMenu& menu, const SystemMenu& model);

private:
    const SystemMenu& model_;
    Send send_;
    std::unique_ptr<QMenu> menu_;
};

}  // namespace platform
