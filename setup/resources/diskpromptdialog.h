#pragma once

#include "platform/dialog.h"

namespace setup::resources {

// Dialog 3: asks for the disk (the path) a file is read from.
const platform::DialogTemplate& DiskPromptDialog();

}  // namespace setup::resources
