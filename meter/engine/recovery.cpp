#include "meter/engine/recovery.h"

#include <cstdint>

#include "meter/engine/meter.h"
#include "meter/engine/sessionlog.h"
#include "meter/engine/settingsfile.h"
#include "meter/resources/dialogupdate.h"
#include "meter/resources/dialogupdateids.h"
#include "platform/profile.h"

namespace meter {

namespace {
using namespace resources::dialogupdate;

std::string ReadLastLogOn(const char* key, std::size_t size) {
    return platform::GetPrivateProfileString("LastLogON", key, "0", size, kSettingsFile);
}
}  // namespace

void CheckInterruptedSession(Meter& meter) {
    meter.settings.Backup = ReadProfileInt16("Status", "Backup", 5);
    if (ReadLastLogOn("BackupTime", 128).size() > 2) {
        bool loggedOff = false;
        if (!meter.closeRequested()) {
            RecoveryDialogProc behaviour(meter);
            meter.sys.dialogs.runModal(resources::DialogUpdate(), behaviour);
            loggedOff = behaviour.loggedOff();
        }
        if (meter.closeRequested() && !loggedOff) {
            LogSessionEvent(meter, EstimatedEnd(meter), false);
        }
    }
    platform::WritePrivateProfileString("LastLogON", "Time", "0", kSettingsFile);
}

platform::CalendarTime EstimatedEnd(const Meter& meter) {
    const std::string backup = ReadLastLogOn("BackupTime", 12);
    if (backup.size() <= 2) {
        return 0;
    }
    // A damaged value saturates rather than overflowing past the largest time.
    const platform::CalendarTime halfInterval =
        static_cast<platform::CalendarTime>(meter.settings.Backup) * 30;
    platform::CalendarTime end = 0;
    if (__builtin_add_overflow(platform::parseProfileNumber(backup), halfInterval, &end)) {
        end = halfInterval > 0 ? INT64_MAX : INT64_MIN;
    }
    return end;
}

void RecoveryDialogProc::onInit(platform::DialogWindow& dialog) {
    meter_.recoveryDialog = &dialog;
    const std::string logOn = ReadLastLogOn("Time", 12);
    if (logOn.size() <= 2) {
        dialog.setText(kLogOnControl, "Invalid Log ON!");
    } else {
        dialog.setText(kLogOnControl, FormatDateText(platform::parseProfileNumber(logOn)) + "\n");
    }
    estimatedEnd_ = EstimatedEnd(meter_);
    if (estimatedEnd_ != 0) {
        dialog.setText(kEstimatedEndControl, FormatDateText(estimatedEnd_) + "\n");
    }
    dialog.setText(kBackupIntervalControl, std::to_string(meter_.settings.Backup) + " minute(s)");
    dialog.centerOnDesktop();
}

void RecoveryDialogProc::onCommand(platform::DialogWindow& dialog, int id, int) {
    if (id != platform::IDOK) {
        return;  // Escape and the rest do nothing: only "&Ok" or Close end it
    }
    LogSessionEvent(meter_, estimatedEnd_, false);
    loggedOff_ = true;
    dialog.close();
}

void RecoveryDialogProc::onDestroy(platform::DialogWindow&) {
    meter_.recoveryDialog = nullptr;
}

}  // namespace meter
