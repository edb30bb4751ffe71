#include "meter/engine/recovery.h"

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
        RecoveryDialogProc behaviour(meter);
        meter.sys.dialogs.runModal(resources::DialogUpdate(), behaviour);
    }
    platform::WritePrivateProfileString("LastLogON", "Time", "0", kSettingsFile);
}

void RecoveryDialogProc::onInit(platform::DialogWindow& dialog) {
    const std::string logOn = ReadLastLogOn("Time", 12);
    if (logOn.size() <= 2) {
        dialog.setText(kLogOnControl, "Invalid Log ON!");
    } else {
        dialog.setText(kLogOnControl, FormatDateText(platform::parseProfileNumber(logOn)) + "\n");
    }
    const std::string backup = ReadLastLogOn("BackupTime", 12);
    if (backup.size() > 2) {
        estimatedEnd_ = platform::parseProfileNumber(backup) +
                        static_cast<platform::CalendarTime>(meter_.settings.Backup) * 30;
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
    dialog.close();
}

}  // namespace meter
