/*
 * Fills a modal dialog once with the hours and days left. The inputs are gathered first and the
 * figures computed from that one set, so texts and gauges agree with each other. No listener is
 * registered, so nothing changes until the dialog is opened again.
 */
#include "meter/views/statsdialog.h"

#include "meter/engine/metermodel.h"
#include "meter/resources/statsdialog.h"
#include "meter/resources/statsdialogids.h"
#include "meter/views/usagefigures.h"
#include "platform/dialog.h"

namespace meter {

namespace {

using namespace resources::stats;

class StatsDialogProc final : public platform::DialogBehaviour {
public:
    explicit StatsDialogProc(MeterModel& meter) : meter_(meter) {}

    void onInit(platform::DialogWindow& dialog) override {
        const UsageInputs in = CurrentUsageInputs(meter_);
        const UsageFigures figures = ComputeUsageFigures(in);
        dialog.setVisible(kDaysGauge, false);
        // With 10 of 31 days elapsed this reads "21/31   (67%)", as 2100 / 31 is cut to 67.
        dialog.setText(kDaysText,
                       FormatUsageText(figures.daysRemaining, in.periodDays, figures.daysPercent));
        dialog.setProperty(kHoursGauge, "Max", in.allowanceHours);
        dialog.setProperty(kDaysGauge, "Max", in.periodDays);
        // The counter's own hours: in debit mode the red bar grows with the excess.
        dialog.setProperty(kHoursGauge, "Value", in.remainingHours);
        // Swaps red and blue: kBarRed, 0x0000FF, becomes 0xFF0000.
        dialog.setProperty(kHoursGauge, "BarColor", GaugeColourOf(figures.barColour));
        // Five excess hours on an allowance of 50 read "-5/50   (-10%)", while the bar gets 5.
        dialog.setText(kHoursText, FormatUsageText(figures.hoursShown, in.allowanceHours,
                                                   figures.hoursPercent));
        // Negative once the period has run out: 35 days into 31 gives -4.
        dialog.setProperty(kDaysGauge, "Value", static_cast<long>(figures.daysRemaining));
        dialog.centerOnDesktop();
    }

    void onCommand(platform::DialogWindow& dialog, int id, int) override {
        if (id == kOk) {
            dialog.close();  // Escape (IDCANCEL) does not close it
        }
    }

    void onClose(platform::DialogWindow& dialog) override { dialog.end(0); }

private:
    MeterModel& meter_;
};

}  // namespace

int RunStatsDialog(MeterModel& meter) {
    StatsDialogProc proc(meter);
    return meter.services().dialogs.runModal(resources::StatsDialog(), proc);
}

}  // namespace meter
