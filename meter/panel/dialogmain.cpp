#include "meter/panel/dialogmain.h"

#include "meter/engine/meter.h"
#include "meter/panel/aboutdialog.h"
#include "meter/panel/dialogparam.h"
#include "meter/panel/dialogstatus.h"
#include "meter/resources/dialogmain.h"
#include "meter/resources/dialogmainids.h"
#include "meter/views/logreaddialog.h"
#include "meter/views/statsdialog.h"
#include "platform/appwindow.h"
#include "platform/dialog.h"

namespace meter {

using namespace resources::dialogmain;

namespace {

// The dialog procedure of the main display. It keeps no copy of any counter:
// what it shows is what it or the engine last wrote.
class DialogMainProc final : public platform::DialogBehaviour {
public:
    explicit DialogMainProc(Meter& meter) : meter_(meter) {}

    void onInit(platform::DialogWindow& dialog) override { FillMainDisplay(meter_, dialog); }

    void onCommand(platform::DialogWindow& dialog, int id, int notify) override {
        if (notify != platform::NotifyClicked) {
            return;
        }
        switch (id) {
            case kMinimize:
                dialog.end(0);
                break;
            case kPresentRadio:
            case kDailyRadio:
                meter_.settings.ShowPresent = id == kPresentRadio ? 1 : 0;
                meter_.sys.window.invalidate();
                break;
            case kReadLog:
                RunLogReadDialog(meter_);
                break;
            case kStatistics:
                RunStatsDialog(meter_);
                break;
            case kSetup:
                RunDialogParam(meter_);
                break;
            case kStatus:
                RunDialogStatus(meter_);
                break;
            case kAbout:
                RunAboutDialog(meter_);
                break;
            default:
                break;  // Escape and the rest do nothing
        }
    }

    void onClose(platform::DialogWindow& dialog) override { dialog.end(0); }

    void onDestroy(platform::DialogWindow& dialog) override {
        if (meter_.mainDialog == &dialog) {
            meter_.mainDialog = nullptr;
        }
    }

private:
    Meter& meter_;
};

}  // namespace

void FillMainDisplay(Meter& meter, platform::DialogWindow& dialog) {
    const bool present = meter.settings.ShowPresent != 0;
    dialog.setChecked(kPresentRadio, present);
    dialog.setChecked(kDailyRadio, !present);
    meter.mainDialog = &dialog;
    const UsageCounters& c = meter.counters;
    dialog.setText(kDebitSign, c.DebitMode ? "-" : " ");
    dialog.setText(kPresent, FormatHms(c.presentSession));
    dialog.setText(kDaily, FormatHms(c.dailySession));
    dialog.setText(kCumulative, FormatHms(c.cumulativeTime));
    dialog.setText(kBalance, FormatHms(c.monthlyBalance));
    dialog.setText(kConnectionStatus, meter.connected ? "Active..." : "Not Active");
    dialog.setText(kHostName, meter.hostName);
    dialog.setText(kHostAddress, meter.ipText);
    dialog.centerOnDesktop();
}

void RefreshMainDisplay(Meter& meter) {
    if (meter.mainDialog) {
        FillMainDisplay(meter, *meter.mainDialog);
    }
}

int RunDialogMain(Meter& meter) {
    DialogMainProc behaviour(meter);
    return meter.sys.dialogs.runModal(resources::DialogMain(), behaviour);
}

}  // namespace meter
