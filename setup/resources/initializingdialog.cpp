/*
 * Describes the start-up notice as a dialog template built once and returned by reference.
 */
#include "setup/resources/initializingdialog.h"

namespace setup::resources {

using platform::ControlKind;

const platform::DialogTemplate& InitializingDialog() {
    static const platform::DialogTemplate dialog = [] {
        platform::DialogTemplate d;
        d.name = "InitializingDialog";
        d.caption = "";
        d.width = 192;
        d.height = 33;
        d.captionBar = false;
        d.systemMenu = false;
        // One control holds both lines, parted by the newline, and needs 8 + 20 = 28 of the height
        // of 33. There is no button to close it with.
        d.controls = {
            {-1, ControlKind::Static, "Initializing Setup\nPlease wait...", 8, 8, 180, 20,
             platform::StyleCentre},
        };
        d.fontName = "Helv";
        d.pointSize = 6;
        return d;
    }();
    return dialog;
}

}  // namespace setup::resources
