#pragma once

#include "platform/dialog.h"

namespace meter::resources {

// The main display: "DialogMain".
const platform::DialogTemplate& DialogMain();

}  // namespace meter::resources
