#pragma once

#include "platform/dialog.h"

namespace meter::resources {

// "AboutDialog": name, version, maker, free memory and the system's versions.
const platform::DialogTemplate& AboutDialog();

}  // namespace meter::resources
