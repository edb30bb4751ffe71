#pragma once

#include "platform/dialog.h"

namespace meter::resources {

// "DialogBackup", caption "Backup Options": minutes between crash-recovery backups.
const platform::DialogTemplate& DialogBackup();

}  // namespace meter::resources
