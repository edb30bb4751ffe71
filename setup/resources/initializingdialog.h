#pragma once

#include "platform/dialog.h"

namespace setup::resources {

// Dialog 1: shown while the installer starts; no caption bar.
const platform::DialogTemplate& InitializingDialog();

}  // namespace setup::resources
