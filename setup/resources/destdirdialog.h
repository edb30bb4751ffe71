#pragma once

#include "platform/dialog.h"

namespace setup::resources {

// Dialog 2: the destination directory prompt.
const platform::DialogTemplate& DestDirDialog();

}  // namespace setup::resources
