/*
 * Shows the counters and the connection state while the dialog is open, and opens the other
 * dialogs from its buttons. DialogMainProc is both the dialog's behaviour and a listener of the
 * meter: onInit registers it and fills the whole display, then the listener calls rewrite single
 * fields until onDestroy unregisters it. FillMainDisplay reads everything from the engine, so it
 * serves a requested refresh as well. RefreshMainDisplay needs no window, as it goes through the
 * engine's announcement.
 */
#include "meter/panel/dialogmain.h"

#include "meter/engine/metermodel.h"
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

const char* ConnectionText(ConnectionShown state) {
    switch (state) {
        case ConnectionShown::CarrierOn:
            return "Carrier ON...";
        case ConnectionShown::InternetActive:
            return "Internet Active";
        case ConnectionShown::NotActive:
            break;
    }
    // Placed after the switch so that a value outside the enumerators also gets a text.
    return "Not Active";
}

// The dialog procedure of the main display. It keeps no copy of any counter:
// what it shows is what it filled in or last heard from the engine.
class DialogMainProc final : public platform::DialogBehaviour, public MeterListener {
public:
    explicit DialogMainProc(MeterModel& meter) : meter_(meter) {}

    void onInit(platform::DialogWindow& dialog) override {
        // Set before the listener is added, because the listener methods use the pointer without a
        // null test.
        dialog_ = &dialog;
        meter_.addListener(*this);
        FillMainDisplay(meter_, dialog);
    }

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
                meter_.setShowPresent(id == kPresentRadio);
                break;
            case kReadLog:
                // This dialog stays registered while another runs on top of it, so announcements
                // made meanwhile still reach its fields.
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

    void onDestroy(platform::DialogWindow&) override {
        // Must go with the line below: a listener call after the pointer is cleared would
        // dereference null.
        meter_.removeListener(*this);
        dialog_ = nullptr;
    }

    void countersChanged(const UsageCounters& c) override {
        // The sign has a field of its own beside the balance; a blank replaces the minus when the
        // meter is not in debit.
        dialog_->setText(kDebitSign, c.DebitMode ? "-" : " ");
        dialog_->setText(kDaily, FormatHms(c.dailySession));
        dialog_->setText(kPresent, FormatHms(c.presentSession));
        dialog_->setText(kCumulative, FormatHms(c.cumulativeTime));
        dialog_->setText(kBalance, FormatHms(c.monthlyBalance));
    }
    void connectionChanged(ConnectionShown state) override {
        dialog_->setText(kConnectionStatus, ConnectionText(state));
    }
    void addressSought(const std::string& hostName) override {
        dialog_->setText(kHostName, hostName);
        // Stands in the address field until addressChanged brings the result.
        dialog_->setText(kHostAddress, "Seeking...");
    }
    void addressChanged(const std::string& hostName, const std::string& address) override {
        dialog_->setText(kHostName, hostName);
        dialog_->setText(kHostAddress, address);
    }
    // The charged counters and their labels are greyed during free time.
    void chargingChanged(bool charged) override {
        for (const int id : {kCumulativeLabel, kBalanceLabel, kCumulative, kBalance}) {
            dialog_->setEnabled(id, charged);
        }
    }
    // Repeats the whole fill, which also centres the window again. The greying done by
    // chargingChanged is not touched by it.
    void refreshRequested() override { FillMainDisplay(meter_, *dialog_); }

private:
    MeterModel& meter_;
    // Set from onInit to onDestroy, null otherwise; the dialog is not owned.
    platform::DialogWindow* dialog_ = nullptr;
};

}  // namespace

void FillMainDisplay(MeterModel& meter, platform::DialogWindow& dialog) {
    // Any non-zero value selects Present, and the two radio buttons are set to opposites.
    const bool present = meter.settings().ShowPresent != 0;
    dialog.setChecked(kPresentRadio, present);
    dialog.setChecked(kDailyRadio, !present);
    const UsageCounters& c = meter.counters();
    dialog.setText(kDebitSign, c.DebitMode ? "-" : " ");
    dialog.setText(kPresent, FormatHms(c.presentSession));
    dialog.setText(kDaily, FormatHms(c.dailySession));
    dialog.setText(kCumulative, FormatHms(c.cumulativeTime));
    dialog.setText(kBalance, FormatHms(c.monthlyBalance));
    // connected() gives just yes or no, so the fill uses its own wording; the finer texts of
    // ConnectionText come with the next connectionChanged.
    dialog.setText(kConnectionStatus, meter.connected() ? "Active..." : "Not Active");
    dialog.setText(kHostName, meter.hostName());
    dialog.setText(kHostAddress, meter.ipText());
    dialog.centerOnDesktop();
}

void RefreshMainDisplay(MeterModel& meter) {
    meter.announceRefresh();
}

int RunDialogMain(MeterModel& meter) {
    DialogMainProc behaviour(meter);
    return meter.services().dialogs.runModal(resources::DialogMain(), behaviour);
}

}  // namespace meter
