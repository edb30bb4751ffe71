#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

#include "platform/dialog.h"
#include "platform/widgets/pictures.h"

namespace platform {

// Runs dialog templates as modal Qt dialogs. A dialog opened while another of
// this host runs belongs to the innermost one and is raised above it; else to
// the running modal window, else to the owner given here (may be null).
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

    // The owner a dialog opened now would get.
    QWidget* nextOwner() const;

private:
    std::vector<QPointer<QWidget>> running_;  // innermost last
    QPointer<QWidget> owner_;
    PictureLookup pictures_ = findResourcePicture;
};

}  // namespace platform
