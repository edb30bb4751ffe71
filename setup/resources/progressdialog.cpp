/*
 * Describes the progress window as a dialog template: two text lines, a meter and a cancel button,
 * built on the first call and shared afterwards.
 */
#include "setup/resources/progressdialog.h"
#include "setup/resources/progressdialogids.h"

namespace setup::resources {

using platform::ControlKind;

const platform::DialogTemplate& ProgressDialog() {
    static const platform::DialogTemplate dialog = [] {
        platform::DialogTemplate d;
        d.name = "ProgressDialog";
        d.caption = "Caption";
        d.width = 188;
        d.height = 68;
        d.systemMenu = false;
        // Every control has a named id. Both text lines start empty, and the second begins at 16,
        // where the first ends (4 + 12). Cancel is the default button though its id is 2.
        d.controls = {
            {kProgressPhase, ControlKind::Static, "", 4, 4, 144, 12, platform::StyleNone},
            {kProgressItem, ControlKind::Static, "", 4, 16, 144, 12, platform::StyleNone},
            {kProgressMeter, ControlKind::ProgressMeter, "meter", 16, 28, 156, 12,
             platform::StyleNone},
            {kProgressCancel, ControlKind::DefPushButton, "&Cancel", 76, 48, 32, 16,
             platform::StyleNone},
        };
        d.fontName = "Helv";
        d.pointSize = 6;
        return d;
    }();
    return dialog;
}

}  // namespace setup::resources
