/*
 * Builds the layout of the special options window as a constant table and hands out one shared
 * instance of it. The table is plain data; the code that opens the dialog reaches its controls
 * through the ids. A time is split into an hour field and a minute field with a single arrow pair
 * beside them, so three ids belong together for each time.
 */
#include "meter/resources/dialogoption2.h"

#include "meter/resources/dialogoption2ids.h"

namespace meter::resources {

using platform::ControlKind;
namespace ids = option2ids;

// The time fields only show values: the arrows set them.
constexpr unsigned kTimeField = platform::StyleReadOnly | platform::StyleCentre;

const platform::DialogTemplate& DialogOption2() {
    // The lambda runs on the first call only, even if several threads arrive at once, and later
    // calls return the same object. It lets the template be filled by assignment although the
    // result is const.
    static const platform::DialogTemplate dialog = [] {
        platform::DialogTemplate d;
        d.name = "DialogOption2";
        d.caption = "Special Options";
        d.width = 186;
        d.height = 158;
        // A row gives id, kind, text, x, y, width, height and style; -1 marks a control that has
        // no id of its own. In the From row the hours span 54 to 72, the colon 73 to 77 and the
        // minutes 78 to 96. The To row repeats these columns 16 units lower, so a field that moves
        // takes its neighbours with it.
        d.controls = {
            // The three modes in a raised panel.
            {-1, ControlKind::Shade, "", 8, 6, 170, 22, platform::StyleNone},
            {ids::kNormal, ControlKind::Radio, "Normal", 16, 12, 44, 10, platform::StyleGroup},
            {ids::kUnlimited, ControlKind::Radio, "&Unlimited", 66, 12, 52, 10,
             platform::StyleNone},
            {ids::kFreeTime, ControlKind::Radio, "&Free Time", 122, 12, 52, 10,
             platform::StyleNone},
            {-1, ControlKind::GroupBox, " Free Time ", 8, 34, 170, 94, platform::StyleGroup},
            // A window of the day.
            {ids::kFromTo, ControlKind::CheckBox, "From/To", 16, 46, 60, 10, platform::StyleNone},
            {ids::kFromLabel, ControlKind::Static, "From", 28, 62, 22, 8, platform::StyleNone},
            {ids::kFromHour, ControlKind::Edit, "23", 54, 60, 18, 12, kTimeField},
            {-1, ControlKind::Static, ":", 73, 62, 4, 8, platform::StyleCentre},
            {ids::kFromMinute, ControlKind::Edit, "30", 78, 60, 18, 12, kTimeField},
            {ids::kFromArrows, ControlKind::ArrowPair, "", 100, 60, 24, 12, platform::StyleNone},
            {ids::kToLabel, ControlKind::Static, "To", 28, 78, 22, 8, platform::StyleNone},
            {ids::kToHour, ControlKind::Edit, "07", 54, 76, 18, 12, kTimeField},
            {-1, ControlKind::Static, ":", 73, 78, 4, 8, platform::StyleCentre},
            {ids::kToMinute, ControlKind::Edit, "15", 78, 76, 18, 12, kTimeField},
            {ids::kToArrows, ControlKind::ArrowPair, "", 100, 76, 24, 12, platform::StyleNone},
            // A daily free quota.
            {ids::kDaily, ControlKind::CheckBox, "Daily", 16, 94, 60, 10, platform::StyleNone},
            {ids::kDailyLabel, ControlKind::Static, "Hours", 28, 110, 24, 8, platform::StyleNone},
            {ids::kDailyHour, ControlKind::Edit, "23", 54, 108, 18, 12, kTimeField},
            {-1, ControlKind::Static, ":", 73, 110, 4, 8, platform::StyleCentre},
            {ids::kDailyMinute, ControlKind::Edit, "30", 78, 108, 18, 12, kTimeField},
            {ids::kDailyArrows, ControlKind::ArrowPair, "", 100, 104, 12, 20,
             platform::StyleVertical},
            {ids::kOk, ControlKind::PictureButton, "", 68, 134, 50, 18, platform::StyleGroup},
        };
        return d;
    }();
    return dialog;
}

}  // namespace meter::resources
