#pragma once

#include "platform/dialog.h"

namespace setup::resources {

// Dialog 4: the progress of creating directories and copying files.
const platform::DialogTemplate& ProgressDialog();

}  // namespace setup::resources
