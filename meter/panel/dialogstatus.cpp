/*
 * Fills a read-only summary box from the meter's settings and runs it modally. StatusTexts turns
 * the settings into pairs of control id and text without touching a window, and onInit copies them
 * into the controls once, so later changes do not show. Commands, closing and giving Stay On Top
 * back are left to the base class.
 */
#include "meter/panel/dialogstatus.h"

#include <cstdarg>
#include <cstdio>

#include "meter/engine/metermodel.h"
#include "meter/panel/readonlydialog.h"
#include "meter/resources/dialogstatus.h"
#include "meter/resources/dialogstatusids.h"

namespace meter {

namespace ids = resources::statusids;

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Builds the text in a 64-byte buffer; vsnprintf cuts a longer result short and still terminates
// it.
std::string Format(const char* format, ...) {
    char text[64];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

const char* YesNo(std::int16_t flag) {
    return flag ? "Yes" : "No";
}

class DialogStatusBehaviour final : public ReadOnlyDialogBehaviour {
public:
    using ReadOnlyDialogBehaviour::ReadOnlyDialogBehaviour;

    void onInit(platform::DialogWindow& dialog) override {
        // The texts must be read before SuspendStayOnTop clears StayOnTop and the topmost state,
        // or a window that was on top would be reported as "Never".
        for (const auto& [id, text] : StatusTexts(meter())) {
            dialog.setText(id, text);
        }
        SuspendStayOnTop(dialog);
        dialog.centerOnDesktop();
    }
};

}  // namespace

// Times are padded to two digits: DailyHour 7 and DailyMinute 5 give "07:05 hours". A Backup of 0
// gives "None".
std::vector<std::pair<int, std::string>> StatusTexts(const MeterModel& meter) {
    const MeterSettings& s = meter.settings();
    // StayOnTop is tested first; a topmost window with StayOnTop at 0 gives "Session Only".
    const char* stayOnTop = s.StayOnTop ? "Always" : meter.topmostNow() ? "Session Only" : "Never";
    return {
        {ids::kStayOnTop, stayOnTop},
        {ids::kSeekAddress, YesNo(s.SeekAddress)},
        // 99 and 100 are the search's "none answered" and "could not open": no port.
        {ids::kModem,
         s.nComPort >= 1 && s.nComPort <= 4 ? Format("Com%d", s.nComPort) : std::string("None")},
        {ids::kSessionDisplay, s.ShowPresent ? "Present" : "Daily"},
        {ids::kCarrierDetect, YesNo(s.CarrierDetect)},
        {ids::kApplication, s.Trigger},
        {ids::kAllowance,
         s.NoTimeLimit ? std::string("Unlimited") : Format("%.2d hours", s.iHourPerMonth)},
        {ids::kFromTo, s.FromTo ? Format("%.2d:%.2d / %.2d:%.2d hrs", s.FromHour, s.FromMinute,
                                         s.ToHour, s.ToMinute)
                                : std::string("None")},
        {ids::kDaily,
         s.Daily ? Format("%.2d:%.2d hours", s.DailyHour, s.DailyMinute) : std::string("None")},
        {ids::kTimedBackup, s.Backup ? Format("%d minute(s)", s.Backup) : std::string("None")},
    };
}

int RunDialogStatus(MeterModel& meter) {
    DialogStatusBehaviour behaviour(meter);
    return meter.services().dialogs.runModal(resources::DialogStatus(), behaviour);
}

}  // namespace meter
