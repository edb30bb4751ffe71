#pragma once

#include "platform/dialog.h"

namespace setup::resources {

// Dialog 7: the existing and the new file's version information side by side.
const platform::DialogTemplate& VersionConflictDialog();

}  // namespace setup::resources
