/*
 * Describes the prompt for a disk as a dialog template, with an icon, two lines of text, a path
 * field and two buttons. It is built once, on the first call, and shared by later callers through
 * a const reference.
 */
#include "setup/resources/diskpromptdialog.h"
#include "setup/resources/diskpromptdialogids.h"

namespace setup::resources {

using platform::ControlKind;

const platform::DialogTemplate& DiskPromptDialog() {
    static const platform::DialogTemplate dialog = [] {
        platform::DialogTemplate d;
        d.name = "DiskPromptDialog";
        d.caption = "Caption";
        d.width = 192;
        d.height = 72;
        d.systemMenu = false;
        // The disk's name has its own id, kDiskPromptLabel, apart from the fixed line above it, so
        // it can be addressed alone. The buttons span 48 to 80 and 112 to 144, which leaves 48
        // units on either side of the width of 192.
        d.controls = {
            {-1, ControlKind::Icon, kDiskIcon, 4, 4, 16, 16, platform::StyleNone},
            {-1, ControlKind::Static, "Setup needs the following disk:", 40, 4, 112, 8,
             platform::StyleNone},
            {kDiskPromptLabel, ControlKind::Static, "Application Diskette", 40, 12, 112, 12,
             platform::StyleNone},
            // Paths keep the case they are typed in (no upper-casing field here).
            {kDiskPromptPath, ControlKind::Edit, "", 16, 32, 160, 12, platform::StyleNone},
            {kDiskPromptOk, ControlKind::DefPushButton, "&Ok", 48, 52, 32, 16, platform::StyleNone},
            {kDiskPromptCancel, ControlKind::PushButton, "&Cancel", 112, 52, 32, 16,
             platform::StyleNone},
        };
        d.fontName = "Helv";
        d.pointSize = 6;
        return d;
    }();
    return dialog;
}

}  // namespace setup::resources
