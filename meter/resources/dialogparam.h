#pragma once

#include "platform/dialog.h"

namespace meter::resources {

// The parameter setup: "DialogParam".
const platform::DialogTemplate& DialogParam();

}  // namespace meter::resources
