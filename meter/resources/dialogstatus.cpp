/*
 * Assembles the status window row by row and shares the finished template between calls. Frames
 * and buttons are pushed directly, while AddLine adds a label and its value field as a pair, so
 * the two columns stay aligned across the three group boxes. The texts given for the fields are
 * the template's own; code that shows other values finds the fields by id.
 */
#include "meter/resources/dialogstatus.h"

#include "meter/resources/dialogstatusids.h"

namespace meter::resources {

using platform::ControlKind;
using platform::ControlTemplate;
namespace ids = statusids;

namespace {

// Labels span 14 to 92 and fields 94 to 176. The group boxes also end at 8 + 168 = 176, so a wider
// field would cross their right edge.
constexpr int kLabelX = 14;
constexpr int kLabelWidth = 78;
constexpr int kFieldX = 94;
constexpr int kFieldWidth = 82;

// One line of the summary: a label and the field beside it.
void AddLine(std::vector<ControlTemplate>& controls, const char* label, int id, const char* text,
             int y, int height = 8, unsigned style = platform::StyleNone) {
    // The label gets -1 and a fixed height of 8. The height and style arguments apply to the field
    // alone, so a two-line value keeps its label beside the first line.
    controls.push_back(
        {-1, ControlKind::Static, label, kLabelX, y, kLabelWidth, 8, platform::StyleNone});
    controls.push_back({id, ControlKind::Static, text, kFieldX, y, kFieldWidth, height, style});
}

}  // namespace

const platform::DialogTemplate& DialogStatus() {
    static const platform::DialogTemplate dialog = [] {
        platform::DialogTemplate d;
        d.name = "DialogStatus";
        d.caption = "Kronodex\xC2\xA9 Status";
        d.width = 183;
        d.height = 208;
        // This has to be a reference, as the rows go straight into the template; a copy would
        // leave d.controls empty.
        auto& c = d.controls;
        // The program's icon, twice and slightly offset, in a raised panel.
        c.push_back({-1, ControlKind::Shade, "", 8, 6, 30, 26, platform::StyleNone});
        c.push_back({-1, ControlKind::Icon, "LogON2", 11, 8, 0, 0, platform::StyleNone});
        c.push_back({-1, ControlKind::Icon, "LogON2", 14, 11, 0, 0, platform::StyleNone});
        c.push_back(
            {ids::kOk, ControlKind::PictureButton, "", 76, 10, 46, 18, platform::StyleNone});
        c.push_back(
            {ids::kHelp, ControlKind::PushButton, "&Help", 128, 10, 46, 18, platform::StyleNone});

        c.push_back({-1, ControlKind::GroupBox, " Options ", 8, 38, 168, 64, platform::StyleNone});
        // Rows are 10 units apart for a text height of 8, so the last one, at 90, ends at 98,
        // inside the box that ends at 102.
        AddLine(c, "Modem - ", ids::kModem, "Com2", 50);
        AddLine(c, "Seek IP Address -", ids::kSeekAddress, "Yes", 60);
        AddLine(c, "Stay On Top - ", ids::kStayOnTop, "Session Only", 70);
        AddLine(c, "Session Display -", ids::kSessionDisplay, "Daily", 80);
        AddLine(c, "Timed Backup - ", ids::kTimedBackup, "5 minutes", 90);

        c.push_back(
            {-1, ControlKind::GroupBox, " Triggers  ", 8, 106, 168, 42, platform::StyleNone});
        AddLine(c, "Carrier Detect - ", ids::kCarrierDetect, "Yes", 118);
        // A trigger title of up to 127 bytes: on two lines, cut with "…" past
        // them, and whole in the tooltip.
        AddLine(c, "Application - ", ids::kApplication, "Connected to Internet", 128, 16,
                platform::StyleEndEllipsis);

        c.push_back({-1, ControlKind::GroupBox, " Provider Services ", 8, 152, 168, 46,
                     platform::StyleNone});
        AddLine(c, "Monthly Allowance - ", ids::kAllowance, "35 hours", 164);
        AddLine(c, "Free Time -  From/To:", ids::kFromTo, "12:00 / 07:00", 174);
        AddLine(c, "Daily:", ids::kDaily, "02:00 hours", 184);
        return d;
    }();
    return dialog;
}

}  // namespace meter::resources
