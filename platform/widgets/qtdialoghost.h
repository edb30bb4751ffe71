#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/dialog.h"
#include "platform/widgets/pictures.h"

namespace platform {

// Runs dialog templates as modal Qt dialogs. A dialog opened while another runs
// belongs to that one; otherwise to the owner given here (may be null).
// QDialog::exec runs a nested event loop, so timers keep firing meanwhile.
class QtDialogHost final : public DialogHost {
public:
    explicit QtDialogHost(QWidget* owner = nullptr);

    void setOwner(QWidget* owner) { owner_ = owner; }
    // Where icons and picture buttons find their pictures (default: Qt resources).
    void setPictureLookup(PictureLookup lookup) { pictures_ = std::move(lookup); }

    int runModal(const DialogTemplate& dialogTemplate, DialogBehaviour& behaviour) override;
    int runModalOwnedBy(DialogWindow& owner, const DialogTemplate& dialogTemplate,
                        DialogBehaviour& behaviour) override;
    std::unique_ptr<DialogWindow> createModeless(const DialogTemplate& dialogTemplate,
                                                 DialogBehaviour& behaviour, bool visible) override;
    void pumpMessages() override;

private:
    QPointer<QWidget> owner_;
    PictureLookup pictures_ = findResourcePicture;
};

}  // namespace platform
