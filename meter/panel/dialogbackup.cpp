/*
 * Shows the backup interval and steps it with a pair of arrows. No copy is kept here: a step reads
 * the interval from the model's settings, sends the new one through setBackupInterval and shows
 * what the settings then hold, so OK only ends the dialog.
 */
#include "meter/panel/dialogbackup.h"

#include <cstdio>

#include "meter/engine/metermodel.h"
#include "meter/resources/dialogbackup.h"
#include "meter/resources/dialogbackupids.h"
#include "platform/dialog.h"

namespace meter {

namespace ids = resources::backupids;
using platform::DialogWindow;

namespace {

constexpr std::int16_t kLongestInterval = 60;

class DialogBackupBehaviour final : public platform::DialogBehaviour {
public:
    explicit DialogBackupBehaviour(MeterModel& model) : model_(model) {}

    void onInit(DialogWindow& dialog) override {
        Show(dialog);
        dialog.centerOnDesktop();
    }

    void onCommand(DialogWindow& dialog, int id, int notify) override {
        if (id == ids::kOk) {
            dialog.end(0);
        } else if (id == ids::kArrows) {
            if (notify == platform::NotifyLineUp || notify == platform::NotifyLineDown) {
                model_.setBackupInterval(StepBackupMinutes(model_.settings().Backup,
                                                           notify == platform::NotifyLineDown));
            }
            Show(dialog);
        }
    }

private:
    void Show(DialogWindow& dialog) {
        char text[16];
        // Pads to two digits: 5 shows as 05.
        std::snprintf(text, sizeof text, "%.2d", model_.settings().Backup);
        dialog.setText(ids::kMinutes, text);
    }

    MeterModel& model_;
};

}  // namespace

// The interval runs round a ring from 0 to 60. The tests use >= and <=, so a stored value beyond
// an end is handled too: 75 raised gives 0, and 75 lowered gives 74.
std::int16_t StepBackupMinutes(std::int16_t minutes, bool raise) {
    if (raise) {
        return minutes >= kLongestInterval ? 0 : static_cast<std::int16_t>(minutes + 1);
    }
    return minutes <= 0 ? kLongestInterval : static_cast<std::int16_t>(minutes - 1);
}

int RunDialogBackup(MeterModel& meter) {
    DialogBackupBehaviour behaviour(meter);
    return meter.services().dialogs.runModal(resources::DialogBackup(), behaviour);
}

}  // namespace meter
