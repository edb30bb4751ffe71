/*
 * Describes the prompt for the destination directory as a dialog template: a line of text, an edit
 * field and two buttons. The template is built on the first call and the same object is returned
 * by reference from then on.
 */
#include "setup/resources/destdirdialog.h"
#include "setup/resources/destdirdialogids.h"

namespace setup::resources {

using platform::ControlKind;

const platform::DialogTemplate& DestDirDialog() {
    static const platform::DialogTemplate dialog = [] {
        platform::DialogTemplate d;
        d.name = "DestDirDialog";
        d.caption = "Caption";
        d.width = 192;
        d.height = 68;
        d.systemMenu = false;
        // The text has id -1 as it is not among the named controls; the field and the buttons take
        // theirs from destdirdialogids.h. The lowest controls end at 44 + 16 = 60 of the height of
        // 68.
        d.controls = {
            {-1, ControlKind::Static, "Install Internet Tick Wise in Directory:", 9, 11, 180, 11,
             platform::StyleNone},
            // Paths keep the case they are typed in (no upper-casing field here).
            {kDestDirEdit, ControlKind::Edit, "", 8, 24, 173, 12, platform::StyleNone},
            {kDestDirOk, ControlKind::DefPushButton, "OK", 48, 44, 32, 16, platform::StyleNone},
            {kDestDirCancel, ControlKind::PushButton, "Cancel", 108, 44, 32, 16,
             platform::StyleNone},
        };
        d.fontName = "Helv";
        d.pointSize = 6;
        return d;
    }();
    return dialog;
}

}  // namespace setup::resources
