/*
 * Edits the alert switches and two minute thresholds, writing each change to the profile as it is
 * made, so OK has nothing left to save. onInit reads the stored settings once into the check boxes
 * and the two working figures. A later command writes one key and then calls show, which redraws
 * the figures and greys what cannot be changed. A threshold's box and its minutes share one stored
 * number, with 0 for off.
 */
#include "meter/panel/dialogalerts.h"

#include <algorithm>
#include <string>

#include "meter/engine/alerts.h"
#include "meter/engine/metermodel.h"
#include "meter/engine/settingkeys.h"
#include "meter/engine/settingsfile.h"
#include "meter/resources/dialogalerts.h"
#include "meter/resources/dialogalertsids.h"
#include "platform/dialog.h"

namespace meter {

namespace ids = resources::alertsids;
using platform::DialogWindow;

namespace {

// Also the lowest low-balance figure, since StepAlertMinutes takes the step as its lower bound.
constexpr int kLowStep = 5;
constexpr int kMostLowMinutes = 600;
constexpr int kMostFreeMinutes = 60;

class DialogAlertsBehaviour final : public platform::DialogBehaviour {
public:
    void onInit(DialogWindow& dialog) override {
        const AlertSettings a = ReadAlertSettings();
        // A threshold turned off (0) comes back at its default when turned on.
        low_ = a.lowBalanceMinutes > 0 ? a.lowBalanceMinutes
                                       : settingkeys::LowBalanceMinutes.defaultValue;
        free_ = a.freeTimeEndingMinutes > 0 ? a.freeTimeEndingMinutes
                                            : settingkeys::FreeTimeEndingMinutes.defaultValue;
        dialog.setChecked(ids::kEnabled, a.enabled);
        dialog.setChecked(ids::kLowBalance, a.lowBalanceMinutes > 0);
        dialog.setChecked(ids::kDebit, a.debit);
        dialog.setChecked(ids::kFreeEnding, a.freeTimeEndingMinutes > 0);
        dialog.setChecked(ids::kPace, a.pace);
        show(dialog);
        dialog.centerOnDesktop();
    }

    void onCommand(DialogWindow& dialog, int id, int notify) override {
        // Only the arrow cases look at these. The box cases write whatever the box says now, so a
        // repeated notification stores the same value again.
        const bool step = notify == platform::NotifyLineUp || notify == platform::NotifyLineDown;
        const bool raise = notify == platform::NotifyLineDown;
        switch (id) {
            case ids::kOk:
                dialog.end(0);
                return;
            case ids::kEnabled:
                WriteProfileInt16(settingkeys::AlertsEnabled, flag(dialog, id));
                break;
            case ids::kDebit:
                WriteProfileInt16(settingkeys::AlertsDebit, flag(dialog, id));
                break;
            case ids::kPace:
                WriteProfileInt16(settingkeys::PaceAlert, flag(dialog, id));
                break;
            case ids::kLowArrows:
                if (!step) {
                    return;
                }
                low_ = StepAlertMinutes(low_, raise, kLowStep, kMostLowMinutes);
                // With the new figure in place, an arrow step is stored by the same call as a
                // click on the box.
                [[fallthrough]];
            case ids::kLowBalance:
                writeMinutes(dialog, ids::kLowBalance, settingkeys::LowBalanceMinutes, low_);
                break;
            case ids::kFreeArrows:
                if (!step) {
                    return;
                }
                free_ = StepAlertMinutes(free_, raise, 1, kMostFreeMinutes);
                [[fallthrough]];
            case ids::kFreeEnding:
                writeMinutes(dialog, ids::kFreeEnding, settingkeys::FreeTimeEndingMinutes, free_);
                break;
            default:
                return;  // Escape and the rest do nothing
        }
        show(dialog);
    }

private:
    static std::int16_t flag(const DialogWindow& dialog, int id) {
        return dialog.isChecked(id) ? 1 : 0;
    }

    // A threshold is its minutes while its box is checked, and 0 (off) otherwise.
    static void writeMinutes(const DialogWindow& dialog, int box, const NumberKey& key,
                             int minutes) {
        // Clearing the box stores 0 but leaves the working figure alone, so ticking it again in
        // the same visit brings the figure back: 45 is stored, then 0, then 45.
        WriteProfileInt16(key, static_cast<std::int16_t>(dialog.isChecked(box) ? minutes : 0));
    }

    // The figures, and what can be changed: nothing but the first box while the
    // alerts are off, a threshold only while its own box is checked.
    void show(DialogWindow& dialog) const {
        // The figures are shown even while their threshold is off, so the user sees what ticking
        // the box will store.
        dialog.setText(ids::kLowMinutes, std::to_string(low_));
        dialog.setText(ids::kFreeMinutes, std::to_string(free_));
        const bool on = dialog.isChecked(ids::kEnabled);
        // The main switch greys the other boxes without clearing them: their marks and stored
        // values are still there when the alerts come back on.
        for (const int id :
             {ids::kLowBalance, ids::kDebit, ids::kFreeEnding, ids::kPace, ids::kPaceNote}) {
            dialog.setEnabled(id, on);
        }
        const bool low = on && dialog.isChecked(ids::kLowBalance);
        const bool free = on && dialog.isChecked(ids::kFreeEnding);
        for (const int id : {ids::kLowMinutes, ids::kLowArrows, ids::kLowLabel}) {
            dialog.setEnabled(id, low);
        }
        for (const int id : {ids::kFreeMinutes, ids::kFreeArrows, ids::kFreeLabel}) {
            dialog.setEnabled(id, free);
        }
    }

    int low_ = 60;
    int free_ = 5;
};

}  // namespace

int StepAlertMinutes(int minutes, bool raise, int step, int most) {
    // A value off the grid (typed into the file by hand) steps onto it first.
    const int onGrid = std::clamp(minutes / step * step, step, most);
    if (onGrid != minutes) {
        // From 47, up goes to 50 and down to 45. Where the clamp has moved the value to an end,
        // that landing is the whole step: 3 becomes 5 and 700 becomes 600 with either arrow.
        return raise && onGrid < minutes ? std::min(onGrid + step, most) : onGrid;
    }
    // On the grid the step stops at the ends instead of wrapping: 600 raised stays 600. Lowering
    // stops at one step and not at 0, which would turn the alert off.
    return std::clamp(minutes + (raise ? step : -step), step, most);
}

int RunDialogAlerts(MeterModel& meter) {
    DialogAlertsBehaviour behaviour;
    return meter.services().dialogs.runModal(resources::DialogAlerts(), behaviour);
}

}  // namespace meter
