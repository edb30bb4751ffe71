/*
 * Describes the parameter setup dialog as data, from the billing start and allowance to the
 * trigger, modem port and window options. The list runs down the left column first, then down the
 * right one, ending with the OK picture button. Controls that have no constant in dialogparam
 * carry the id -1, so code cannot tell them apart by id. The texts in the edit fields and the
 * clock line are only what the template starts with.
 */
#include "meter/resources/dialogparam.h"

#include "meter/resources/dialogparamids.h"

namespace meter::resources {

using platform::ControlKind;
using namespace dialogparam;

const platform::DialogTemplate& DialogParam() {
    // The lambda runs once, on the first call, and the language makes that initialization safe
    // when threads race for it. The object then lives until the program ends, so callers may keep
    // the reference.
    static const platform::DialogTemplate dialog = [] {
        constexpr unsigned kNone = platform::StyleNone;
        // The three fields of the hours used to date go without this style, as they are meant for
        // typing. Centring is added field by field, because the month name is not centred.
        constexpr unsigned kShown = platform::StyleReadOnly;  // changed only by the arrows
        platform::DialogTemplate d;
        d.name = "DialogParam";
        d.caption = "Parameter Setup";
        // The right column ends at 166 + 77 = 243, which leaves the same margin of 6 as on the
        // left. At the bottom, 200 + 24 = 224 leaves 6 of the height too.
        d.width = 249;
        d.height = 230;
        // A field and its arrows share an edge, so moving or widening one means shifting the
        // other: the month ends at 12 + 48 = 60, where its arrows begin, and the year at 116 + 24
        // = 140. The port buttons nearly fill their box, the second column ending at 206 + 36 =
        // 242 of 243. Their ids must stay consecutive in the order Com1 to Com4. "A&lerts..."
        // marks its l because "&Apply" already has the A.
        d.controls = {
            {-1, ControlKind::GroupBox, " Provider Services ", 6, 4, 154, 84, platform::StyleGroup},
            {-1, ControlKind::Static, "Start Date", 12, 17, 60, 8, kNone},
            {kMonth, ControlKind::Edit, "December", 12, 28, 48, 12, kShown},
            {kMonthArrows, ControlKind::ArrowPair, "", 60, 28, 16, 12, kNone},
            {kDay, ControlKind::Edit, "31", 80, 28, 16, 12, kShown | platform::StyleCentre},
            {kDayArrows, ControlKind::ArrowPair, "", 96, 28, 16, 12, kNone},
            {kYear, ControlKind::Edit, "1995", 116, 28, 24, 12, kShown | platform::StyleCentre},
            {kYearArrows, ControlKind::ArrowPair, "", 140, 28, 16, 12, kNone},
            {-1, ControlKind::Static, "Hours / Month", 12, 50, 52, 8, kNone},
            {kHoursPerMonth, ControlKind::Edit, "35", 80, 48, 32, 12,
             kShown | platform::StyleCentre},
            {kHoursArrows, ControlKind::ArrowPair, "", 112, 48, 16, 12, kNone},
            {kFreeTime, ControlKind::PushButton, "&Free Time...", 12, 67, 62, 14, kNone},
            {-1, ControlKind::GroupBox, " Hours Used To Date ", 6, 94, 154, 44, kNone},
            {kUsedHours, ControlKind::Edit, "22", 12, 107, 28, 12, platform::StyleRight},
            {-1, ControlKind::Static, ":", 41, 109, 4, 8, platform::StyleCentre},
            {kUsedMinutes, ControlKind::Edit, "45", 46, 107, 18, 12, platform::StyleRight},
            {-1, ControlKind::Static, ":", 65, 109, 4, 8, platform::StyleCentre},
            {kUsedSeconds, ControlKind::Edit, "33", 70, 107, 18, 12, platform::StyleRight},
            {kPreset, ControlKind::PushButton, "&Preset", 12, 121, 50, 14, kNone},
            {kApply, ControlKind::PushButton, "&Apply", 68, 121, 50, 14, kNone},
            {-1, ControlKind::GroupBox, " Trigger ", 6, 144, 154, 50, kNone},
            {kTrigger, ControlKind::DropDownList, "", 12, 157, 142, 80, kNone},
            {kSeekAddress, ControlKind::CheckBox, "Seek IP Address", 12, 177, 70, 10, kNone},
            {kCarrierDetect, ControlKind::CheckBox, "&Carrier Detect", 84, 177, 70, 10, kNone},
            {-1, ControlKind::Shade, "", 6, 200, 154, 24, platform::StyleSunken},
            {kClockLine, ControlKind::Static, "Sat Jun 03  18:30:34", 10, 207, 146, 10,
             platform::StyleCentre},
            {-1, ControlKind::Shade, "", 166, 8, 77, 34, kNone},
            {-1, ControlKind::Icon, "LogON2", 188, 12, 0, 0, kNone},
            {-1, ControlKind::Icon, "LogON2", 192, 15, 0, 0, kNone},
            {-1, ControlKind::GroupBox, " Stay On Top ", 166, 46, 77, 50, platform::StyleGroup},
            {kAlways, ControlKind::Radio, "Always", 172, 58, 66, 10, platform::StyleGroup},
            {kSessionOnly, ControlKind::Radio, "Session Only", 172, 70, 66, 10, kNone},
            {kNever, ControlKind::Radio, "Never", 172, 82, 66, 10, kNone},
            {-1, ControlKind::GroupBox, " Modem Port ", 166, 100, 77, 56, platform::StyleGroup},
            // Wide enough for the larger radio marks of GNOME's Adwaita style.
            {kCom1, ControlKind::Radio, "Com1", 169, 112, 36, 10, platform::StyleGroup},
            {kCom2, ControlKind::Radio, "Com2", 206, 112, 36, 10, kNone},
            {kCom3, ControlKind::Radio, "Com3", 169, 124, 36, 10, kNone},
            {kCom4, ControlKind::Radio, "Com4", 206, 124, 36, 10, kNone},
            {kTestModem, ControlKind::PushButton, "&Test Modem", 172, 137, 65, 14,
             platform::StyleGroup},
            {kBackupOptions, ControlKind::PushButton, "&Backup Options", 166, 164, 77, 14, kNone},
            {kAlerts, ControlKind::PushButton, "A&lerts...", 166, 182, 77, 14, kNone},
            {kOk, ControlKind::PictureButton, "", 166, 200, 77, 24, kNone},
        };
        return d;
    }();
    return dialog;
}

}  // namespace meter::resources
