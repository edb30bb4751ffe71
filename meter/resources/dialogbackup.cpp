/*
 * Builds the template of the backup interval dialog once, on the first call, and hands out the
 * same constant object afterwards.
 */
#include "meter/resources/dialogbackup.h"

#include "meter/resources/dialogbackupids.h"

namespace meter::resources {

using platform::ControlKind;
namespace ids = backupids;

const platform::DialogTemplate& DialogBackup() {
    static const platform::DialogTemplate dialog = [] {
        platform::DialogTemplate d;
        d.name = "DialogBackup";
        d.caption = "Backup Options";
        d.width = 162;
        d.height = 106;
        // The minutes field is read-only, which leaves the arrow pair beside it as the control for
        // changing the interval. The button is centred: 56 + 50 = 106 leaves 56 of the width of
        // 162.
        d.controls = {
            {-1, ControlKind::GroupBox, " Time Between Backups ", 10, 8, 142, 60,
             platform::StyleNone},
            {ids::kMinutes, ControlKind::Edit, "05", 38, 24, 22, 13,
             platform::StyleReadOnly | platform::StyleCentre},
            {ids::kArrows, ControlKind::ArrowPair, "", 62, 21, 11, 19, platform::StyleVertical},
            {-1, ControlKind::Static, "Minute(s)", 80, 27, 50, 8, platform::StyleNone},
            {-1, ControlKind::Static, "Set to zero to de-activate", 16, 48, 130, 8,
             platform::StyleCentre},
            {ids::kOk, ControlKind::PictureButton, "", 56, 78, 50, 18, platform::StyleNone},
        };
        return d;
    }();
    return dialog;
}

}  // namespace meter::resources
