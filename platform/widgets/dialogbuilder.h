#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/widgets/dialogunits.h"
#include "platform/widgets/pictures.h"

class QButtonGroup;
class QDialog;
class QWidget;

namespace platform {

// One control of a built dialog. `text` is the text last given to a control
// whose widget does not keep it as given (buttons, group boxes, icons, gauges).
struct BuiltControl {
    int id = -1;
    ControlKind kind = ControlKind::Static;
    QWidget* widget = nullptr;
    QButtonGroup* radioGroup = nullptr;  // radios only
    std::string text;
};

// Builds the child widgets of a dialog template into a dialog, positioned in
// pixels from dialog units, and wires each control's events to `commands`
// (id, notify code). Controls with an id are named "ctl_<id>".
class DialogBuilder {
public:
    using CommandSink = std::function<void(int id, int notify)>;

    DialogBuilder(const DialogUnits& units, PictureLookup pictures, CommandSink commands);

    std::vector<BuiltControl> build(const DialogTemplate& dialogTemplate, QDialog& dialog) const;

private:
    QWidget* makeWidget(const ControlTemplate& control, QDialog& dialog) const;
    QWidget* makeButton(const ControlTemplate& control, QDialog& dialog) const;
    QWidget* makeEdit(const ControlTemplate& control, QDialog& dialog) const;
    QWidget* makeList(const ControlTemplate& control, QDialog& dialog) const;
    QWidget* makeDropDown(const ControlTemplate& control, QDialog& dialog) const;
    QWidget* makeArrows(const ControlTemplate& control, QDialog& dialog) const;
    QWidget* makeIcon(const ControlTemplate& control, QDialog& dialog) const;
    void placeWidget(const ControlTemplate& control, QWidget& widget) const;

    DialogUnits units_;
    PictureLookup pictures_;
    CommandSink commands_;
};

}  // namespace platform
