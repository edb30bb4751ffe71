#pragma once

#include "platform/dialog.h"

namespace meter::resources {

// "DialogStatus": the summary of the options in force.
const platform::DialogTemplate& DialogStatus();

}  // namespace meter::resources
