/*
 * Lays out the log viewer, an editable text area with a date line and one button, and attaches the
 * Edit menu to it.
 */
#include "meter/resources/logreaddialog.h"

#include "meter/resources/editmenu.h"
#include "meter/resources/logreaddialogids.h"

namespace meter::resources {

using platform::ControlKind;

const platform::DialogTemplate& LogReadDialog() {
    using namespace logread;
    static const platform::DialogTemplate dialog = [] {
        platform::DialogTemplate d;
        d.name = "LogReadDialog";
        d.caption = "Internet Daily Log";
        d.width = 242;
        d.height = 164;
        // The text area has no read-only style, so the log can be edited in place. The one-unit
        // rule at 103 parts the text, which ends at 96, from the date line at 106.
        d.controls = {
            {kLogText, ControlKind::Edit, "", 11, 17, 219, 79,
             platform::StyleMultiLine | platform::StyleVScroll | platform::StyleHScroll},
            {kOk, ControlKind::DefPushButton, "", 102, 129, 37, 25, platform::StyleNone},
            {-1, ControlKind::GroupBox, " Entries ", 6, 6, 230, 111, platform::StyleNone},
            {kDateLine, ControlKind::Static, "Mon June 24 1995", 37, 106, 154, 8,
             platform::StyleCentre},
            {-1, ControlKind::Shade, "", 6, 103, 229, 1, platform::StyleRule},
            {-1, ControlKind::Shade, "", 100, 127, 42, 30, platform::StyleNone},
        };
        // Calling EditMenu() here completes its static before this one, so the menu is also
        // destroyed later than the dialog that uses it.
        d.menu = EditMenu();
        return d;
    }();
    return dialog;
}

}  // namespace meter::resources
