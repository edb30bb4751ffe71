/*
 * Describes the choice between an existing and a new file as a dialog template: a reason line, a
 * list for each file, and buttons to install, keep or abort. It is built on the first call and the
 * same object is returned each time.
 */
#include "setup/resources/versionconflictdialog.h"
#include "setup/resources/versionconflictdialogids.h"

namespace setup::resources {

using platform::ControlKind;

const platform::DialogTemplate& VersionConflictDialog() {
    static const platform::DialogTemplate dialog = [] {
        platform::DialogTemplate d;
        d.name = "VersionConflictDialog";
        d.caption = "Caption";
        d.width = 244;
        d.height = 164;
        // systemMenu is not set above, so the template's default holds. The lists are of equal
        // size, 236 by 52, and scroll both ways for longer lines. The three buttons, each 72 wide,
        // start at 4, 86 and 168, which leaves gaps of 10 and ends at 240 of the width of 244.
        d.controls = {
            {kConflictReason, ControlKind::Static, "Why the mismatch occurred goes here", 4, 3, 236,
             12, platform::StyleCentre},
            {-1, ControlKind::Static, "&Existing file information:", 4, 14, 108, 8,
             platform::StyleNone},
            {kExistingList, ControlKind::ListBox, "", 4, 24, 236, 52,
             platform::StyleVScroll | platform::StyleHScroll},
            {-1, ControlKind::Static, "&New file information:", 4, 80, 108, 8, platform::StyleNone},
            {kNewList, ControlKind::ListBox, "", 4, 92, 236, 52,
             platform::StyleVScroll | platform::StyleHScroll},
            {kInstallNewButton, ControlKind::DefPushButton, "&Install new file", 4, 148, 72, 12,
             platform::StyleNone},
            {kKeepExistingButton, ControlKind::PushButton, "&Keep existing file", 86, 148, 72, 12,
             platform::StyleNone},
            {kAbortSetupButton, ControlKind::PushButton, "&Abort Setup", 168, 148, 72, 12,
             platform::StyleNone},
        };
        d.fontName = "Helv";
        d.pointSize = 6;
        return d;
    }();
    return dialog;
}

}  // namespace setup::resources
