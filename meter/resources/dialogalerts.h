#pragma once

#include "platform/dialog.h"

namespace meter::resources {

// "DialogAlerts", caption "Kronodex© Alerts": which desktop alerts the meter gives.
const platform::DialogTemplate& DialogAlerts();

}  // namespace meter::resources
