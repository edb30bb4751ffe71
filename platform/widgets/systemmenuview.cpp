/*
 * Builds the menu on first use and refills it from the model every time it is about to show, after
 * the owner's callback has had its chance to change that model.
 */
#include "platform/widgets/systemmenuview.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace platform {

SystemMenuView::SystemMenuView(const SystemMenu& model, Opening opening, Chosen chosen,
                               QObject* parent)
    : QObject(parent), model_(model), opening_(std::move(opening)), chosen_(std::move(chosen)) {}

SystemMenuView::~SystemMenuView() = default;

QMenu& SystemMenuView::menu() const {
    if (!menu_) {
        menu_ = std::make_unique<QMenu>();
        menu_->setObjectName(QStringLiteral("systemMenu"));
        connect(menu_.get(), &QMenu::aboutToShow, this, [this] {
            opening_();
            fill(*menu_, model_);
        });
        connect(menu_.get(), &QMenu::triggered, this, [this](QAction* action) {
            const unsigned command = action->data().toUInt();
            // Queued with `this` as context: the callback runs from the event loop after the
            // trigger has returned, and is dropped if the view is destroyed first.
            QTimer::singleShot(0, this, [this, command] { chosen_(command); });
        });
    }
    return *menu_;
}

void SystemMenuView::fill(QMenu& menu, const SystemMenu& model) {
    menu.clear();
    for (const MenuItem& item : model.items()) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(item.text));
        action->setData(item.command);
        // Triggering a checkable action toggles it, but the next fill takes the mark from the
        // model again.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        action->setEnabled(item.enabled);
    }
}

}  // namespace platform
