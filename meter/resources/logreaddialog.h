#pragma once

#include "platform/dialog.h"

namespace meter::resources {

// The log viewer: "LogReadDialog", with the "EditMenu" menu bar.
const platform::DialogTemplate& LogReadDialog();

}  // namespace meter::resources
