/*
 * Describes the alerts dialog as data: a caption, a size and a list of controls, each with its id,
 * kind, text, position, size and style. The ids come from alertsids, through which other code can
 * address the controls. The template is built once, at the first call, and later calls return the
 * same object.
 */
#include "meter/resources/dialogalerts.h"

#include "meter/resources/dialogalertsids.h"

namespace meter::resources {

using platform::ControlKind;
namespace ids = alertsids;

const platform::DialogTemplate& DialogAlerts() {
    static const platform::DialogTemplate dialog = [] {
        constexpr unsigned kNone = platform::StyleNone;
        // For the two minute fields, which take no typing and are stepped by the arrow pairs
        // beside them.
        constexpr unsigned kShown = platform::StyleReadOnly | platform::StyleCentre;
        platform::DialogTemplate d;
        d.name = "DialogAlerts";
        d.caption = "Kronodex\xC2\xA9 Alerts";
        d.width = 196;
        d.height = 134;
        // Each arrow pair starts where its field ends (112 + 22 = 134), and the alert rows stand
        // 16 apart, from 36 to 84. The letters marked with & differ from each other, so a new
        // control needs one not yet used. The OK button is centred: (196 - 50) / 2 = 73.
        d.controls = {
            {ids::kEnabled, ControlKind::CheckBox, "&Show desktop alerts", 10, 8, 176, 10,
             platform::StyleGroup},
            {-1, ControlKind::GroupBox, " Warn Me When ", 6, 22, 184, 86, kNone},
            {ids::kLowBalance, ControlKind::CheckBox, "The balance falls &below", 12, 36, 98, 10,
             platform::StyleGroup},
            {ids::kLowMinutes, ControlKind::Edit, "60", 112, 35, 22, 12, kShown},
            {ids::kLowArrows, ControlKind::ArrowPair, "", 134, 35, 16, 12, kNone},
            {ids::kLowLabel, ControlKind::Static, "minutes", 153, 37, 34, 8, kNone},
            {ids::kDebit, ControlKind::CheckBox, "&Debit begins", 12, 52, 170, 10, kNone},
            {ids::kFreeEnding, ControlKind::CheckBox, "&Free time ends within", 12, 68, 98, 10,
             kNone},
            {ids::kFreeMinutes, ControlKind::Edit, "5", 112, 67, 22, 12, kShown},
            {ids::kFreeArrows, ControlKind::ArrowPair, "", 134, 67, 16, 12, kNone},
            {ids::kFreeLabel, ControlKind::Static, "minutes", 153, 69, 34, 8, kNone},
            {ids::kPace, ControlKind::CheckBox, "At this &pace the allowance runs out", 12, 84, 172,
             10, kNone},
            {ids::kPaceNote, ControlKind::Static, "before the period ends (once a day)", 24, 95,
             160, 8, kNone},
            {ids::kOk, ControlKind::DefPushButton, "OK", 73, 114, 50, 14, platform::StyleGroup},
        };
        return d;
    }();
    return dialog;
}

}  // namespace meter::resources
