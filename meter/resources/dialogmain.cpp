/*
 * Holds the layout of the main window as a table of controls, built on the first call and then
 * shared by reference. The times, host and status texts are starting values in rows with ids, so
 * that running code can address them. Captions and frames that stay as they are have -1 instead.
 */
#include "meter/resources/dialogmain.h"

#include "meter/resources/dialogmainids.h"

namespace meter::resources {

using platform::ControlKind;
using namespace dialogmain;

const platform::DialogTemplate& DialogMain() {
    static const platform::DialogTemplate dialog = [] {
        // Shared by the four time fields: they cannot be typed into, and right alignment keeps the
        // seconds in one column when the hours grow longer.
        constexpr unsigned kCounter = platform::StyleReadOnly | platform::StyleRight;
        platform::DialogTemplate d;
        d.name = "DialogMain";
        d.caption = "Internet Tickwise\xC2\xA9";
        d.width = 213;
        d.height = 161;
        // The order of the rows matters. As in Windows dialogs, a group runs from one StyleGroup
        // row to the next, so the present and daily radios form one group that the cumulative
        // label ends. A row moved between them would join it. The minus sign has a control of its
        // own, ending at 78 + 5 = 83, just before the balance field at 84. The function buttons
        // are 17 units apart, which leaves a gap of 3 below each height of 14.
        d.controls = {
            {-1, ControlKind::GroupBox, " Total Elapsed Time ", 6, 4, 130, 82,
             platform::StyleGroup},
            {kPresentRadio, ControlKind::Radio, "Present Session:", 12, 17, 70, 10,
             platform::StyleGroup},
            {kPresent, ControlKind::Edit, "00:00:00", 84, 16, 48, 12, kCounter},
            {kDailyRadio, ControlKind::Radio, "Daily Session:", 12, 33, 70, 10,
             platform::StyleNone},
            {kDaily, ControlKind::Edit, "00:00:00", 84, 32, 48, 12, kCounter},
            {kCumulativeLabel, ControlKind::Static, "Cumulative Time:", 22, 50, 62, 8,
             platform::StyleGroup},
            {kCumulative, ControlKind::Edit, "00:00:00", 84, 48, 48, 12, kCounter},
            {kBalanceLabel, ControlKind::Static, "Monthly Balance:", 22, 66, 56, 8,
             platform::StyleNone},
            {kDebitSign, ControlKind::Static, "-", 78, 66, 5, 8, platform::StyleRight},
            {kBalance, ControlKind::Edit, "00:00:00", 84, 64, 48, 12, kCounter},
            {-1, ControlKind::GroupBox, " Functions ", 142, 4, 65, 82, platform::StyleNone},
            {kReadLog, ControlKind::PushButton, "&Read Log", 148, 16, 53, 14, platform::StyleGroup},
            {kStatistics, ControlKind::PushButton, "&Statistics", 148, 33, 53, 14,
             platform::StyleNone},
            {kStatus, ControlKind::PushButton, "S&tatus", 148, 50, 53, 14, platform::StyleNone},
            {kSetup, ControlKind::PushButton, "S&etup", 148, 67, 53, 14, platform::StyleNone},
            {-1, ControlKind::GroupBox, " Host  ", 6, 90, 130, 40, platform::StyleNone},
            {-1, ControlKind::Static, "Name:", 12, 103, 32, 8, platform::StyleNone},
            {kHostName, ControlKind::Static, "(host name)", 46, 103, 86, 8, platform::StyleNone},
            {-1, ControlKind::Static, "Address:", 12, 116, 32, 8, platform::StyleNone},
            {kHostAddress, ControlKind::Static, "Not Connected", 46, 116, 86, 8,
             platform::StyleNone},
            {-1, ControlKind::Shade, "", 6, 136, 130, 18, platform::StyleSunken},
            {-1, ControlKind::Static, "STATUS:", 12, 141, 32, 8, platform::StyleNone},
            {kConnectionStatus, ControlKind::Static, "Inactive", 46, 141, 86, 8,
             platform::StyleNone},
            {kAbout, ControlKind::PictureButton, kAboutPicture, 157, 93, 36, 36,
             platform::StyleGroup},
            {kMinimize, ControlKind::DefPushButton, "M&inimize", 148, 138, 53, 14,
             platform::StyleNone},
        };
        return d;
    }();
    return dialog;
}

}  // namespace meter::resources
