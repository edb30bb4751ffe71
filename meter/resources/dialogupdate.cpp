/*
 * Lays out the message shown after a session that did not end normally, as a constant table built
 * once and shared. Three value lines have ids so that the caller can fill them: the start of the
 * session, its estimated end and the backup interval. The texts around them are fixed and carry
 * -1.
 */
#include "meter/resources/dialogupdate.h"

#include "meter/resources/dialogupdateids.h"

namespace meter::resources {

using platform::ControlKind;
using platform::ControlTemplate;
using namespace dialogupdate;

const platform::DialogTemplate& DialogUpdate() {
    static const platform::DialogTemplate dialog = [] {
        platform::DialogTemplate d;
        d.name = "DialogUpdate";
        d.caption = "Kronodex Backup Message";
        d.width = 219;
        d.height = 139;
        // The opening sentence gets a height of 19, room for two lines of 8, because it may wrap
        // within its 207 units. The times in the table are one hour apart, 19:59:12 and 20:59:12,
        // and merely hold the places of the two value fields.
        d.controls = {
            {-1, ControlKind::Static, "YOUR LAST INTERNET SESSION DID NOT TERMINATE NORMALLY!", 8,
             7, 207, 19, platform::StyleCentre},
            {-1, ControlKind::Icon, "LogON3", 25, 17, 0, 0, platform::StyleNone},
            {-1, ControlKind::Static, "LogOFF will use Backup Information", 63, 30, 122, 8,
             platform::StyleNone},
            {-1, ControlKind::GroupBox, " Last Session ", 33, 46, 152, 50, platform::StyleNone},
            {-1, ControlKind::Static, "LogON  ->", 38, 64, 48, 8, platform::StyleNone},
            {kLogOnControl, ControlKind::Static, "Sun Dec 03 19:59:12 1995", 87, 64, 95, 8,
             platform::StyleNone},
            {-1, ControlKind::Static, "LogOFF ->", 38, 74, 46, 8, platform::StyleNone},
            {kEstimatedEndControl, ControlKind::Static, "Sun Dec 03 20:59:12 1995", 87, 74, 94, 8,
             platform::StyleNone},
            {-1, ControlKind::Static, "(From Backup)", 83, 84, 52, 8, platform::StyleNone},
            {-1, ControlKind::Static, "Time between backups set at:", 39, 103, 100, 8,
             platform::StyleNone},
            {kBackupIntervalControl, ControlKind::Static, "10 minute(s)", 138, 103, 44, 8,
             platform::StyleNone},
            {kOk, ControlKind::DefPushButton, "&Ok", 84, 120, 50, 14, platform::StyleNone},
        };
        return d;
    }();
    return dialog;
}

}  // namespace meter::resources
