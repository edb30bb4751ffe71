/*
 * Describes the about box as data: a table of controls that is built on the first call and shared
 * by later ones. The texts in brackets and the sample figures are placeholders in rows that carry
 * an id, through which they can be replaced.
 */
#include "meter/resources/aboutdialog.h"

#include "meter/resources/aboutdialogids.h"

namespace meter::resources {

using platform::ControlKind;
namespace ids = aboutids;

const platform::DialogTemplate& AboutDialog() {
    // The lambda fills the template once, even if several threads make the first call, and the
    // reference returned stays valid until the program ends.
    static const platform::DialogTemplate dialog = [] {
        platform::DialogTemplate d;
        d.name = "AboutDialog";
        d.caption = "About Kronodex\xC2\xA9";
        d.width = 161;
        d.height = 175;
        // Rows without an id of their own carry -1. The layout is symmetrical: the buttons start
        // at 30 and end at 85 + 46 = 131, 30 short of the width of 161.
        d.controls = {
            {-1, ControlKind::Shade, "", 8, 6, 30, 26, platform::StyleNone},
            {-1, ControlKind::Icon, "LogON2", 11, 8, 0, 0, platform::StyleNone},
            {-1, ControlKind::Icon, "LogON2", 14, 11, 0, 0, platform::StyleNone},
            {ids::kProductName, ControlKind::Static, "(Product Name)", 44, 9, 110, 8,
             platform::StyleNone},
            {ids::kVersion, ControlKind::Static, "(Version No.)", 44, 20, 110, 8,
             platform::StyleNone},
            {ids::kCopyright, ControlKind::Static, "(Legal Copyright)", 8, 40, 145, 8,
             platform::StyleCentre},
            {ids::kCompany, ControlKind::Static, "Text", 8, 51, 145, 8, platform::StyleCentre},
            {-1, ControlKind::Static, "How the meter works: press Help.", 8, 64, 145, 8,
             platform::StyleCentre},
            {-1, ControlKind::Shade, "", 8, 79, 145, 2, platform::StyleRule},
            {-1, ControlKind::Static, "Free Memory:", 14, 88, 70, 8, platform::StyleNone},
            {ids::kFreeMemory, ControlKind::Static, "23.56 Megs", 86, 88, 67, 8,
             platform::StyleNone},
            {-1, ControlKind::Static, "System Resources:", 14, 99, 70, 8, platform::StyleNone},
            {ids::kFreeResources, ControlKind::Static, "65%", 86, 99, 67, 8, platform::StyleNone},
            {ids::kSystem, ControlKind::Static, "(Windows 3.10  -  MS-DOS 5.0)", 8, 114, 145, 8,
             platform::StyleCentre},
            {-1, ControlKind::Shade, "", 8, 129, 145, 2, platform::StyleRule},
            {ids::kOk, ControlKind::PictureButton, "", 30, 146, 46, 18, platform::StyleNone},
            {ids::kHelp, ControlKind::PushButton, "&Help", 85, 146, 46, 18, platform::StyleNone},
        };
        return d;
    }();
    return dialog;
}

}  // namespace meter::resources
