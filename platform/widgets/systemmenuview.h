#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "platform/systemmenu.h"

class QMenu;

namespace platform {

// Shows a SystemMenu model as a QMenu. Before the menu opens the owner learns
// of it (`opening`, so it can change the model); the menu is then filled from
// the model, and a chosen item's command is reported (`chosen`) once the menu
// has closed.
class SystemMenuView final : public QObject {
    Q_OBJECT

public:
    using Opening = std::function<void()>;
    using Chosen = std::function<void(unsigned command)>;

    SystemMenuView(const SystemMenu& model, Opening opening, Chosen chosen,
                   QObject* parent = nullptr);
    ~SystemMenuView() override;

    // Made at the first call: a menu costs its style's polish, which the start
    // of the program need not wait for.
    QMenu& menu() const;

    // The model's items as actions: texts with & mnemonics, separators, check
    // marks, greyed items; each action's data is its command.
    static void fill(QMenu& menu, const SystemMenu& model);

private:
    const SystemMenu& model_;
    Opening opening_;
    Chosen chosen_;
    mutable std::unique_ptr<QMenu> menu_;
};

}  // namespace platform
