#pragma once

#include "platform/dialog.h"

namespace meter::resources {

// The crash-recovery message: "DialogUpdate".
const platform::DialogTemplate& DialogUpdate();

}  // namespace meter::resources
