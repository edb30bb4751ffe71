/*
 * Lays out the usage statistics as two similar group boxes, one for hours and one for days, each
 * pairing a gauge with a right-aligned figure, in a constant table built once and shared.
 */
#include "meter/resources/statsdialog.h"

#include "meter/resources/statsdialogids.h"

namespace meter::resources {

using platform::ControlKind;

const platform::DialogTemplate& StatsDialog() {
    using namespace stats;
    static const platform::DialogTemplate dialog = [] {
        platform::DialogTemplate d;
        d.name = "StatsDialog";
        d.caption = "Internet Usage Statistics";
        d.width = 171;
        d.height = 148;
        // The number at the end of each gauge text equals that gauge's id, 103 and 106, so the two
        // should change together. The lower shade frames the button with a margin of 3 across and
        // 2 down: 64 to 107 around 67 to 104, and 114 to 143 around 116 to 141.
        d.controls = {
            {-1, ControlKind::GroupBox, " Usage hours remaining ", 12, 11, 146, 40,
             platform::StyleNone},
            {kHoursGauge, ControlKind::Gauge, "GAUGE.VBX;BIGAUGE;BiGauge103", 17, 30, 136, 16,
             platform::StyleNone},
            {kHoursText, ControlKind::Static, "13/35", 93, 21, 60, 8, platform::StyleRight},
            {-1, ControlKind::GroupBox, " Days remaining in month ", 12, 61, 146, 40,
             platform::StyleNone},
            {kDaysText, ControlKind::Static, "12/31", 89, 69, 63, 8, platform::StyleRight},
            {kDaysGauge, ControlKind::Gauge, "GAUGE.VBX;BIGAUGE;BiGauge106", 16, 79, 136, 16,
             platform::StyleNone},
            {-1, ControlKind::Shade, "", 2, 3, 167, 106, platform::StyleNone},
            {-1, ControlKind::Shade, "", 64, 114, 43, 29, platform::StyleNone},
            {kOk, ControlKind::DefPushButton, "", 67, 116, 37, 25, platform::StyleNone},
        };
        return d;
    }();
    return dialog;
}

}  // namespace meter::resources
